#include "screens/panel_game/panel_game.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "context/game_flow.h"
#include "context/game_response.h"
#include "data/excel_config.h"
#include "data/player_data_mgr.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "framework/ui/pointer_listener.h"
#include "framework/ui/ui_manager.h"
#include "gameplay/board.h"
#include "gameplay/eff_fly_mgr.h"
#include "gameplay/tutorial_mgr.h"
#include "screens/coin_flight.h"
#include "screens/panel_coin/coin_window_tip.h"
#include "screens/panel_setting/setting_window_tip.h"
#include "screens/panel_skin/panel_skin.h"
#include "services/event_manager.h"

namespace qd {

namespace {

const Player& Record() { return PlayerDataMgr::Instance().UserData(); }

bool TutorialRunning() {
    TutorialMgr* t = TutorialMgr::InstanceNotAutoCreate();
    return t && t->IsTutorialRunning();
}

// No flow counts as too few coins, so the props are refused when there is no game to apply them
// to.
bool CannotPay(int price) {
    IGameFlow* flow = GameFlow();
    return !flow || flow->IsNeedMoreCoin(price);
}

bool PropsAllowed() {
    const IGameFlow* flow = GameFlow();
    return flow && flow->ArePropsAllowed();
}

// Spends coins on a prop of the running level and reports its use.
void PayForProp(int price, const char* prop) {
    if (!PlayerDataMgr::Instance().SpendCoins(price)) return;
    if (IGameFlow* flow = GameFlow()) flow->BookCoinsSpent(price);
    const Player& record = Record();
    GameResponse::Instance().OnCoinUpdate.Raise();
    const Board* board = Board::instance();
    EventManager::PropUse(std::to_string(record.levelID), board ? board->CheckFillRate() : 0.0f, prop);
}

Text* TextAt(Node* root, const char* path) {
    Node* n = root->Find(path);
    Text* t = n ? n->GetComponent<Text>() : nullptr;
    if (!t) log::Error("Panel_Game: the text \"{}\" is missing", path);
    return t;
}

}  // namespace

void Panel_Game::OnInit() {
    Node* root = node();
    slots.Build(root->Find("Target/Sort"));
    hammerBtn = root->Find("ChuiziBtn");
    if (!hammerBtn) log::Error("Panel_Game: the hammer button \"ChuiziBtn\" is missing");
    if (Node* level = root->Find("LevelText")) m_levelText = level->GetComponent<LocalizationText>();
    m_iconText = TextAt(root, "CoinBtn/Text");
    m_iconPos = root->Find("CoinBtn/CoinPos");
    m_hammerCoinText = TextAt(root, "ChuiziBtn/Text");
    m_regenerateCoinText = TextAt(root, "ReGenerateBtn/Text");
    regenerateBtn = root->Find("ReGenerateBtn");

    GameResponse& events = GameResponse::Instance();
    NodeRef self(root);
    auto alive = [self] { return static_cast<bool>(self); };
    events.OnLoadLevel.Add([alive, this] {
        if (alive()) RefreshLevelText();
    });
    events.OnInitItem.Add([alive, this] {
        if (alive()) OnInitItemTarget();
    });
    events.OnRefreshItem.Add([alive, this] {
        if (alive()) slots.RefreshCounts();
    });
    events.OnMoveItemToTargetPos.Add([alive, this](ItemType type, const Node& item) {
        if (alive()) OnMoveItemToTargetPos(type, item);
    });
    events.OnMoveCoinToTargetPos.Add([alive, this](int coins, Vec3 at) {
        if (alive()) OnMoveCoinToTargetPos(coins, at);
    });
    events.OnItemTargetScaleAction.Add([alive, this] {
        if (alive()) OnItemTargetScaleAction();
    });
    events.OnCoinUpdate.Add([alive, this] {
        if (alive()) RefreshCoinText();
    });
    events.OnLevelStateChanged.Add([alive, this] {
        if (alive()) RefreshProps();
    });

    Engine& e = Engine::Current();
    Node* hammer = e.scene.CreateNode("hammer");
    auto* sprite = hammer->AddComponent<SpriteRenderer>();
    if (const Board* board = Board::instance()) sprite->sprite.SetAsset(board->Items().GetHammer());
    sprite->sortingOrder = 5;
    hammer->SetPosition({-1000, 0, 0});
    hammerTrans = NodeRef(hammer);
}

void Panel_Game::OnInitEnd() {
    if (!hammerBtn) return;
    // The hammer is held and dragged, never clicked: no click handler, no tap sound.
    if (auto* button = hammerBtn->GetComponent<Button>()) button->RemoveAllListeners();
    auto* listener = hammerBtn->GetComponent<PointerListener>();
    if (!listener) {
        log::Error("Panel_Game: the hammer button has no PointerListener");
        listener = hammerBtn->AddComponent<PointerListener>();
    }
    listener->onPointerDown = [this](const PointerEventData& ev) { OnHammerDown(ev.position); };
    listener->onBeginDrag = [this](const PointerEventData& ev) { OnHammerMove(ev.position); };
    listener->onDrag = [this](const PointerEventData& ev) { OnHammerMove(ev.position); };
    listener->onPointerUp = [this](const PointerEventData& ev) { OnHammerUp(ev.position); };
}

void Panel_Game::OnBeforeShow(const UIWindowContextData*) {
    RefreshCoinText();
    RefreshProps();
    if (const Table* tables = ExcelConfig::Instance().Config()) {
        const GoldDataDefine& gold = tables->GetGoldData();
        hammerCoin = gold.Price_HammerProp;
        regenerateCoin = gold.Price_ChangeProp;
    }
    if (m_hammerCoinText) m_hammerCoinText->text = std::to_string(hammerCoin);
    if (m_regenerateCoinText) m_regenerateCoinText->text = std::to_string(regenerateCoin);
}

void Panel_Game::RefreshLevelText() {
    if (!m_levelText) return;
    // Appended rather than `" " + to_string(...)`, which trips GCC 12's false -Wrestrict.
    std::string append = " ";
    append += std::to_string(Record().levelID);
    m_levelText->UpdateAppend(append);
    m_levelText->OnLocalLize();
}

void Panel_Game::RefreshProps() {
    // Shown all along, but a finished level's props take no press (and so no coins).
    const bool allowed = PropsAllowed();
    for (Node* n : {hammerBtn, regenerateBtn})
        if (Button* b = n ? n->GetComponent<Button>() : nullptr) b->interactable = allowed;
    if (!allowed) dragHammer = false;
}

void Panel_Game::KeepTargetsOverBoard() {
    Node* target = slots.itemParent ? slots.itemParent->parent() : nullptr;
    RectTransform* rect = target ? target->rect() : nullptr;
    const Board* board = Board::instance();
    Scene& scene = Engine::Current().scene;
    const Camera* main = scene.MainCamera();
    const Camera* ui = scene.InterfaceCamera();
    if (!rect || !board || !main || !ui || !target->parent() || board->Rows() <= 0) return;
    const BlockPtr& top = board->Cell(board->Rows() - 1, 0);
    const Node* cell = top ? top->sceneNode() : nullptr;
    if (!cell) return;
    const float rowTop = cell->position().y + board->Pitch() / 2;
    // The world height wanted, in the parent's space of "Target".
    Node* parent = target->parent();
    const Vec3 want = parent->InverseTransformPoint(
        ui->ScreenToWorld(main->WorldToScreen({0, rowTop + kTargetsAboveBoard, 0})));
    const Rect box = rect->LocalRect();
    float dy = want.y - (target->localPosition().y + box.y);
    if (Node* bar = node()->Find("TopBar"); bar && bar->rect() && bar->parent() == parent) {
        const float barBottom = bar->localPosition().y + bar->rect()->LocalRect().y;
        dy = std::min(dy, barBottom - (target->localPosition().y + box.y + box.h));
    }
    // Only a real move: a steady frame writes nothing, so nothing is drawn anew.
    if (std::abs(dy) > 0.25f) rect->anchoredPosition.y += dy;
}

void Panel_Game::RefreshCoinText() {
    if (m_iconText) m_iconText->text = std::to_string(CoinsInFlight::ShownBalance());
}

void Panel_Game::OnMoveItemToTargetPos(ItemType type, const Node& original) {
    ItemTarget* slot = slots.SlotOf(type);
    if (!slot || !slot->sp) return;
    Node* item = Engine::Current().Instantiate(original, original.parent());
    Vec3 target = EffFlyMgr::InterfaceToWorld(slot->sp->node()->position());
    target.z = item->position().z;
    SetSortingLayer(*item, SortingLayer::Effects);  // over the top bar, into its slot
    NodeRef itemRef(item), self(node());
    NodeRef image(slot->sp->node());
    Engine::Current().tweens.Play(tween::Move(item, target, 1.0).SetEase(Ease::InBack).OnComplete([=, this] {
        if (Node* n = itemRef.get()) n->Destroy();
        if (!self) return;
        slots.RefreshCounts();
        if (Node* img = image.get()) {
            Sequence pulse(img);
            pulse.Append(tween::Scale(img, 1.2f, 0.1)).Append(tween::Scale(img, 1.0f, 0.1));
            Engine::Current().tweens.Play(std::move(pulse));
        }
    }));
}

void Panel_Game::OnMoveCoinToTargetPos(int coins, Vec3 worldPos) {
    if (coins <= 0) return;
    // The board paid the coins into the record already; the counter catches up coin by coin as
    // they land.
    FlyCoinsToBalance(worldPos, m_iconPos ? m_iconPos->position() : Vec3{}, coins, coins);
}

void Panel_Game::OnItemTargetScaleAction() {
    Engine& e = Engine::Current();
    for (auto& [type, slot] : slots.Dict()) {
        Node* n = slot->node();
        // A pulse still running is stopped so that two do not fight over the scale; the new one
        // ends at 1.0 whatever size the old one left.
        e.tweens.Kill(n);
        Sequence pulse(n);
        pulse.Append(tween::Scale(n, 1.2f, 0.2)).Append(tween::Scale(n, 1.0f, 0.2));
        e.tweens.Play(std::move(pulse));
    }
}

// Does nothing when the hammer node or the main camera is gone. A finger at world y 3 puts the
// hammer at y 5.
void Panel_Game::MoveHammer(Vec2 screen) {
    Node* hammer = hammerTrans.get();
    Camera* main = Engine::Current().scene.MainCamera();
    if (!hammer || !main) return;
    const Vec3 world = main->ScreenToWorld(screen);
    hammer->SetPosition({world.x, world.y + kHammerAboveFinger, 0});
}

void Panel_Game::OnHammerDown(Vec2 screen) {
    if (TutorialRunning() || !PropsAllowed()) return;
    if (CannotPay(hammerCoin)) {
        CoinWindowTip::ShowTip(UiPosition::game, AdNeedType::prop_h);
        return;
    }
    if (Node* hammer = hammerTrans.get()) {
        auto* sprite = hammer->GetComponent<SpriteRenderer>();
        if (const Board* board = Board::instance(); sprite && !sprite->sprite.get())
            sprite->sprite.SetAsset(board->Items().GetHammer());
    }
    dragHammer = true;
    OnHammerMove(screen);
}

void Panel_Game::OnHammerMove(Vec2 screen) {
    if (!dragHammer) return;
    MoveHammer(screen);
    // The preview uses the hammer's position, not the finger's. HammerTrigger passes the same
    // point to HammerBlocks, so preview and blow refer to one place.
    if (Node* hammer = hammerTrans.get())
        if (IGameFlow* flow = GameFlow()) flow->TryShowHammerBlocks(hammer->position());
}

// The price is checked again because the balance may have changed during the drag. The flag is
// dropped, and the preview reset if there is a flow, even when the press was refused.
void Panel_Game::OnHammerUp(Vec2 screen) {
    if (dragHammer && !CannotPay(hammerCoin)) HammerTrigger(screen);
    if (IGameFlow* flow = GameFlow()) flow->ResetPreview();
    dragHammer = false;
}

void Panel_Game::HammerTrigger(Vec2 screen) {
    MoveHammer(screen);
    Node* hammer = hammerTrans.get();
    if (!hammer) return;
    IGameFlow* flow = GameFlow();
    // Payment follows only when HammerBlocks returns true; otherwise the release costs nothing.
    if (flow && flow->HammerBlocks(hammer->position())) PayForProp(hammerCoin, "prop_h");
    Vec3 p = hammer->position();
    p.x -= 1000;
    hammer->SetPosition(p);
}

void Panel_Game::OnClickCollider(Node* button) {
    if (TutorialRunning()) return;
    const std::string& name = button->name;
    if (name == "ReGenerateBtn") {
        if (!PropsAllowed()) return;
        if (CannotPay(regenerateCoin)) {
            CoinWindowTip::ShowTip(UiPosition::game, AdNeedType::prop_c);
            return;
        }
        if (IGameFlow* flow = GameFlow(); flow && flow->ReGenereShape()) PayForProp(regenerateCoin, "prop_c");
    } else if (name == "CoinBtn") {
        CoinWindowTip::ShowTip(UiPosition::game, AdNeedType::gold);
        EventManager::GoldPop("game");
    } else if (name == "PauseBtn") {
        SettingWindowTip::ShowTip("game");
    } else if (name == "SkinMenuBtn") {
        UIManager::Instance().ShowWindow<Panel_Skin>();
    }
}

}  // namespace qd
