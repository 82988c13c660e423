#include "game/game_start.h"

#include "context/settings.h"
#include "data/config_tables.h"
#include "data/excel_config.h"
#include "data/localization.h"
#include "data/map_file_mgr.h"
#include "data/player_data_mgr.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/prefab.h"
#include "framework/resources/resource_manager.h"
#include "framework/resources/sound_manager.h"
#include "framework/ui/ui_manager.h"
#include "game/game_manager.h"
#include "gameplay/board.h"
#include "gameplay/eff_fly_mgr.h"
#include "gameplay/level_mgr.h"
#include "gameplay/tutorial_mgr.h"
#include "screens/panel_coin/panel_coin.h"
#include "screens/panel_game/panel_game.h"
#include "screens/panel_game_start/panel_game_start.h"
#include "screens/panel_level_list/panel_level_list.h"
#include "screens/panel_pop_up/panel_game_over_pop_up.h"
#include "screens/panel_pop_up/panel_pop_up.h"
#include "screens/panel_setting/panel_setting.h"
#include "screens/panel_skin/panel_skin.h"
#include "screens/panel_skin/skin_mgr.h"
#include "screens/panel_start/panel_start.h"
#include "screens/panel_tutorial/panel_tutorial.h"
#include "services/sdk_manager.h"

namespace qd {

void GameStart::Awake() { Engine::Current().scheduler.Start(Run(), "start-up", node()); }

// A step counts as completed only when the next one begins, as this is where its name moves to
// steps_.
void GameStart::Step(const char* name) {
    steps_.push_back(current_);
    current_ = name;
}

Task GameStart::Run() {
    Engine& e = Engine::Current();
    try {
        current_ = "log filter, touch, frame rate";
        GameContext::Current().SetLogLevel(spdlog::level::err);
        e.input.multiTouchEnabled = false;
        e.targetFrameRate = 60;
        if (e.platform) e.platform->SetTargetFrameRate(60);

        Step("tables");
        co_await ExcelConfig::Instance().InitData();
        Step("language");
        LocalizationMgr::Instance().CheckSystemLanguage(true);
        Step("player record");
        PlayerDataMgr::Instance().Init();
        Step("level manager");
        LevelMgr::Instance().Init();
        Step("level files");
        co_await MapFileMgr<LevelFile>::Instance().LoadAsync(MapFileType::Data);
        Step("shape files");
        co_await MapFileMgr<ShapeFile>::Instance().LoadAsync(MapFileType::ShapeData);
        Step("effects, tutorial, game manager");
        EffFlyMgr::Init();
        TutorialMgr::Instance().Init();
        GameManager::Instance().Init();
        Step("advert services");
        SDKManager::Instance().InitSDKManager([] { log::Info("SDK完成！"); });
        Step("frame");
        co_await NextFrame();
        Step("skins");
        SkinMgr::Instance().Init();
        Step("board");
        const Node* boardTemplate = ResourceManager::Instance().Load<Node>(kBoardPath);
        if (!boardTemplate)
            throw std::runtime_error(std::string("the board \"") + kBoardPath + "\" is missing");
        Node* board = e.Instantiate(*boardTemplate);
        ApplyDeveloperSettings(*board->GetComponent<Board>());
        board->SetActive(false);
        board->SetParent(node(), false);
        Step("frame");
        co_await NextFrame();
        Step("start screen");
        UIManager& ui = UIManager::Instance();
        ui.ShowWindow<Panel_Start>();
        SoundManager::Instance().PlayBGM(SoundDefine::bgm_Game);
        Step("board shown");
        board->SetActive(true);
        Step("skin");
        SkinMgr::Instance().ChangeSkin(PlayerDataMgr::Instance().UserData().skinID);
        startScreenShown_ = true;
        // The start screen goes out on this frame; the windows it does not show are made after it
        // (a window shown before then is made on demand, and its pre-load is skipped).
        Step("frame");
        co_await NextFrame();
        Step("windows");
        ui.PreLoadWindow<Panel_Setting>();
        ui.PreLoadWindow<Panel_Coin>();
        ui.PreLoadWindow<Panel_LevelList>();
        ui.PreLoadWindow<Panel_GameStart>();
        ui.PreLoadWindow<Panel_PopUp>();
        ui.PreLoadWindow<Panel_GameOverPopUp>();
        ui.PreLoadWindow<Panel_Tutorial>();
        ui.PreLoadWindow<Panel_Game>();
        ui.PreLoadWindow<Panel_Skin>();
        steps_.push_back(current_);
        current_.clear();
        finished_ = true;
    } catch (const std::exception& ex) {
        failedStep_ = current_;
        log::Error("start-up stopped at step \"{}\": {}", current_, ex.what());
        ShowStartFailure();
    }
}

void GameStart::ApplyDeveloperSettings(Board& board) {
    Settings& settings = Settings::Instance();
    // Without "debug" the board is left untouched, even when "debugShapeIDs" holds a list.
    if (!settings.GetBool("debug")) return;
    std::vector<int> ids;
    const std::string list = settings.GetString("debugShapeIDs");
    // Each turn cuts off the text before the next comma: "12,3,7" gives 12, then 3, then 7, and
    // the missing comma after 7 empties rest and ends the loop. An entry that does not parse is
    // skipped, so the numbers after it move up one place in the trays.
    for (std::string_view rest = list; !rest.empty();) {
        const size_t comma = rest.find(',');
        if (auto id = ParseDecimalInt(rest.substr(0, comma))) ids.push_back(*id);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    board.SetDebugTrays(true, std::move(ids));
}

void GameStart::ShowStartFailure() {
    std::string message = "Sorry, the game could not start. Please reinstall it or try again later.";
    // The tables may be what failed, so the text is looked up only when they are there; otherwise
    // the English sentence stands.
    if (ExcelConfig::Instance().Config())
        if (auto localized = LocalizationMgr::Instance().GetString("StartFailed")) message = *localized;
    Engine& e = Engine::Current();
    // A bare canvas of its own: whatever failed, nothing else may be needed to show this.
    Node* cam = e.scene.CreateNode("StartFailureCamera");
    // Moved back along z, so that the camera does not sit in the plane of the canvas it has to
    // show.
    cam->SetLocalPosition({0, 0, -10});
    cam->AddComponent<Camera>()->role = Camera::Role::Interface;
    Node* canvas = e.scene.CreateNode("StartFailure");
    canvas->AddComponent<RectTransform>();
    auto* c = canvas->AddComponent<Canvas>();
    // A high order, to put the message over canvases that the start-up had already made.
    c->sortingOrder = 10000;
    canvas->AddComponent<CanvasScaler>();
    Node* bg = canvas->AddChild("BG");
    bg->AddComponent<RectTransform>()->Fill();
    bg->AddComponent<Image>()->color = {0.1f, 0.12f, 0.2f, 1};
    Node* text = canvas->AddChild("Message");
    auto* r = text->AddComponent<RectTransform>();
    r->Fill();
    // On top of Fill, the negative width makes the text 160 units narrower than the canvas, which
    // leaves a margin at the sides.
    r->sizeDelta = {-160, 0};
    auto* t = text->AddComponent<Text>();
    t->text = message;
    t->fontSize = 54;
    t->color = Color::White();
}

}  // namespace qd

QD_REGISTER_COMPONENT(qd::GameStart)
