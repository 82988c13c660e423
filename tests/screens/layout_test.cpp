// Where the shipped layouts put things, on the screen, at the three screen shapes the game is laid
// out for: the balance pills of the windows that lie over each other, the target slots and their
// counts, the tray pieces, the bombs' countdowns, the guide's caption, the settings rows, and the
// buttons and texts of the pop-up plates.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "context/game_flow.h"
#include "data/localization.h"
#include "engine/assets.h"
#include "engine/engine.h"
#include "framework/ui/ui_manager.h"
#include "gameplay/board.h"
#include "gameplay/shape.h"
#include "gameplay/tutorial_mgr.h"
#include "screens/panel_coin/coin_window_tip.h"
#include "screens/panel_coin/panel_coin.h"
#include "screens/panel_game/panel_game.h"
#include "screens/panel_game_start/panel_game_start.h"
#include "screens/panel_pop_up/panel_game_over_pop_up.h"
#include "screens/panel_pop_up/panel_pop_up.h"
#include "screens/panel_pop_up/tip_mgr.h"
#include "screens/panel_setting/panel_setting.h"
#include "screens/panel_setting/setting_window_tip.h"
#include "screens/panel_start/panel_start.h"
#include "screens/panel_tutorial/panel_tutorial.h"
#include "support/game_harness.h"

namespace qd {
namespace {

// A node's rectangle in screen pixels (x, y of the top-left corner).
Rect OnScreen(const Node& n) {
    const Camera* cam = Engine::Current().scene.InterfaceCamera();
    const Rect r = n.rect()->LocalRect();
    const Vec2 a = cam->WorldToScreen(n.TransformPoint({r.x, r.y, 0}));
    const Vec2 b = cam->WorldToScreen(n.TransformPoint({r.x + r.w, r.y + r.h, 0}));
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

// The paper of a plate on screen: the rectangle its picture fills with the "paper" gradient (the
// face inside the frame), read from the picture itself; the whole plate if it has none.
Rect PaperOnScreen(const Node& plate) {
    const Rect whole = OnScreen(plate);
    const Image* img = plate.GetComponent<Image>();
    const SpriteAsset* pic = img ? img->sprite.get() : nullptr;
    if (!pic || !pic->isSvg || pic->width <= 0 || pic->height <= 0) return whole;
    std::ifstream in(pic->file);
    const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static const std::regex paper(
        R"re(<rect x="([\d.]+)" y="([\d.]+)" width="([\d.]+)" height="([\d.]+)"[^>]*fill="url\(#paper\)")re");
    std::smatch m;
    if (!std::regex_search(svg, m, paper)) return whole;
    const float kx = whole.w / pic->width, ky = whole.h / pic->height;
    return {whole.x + std::stof(m[1]) * kx, whole.y + std::stof(m[2]) * ky, std::stof(m[3]) * kx,
            std::stof(m[4]) * ky};
}

// A world rectangle (centre, size) on screen through the main camera.
Rect WorldOnScreen(Vec3 centre, Vec2 size) {
    const Camera* cam = Engine::Current().scene.MainCamera();
    const Vec2 a = cam->WorldToScreen(centre - Vec3{size.x / 2, size.y / 2, 0});
    const Vec2 b = cam->WorldToScreen(centre + Vec3{size.x / 2, size.y / 2, 0});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

// Screen pixels per world unit through the main camera.
float PixelsPerUnit() {
    const Camera* cam = Engine::Current().scene.MainCamera();
    return std::abs(cam->WorldToScreen({1, 0, 0}).x - cam->WorldToScreen({0, 0, 0}).x);
}

bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

bool Inside(const Rect& inner, const Rect& outer) {
    return inner.x >= outer.x - 0.5f && inner.y >= outer.y - 0.5f &&
           inner.x + inner.w <= outer.x + outer.w + 0.5f && inner.y + inner.h <= outer.y + outer.h + 0.5f;
}

std::string Str(const Rect& r) {
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) + " x " +
           std::to_string(r.h) + ")";
}

const ScreenInfo kShapes[] = {{1080, 1920}, {1080, 2520}, {1440, 1920}};  // 9:16, 9:21, 3:4

TEST(Layouts, APopUpsBalancePillCoversThePillOfTheScreenBeneath) {
    for (const ScreenInfo& screen : kShapes) {
        SCOPED_TRACE(std::to_string(screen.width) + " x " + std::to_string(screen.height));
        test::GameHarness game({}, screen);
        game.StartLevel(1);
        CoinWindowTip::ShowTip(UiPosition::game, AdNeedType::gold);
        GameOverTipMgr::ShowTip(CommonTipType::FailTip);
        game.Step();
        UIManager& ui = UIManager::Instance();
        const Rect inGame = OnScreen(*ui.GetWindow<Panel_Game>()->node()->Find("CoinBtn"));
        for (BaseWindow* w :
             std::initializer_list<BaseWindow*>{ui.GetWindow<Panel_Start>(), ui.GetWindow<Panel_Coin>(),
                                                ui.GetWindow<Panel_GameOverPopUp>()}) {
            const Rect pill = OnScreen(*w->node()->Find("CoinBtn"));
            EXPECT_NEAR(pill.x, inGame.x, 1)
                << w->TypeName() << " " << Str(pill) << " in game " << Str(inGame);
            EXPECT_NEAR(pill.y, inGame.y, 1)
                << w->TypeName() << " " << Str(pill) << " in game " << Str(inGame);
            EXPECT_NEAR(pill.w, inGame.w, 1) << w->TypeName();
            EXPECT_NEAR(pill.h, inGame.h, 1) << w->TypeName();
            // and its "+" over the "+" beneath, which the dim would otherwise show half hidden
            Node* plus = w->node()->Find("CoinBtn/Plus");
            ASSERT_NE(plus, nullptr) << w->TypeName();
            const Rect mine = OnScreen(*plus),
                       below = OnScreen(*ui.GetWindow<Panel_Game>()->node()->Find("CoinBtn/Plus"));
            EXPECT_NEAR(mine.x, below.x, 1) << w->TypeName();
            EXPECT_NEAR(mine.y, below.y, 1) << w->TypeName();
            EXPECT_NEAR(mine.w, below.w, 1) << w->TypeName();
        }
    }
}

// The bars of five are the pieces that used to run into their neighbours and, standing, down
// between the prop buttons.
TEST(Layouts, TrayPiecesKeepAGapAndStayBetweenTheBoardAndThePropButtons) {
    const std::vector<std::vector<int>> trays = {{8, 9, 6}, {9, 8, 9}, {8, 8, 8}, {11, 8, 11}, {6, 7, 6}};
    for (const ScreenInfo& screen : kShapes) {
        SCOPED_TRACE(std::to_string(screen.width) + " x " + std::to_string(screen.height));
        test::GameHarness game({}, screen);
        Board& board = game.board();
        const Node* game_ = UIManager::Instance().GetWindow<Panel_Game>()->node();
        for (const std::vector<int>& tray : trays) {
            SCOPED_TRACE("tray " + std::to_string(tray[0]) + "," + std::to_string(tray[1]) + "," +
                         std::to_string(tray[2]));
            board.SetDebugTrays(true, tray);
            game.StartLevel(3);
            game.Step(30);
            const float unit = PixelsPerUnit();
            const float boardBottom =
                WorldOnScreen(board.Cell(0, 0)->sceneNode()->position(), {board.Pitch(), board.Pitch()}).y +
                board.Pitch() * unit;
            float buttonsTop = 1e9f;
            for (const char* b : {"ChuiziBtn", "ReGenerateBtn"})
                buttonsTop = std::min(buttonsTop, OnScreen(*game_->Find(b)).y);
            std::vector<Rect> pieces;
            for (int slot = 0; slot < 3; ++slot) {
                Shape* s = game.TrayShape(slot);
                ASSERT_NE(s, nullptr) << slot;
                Rect box{1e9f, 1e9f, 0, 0};
                float right = -1e9f, bottom = -1e9f;
                for (const BlockPtr& b : s->m_blocks) {
                    const float size = b->sceneNode()->LossyScale().x;  // a block is one unit at scale 1
                    const Rect r = WorldOnScreen(b->sceneNode()->position(), {size, size});
                    box.x = std::min(box.x, r.x);
                    box.y = std::min(box.y, r.y);
                    right = std::max(right, r.x + r.w);
                    bottom = std::max(bottom, r.y + r.h);
                }
                box.w = right - box.x;
                box.h = bottom - box.y;
                pieces.push_back(box);
                EXPECT_GE(s->node()->localScale().x, 0.5f) << "slot " << slot << " shrunk past reading";
                EXPECT_GT(box.y, boardBottom) << "slot " << slot << " reaches into the board";
                EXPECT_LT(box.y + box.h, buttonsTop - 0.05f * unit)
                    << "slot " << slot << " " << Str(box) << " reaches down to the prop buttons at "
                    << buttonsTop;
                EXPECT_GE(box.x, 0) << slot;
                EXPECT_LE(box.x + box.w, static_cast<float>(screen.width)) << slot;
            }
            for (size_t i = 1; i < pieces.size(); ++i)
                EXPECT_GE(pieces[i].x - (pieces[i - 1].x + pieces[i - 1].w), 0.3f * unit)
                    << "slots " << i - 1 << " and " << i << " read as one piece: " << Str(pieces[i - 1])
                    << " " << Str(pieces[i]);
        }
    }
}

// The bar is anchored to the top of the screen and the board to its middle: on a tall screen the
// slots stay with the board, not the bar.
TEST(Layouts, TheTargetSlotsStandJustAboveTheBoardWithCountsLargeEnoughToRead) {
    for (const ScreenInfo& screen : kShapes) {
        SCOPED_TRACE(std::to_string(screen.width) + " x " + std::to_string(screen.height));
        test::GameHarness game({}, screen);
        game.StartLevel(12);  // three targets
        game.Step(2);
        Board& board = game.board();
        auto* panel = UIManager::Instance().GetWindow<Panel_Game>();
        const float unit = PixelsPerUnit();
        const Rect topCell = WorldOnScreen(board.Cell(board.Rows() - 1, 0)->sceneNode()->position(),
                                           {board.Pitch(), board.Pitch()});
        const Rect bar = OnScreen(*panel->node()->Find("TopBar"));
        const Rect r = OnScreen(*panel->node()->Find("Target"));
        const float gap = (topCell.y - (r.y + r.h)) / unit;
        EXPECT_GT(gap, 0.1f) << Str(r);
        EXPECT_LT(gap, 0.6f) << "the slots float " << gap << " units over the board";
        EXPECT_GE(r.y, bar.y + bar.h) << "in the top bar";
        for (ItemTarget* slot : panel->slots.runtimeItemList) {
            // A 540 x 960 window draws at half the scale of this 1080 x 1920 screen: a font of 20 px
            // there, where the count used to have 17.
            if (screen.width == 1080 && screen.height == 1920) {
                const Rect text = OnScreen(*slot->m_text->node());
                const float scale = text.h / slot->m_text->node()->rect()->sizeDelta.y;
                EXPECT_GE(slot->m_text->fontSize * scale / 2, 20.0f);
            }
        }
    }
}

TEST(Layouts, ATargetsCountStandsBelowItsSlotNotOverIt) {
    test::GameHarness game;
    game.StartLevel(6);  // two targets
    GameOverTipMgr::ShowTip(CommonTipType::FailTip);
    game.Step();
    UIManager& ui = UIManager::Instance();
    struct Slot {
        std::string where;
        Node *frame, *text;
    };
    std::vector<Slot> slots;
    // in the intro and the failure pop-up the count stands on the paper below the slot (on the
    // in-game bar it sits on the slot's foot)
    Node* intro = ui.GetWindow<Panel_GameStart>()->slots.runtimeItemList[0]->node();
    slots.push_back({"intro", intro->Find("Slot") ? intro->Find("Slot") : intro, intro->Find("Text")});
    Node* fail = ui.GetWindow<Panel_GameOverPopUp>()->node()->Find("FailTip/Plate/Targets");
    for (const char* item : {"Item1", "Item2"})
        slots.push_back(
            {item, fail->Find(std::string(item) + "/Slot"), fail->Find(std::string(item) + "/Text")});
    for (const Slot& s : slots) {
        ASSERT_TRUE(s.frame && s.text) << s.where;
        const Rect frame = OnScreen(*s.frame), text = OnScreen(*s.text);
        EXPECT_GE(text.y, frame.y + frame.h - 1)
            << s.where << ": count " << Str(text) << ", slot " << Str(frame);
    }
}

// A bomb's countdown sits on the bomb's dark body, not half off it, and is drawn large: at 540 x 960
// its font is 26 px (the digits about 19 px high), where it used to be 19 (digits of 14).
TEST(Layouts, ABombsCountdownStandsLargeOnTheBombsBody) {
    test::GameHarness game;
    game.StartLevel(7);  // two bombs
    game.Step(2);
    Board& board = game.board();
    // The body: the bomb picture's dark circle, in its 100 x 100 box.
    const SpriteAsset* pic = board.Items().GetSprite(ItemType::Boom);
    ASSERT_TRUE(pic && pic->isSvg);
    std::ifstream in(pic->file);
    const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        svg, m, std::regex(R"re(<circle cx="([\d.]+)" cy="([\d.]+)" r="([\d.]+)" fill="#23263a")re")));
    const float cx = std::stof(m[1]) / pic->width - 0.5f, cy = 0.5f - std::stof(m[2]) / pic->height;
    const float radius = std::stof(m[3]) / pic->width;
    int bombs = 0;
    for (int r = 0; r < board.Rows(); ++r)
        for (int c = 0; c < board.Cols(); ++c) {
            const BlockPtr& cell = board.Cell(r, c);
            if (!cell->targetBlock || cell->targetBlock->GetItemType() != ItemType::Boom) continue;
            ++bombs;
            Node* bomb = cell->targetBlock->sceneNode();
            Node* number = bomb->Find("Number");
            ASSERT_TRUE(number && number->ActiveInHierarchy());
            const Text* text = number->GetComponent<Text>();
            const float size = bomb->LossyScale().x;
            const Vec3 at = number->position() - bomb->position();
            EXPECT_LT(std::hypot(at.x / size - cx, at.y / size - cy), 0.1f * radius)
                << "off the body's centre";
            // a world text's em is fontSize / 100 units; a cell is 50 px wide at 540 x 960
            const float em = text->fontSize / 100;
            EXPECT_GE(em * 50, 26.0f);
            EXPECT_LE(2 * 0.6f * em, 2 * radius * size) << "two digits are wider than the body";
        }
    EXPECT_EQ(bombs, 2);
}

// The guide's caption on levels 5 and 10: in the middle of the screen, clear of the row it explains
// and of the items two rows away, whatever the language.
TEST(Layouts, TheGuidesCaptionIsCentredAndCoversNeitherItsRowNorAnItem) {
    for (const ScreenInfo& screen : kShapes)
        for (const char* language : {"c_english", "c_russian"}) {
            SCOPED_TRACE(std::to_string(screen.width) + " x " + std::to_string(screen.height) + " " +
                         language);
            test::GameHarness game({}, screen);
            LocalizationMgr::Instance().SetLanguage(*ParseLanguageName(language));
            Board& board = game.board();
            for (int level : {5, 10}) {
                game.StartLevel(level);
                game.Step(2);
                auto* w = UIManager::Instance().GetWindow<Panel_Tutorial>();
                ASSERT_TRUE(w && w->m_diban && w->m_diban->ActiveInHierarchy()) << level;
                const Rect plate = OnScreen(*w->m_diban);
                EXPECT_NEAR(plate.x + plate.w / 2, static_cast<float>(screen.width) / 2, 1) << level;
                const Rect row = WorldOnScreen(board.Cell(4, 4)->sceneNode()->position(),
                                               {board.Pitch() * board.Cols(), board.Pitch()});
                EXPECT_LE(plate.y + plate.h, row.y) << level << ": over the row it explains";
                EXPECT_GE(plate.y, 0) << level;
                int items = 0;
                for (int r = 0; r < board.Rows(); ++r)
                    for (int c = 0; c < board.Cols(); ++c) {
                        const BlockPtr& cell = board.Cell(r, c);
                        if (!cell->targetBlock || cell->targetBlock->GetItemType() <= ItemType::Normal)
                            continue;
                        ++items;
                        const Rect item = WorldOnScreen(cell->sceneNode()->position(), {1, 1});
                        EXPECT_FALSE(Overlap(item, plate))
                            << level << ": covers the item at " << r << "," << c;
                    }
                EXPECT_GE(items, 3) << level;
                GameFlow()->BackHome();
                game.Step();
            }
        }
}

// The settings window in a level and at home: every row on a plate of its own, the rows as far from
// the ribbon as from the buttons below them, and everything on the paper.
TEST(Layouts, TheSettingsRowsSitOnPlatesEvenlyBetweenTheRibbonAndTheButtons) {
    for (const ScreenInfo& screen : kShapes)
        for (const char* from : {"game", "home"}) {
            SCOPED_TRACE(std::to_string(screen.width) + " x " + std::to_string(screen.height) + " " + from);
            test::GameHarness game({}, screen);
            SettingWindowTip::ShowTip(from);
            game.Step();
            Node* bg = UIManager::Instance().GetWindow<Panel_Setting>()->node()->Find("BG");
            const Rect paper = PaperOnScreen(*bg);
            const float ribbonBottom = OnScreen(*bg->Find("Title")).y + OnScreen(*bg->Find("Title")).h;
            float rowsTop = 1e9f, rowsBottom = -1e9f;
            for (const char* row : {"VOICE", "MUSIC", "LANGUAGE", "SHARE"}) {
                Node* n = bg->Find(row);
                const Image* plate = n->GetComponent<Image>();
                EXPECT_TRUE(plate && plate->sprite.get()) << row << " has no plate";
                const Rect r = OnScreen(*n);
                EXPECT_TRUE(Inside(r, paper)) << row;
                rowsTop = std::min(rowsTop, r.y);
                rowsBottom = std::max(rowsBottom, r.y + r.h);
            }
            float buttonsTop = 1e9f, buttonsBottom = -1e9f;
            for (const auto& child : bg->Find("ListBtn")->children()) {
                Node* b = child.get();
                if (!b->ActiveInHierarchy()) continue;
                const Rect r = OnScreen(*b);
                buttonsTop = std::min(buttonsTop, r.y);
                buttonsBottom = std::max(buttonsBottom, r.y + r.h);
                if (Node* caption = b->Find("Text"); caption && caption->rect()->anchorMin.y == 0)
                    buttonsBottom =
                        std::max(buttonsBottom, OnScreen(*caption).y + OnScreen(*caption).h * 0.75f);
            }
            const float above = rowsTop - ribbonBottom, below = buttonsTop - rowsBottom;
            EXPECT_GT(above, 0);
            EXPECT_NEAR(above, below, 0.01f * static_cast<float>(screen.height)) << "squeezed one way";
            EXPECT_LE(buttonsBottom, paper.y + paper.h) << "off the paper";
        }
}

TEST(Layouts, EveryButtonOfAPopUpButItsCloseButtonLiesOnThePaperOfItsPlate) {
    for (const ScreenInfo& screen : kShapes) {
        SCOPED_TRACE(std::to_string(screen.width) + " x " + std::to_string(screen.height));
        test::GameHarness game({}, screen);
        TipMgr::ShowTip(CommonTipType::JustTip);
        CoinWindowTip::ShowTip(UiPosition::home, AdNeedType::gold);
        game.Step();
        UIManager& ui = UIManager::Instance();
        Node* tip = ui.GetWindow<Panel_PopUp>()->node()->Find("JustTip/Plate");
        std::vector<Node*> plates = {tip, ui.GetWindow<Panel_Coin>()->node()->Find("BG")};
        // The tip's words keep a margin on the paper: at least 4 % of the plate's width each side.
        const Rect paper = PaperOnScreen(*tip), words = OnScreen(*tip->Find("Content"));
        const float margin = 0.04f * OnScreen(*tip).w;
        EXPECT_GE(words.x - paper.x, margin);
        EXPECT_GE(paper.x + paper.w - (words.x + words.w), margin);
        EXPECT_GE(words.y - paper.y, margin / 2);
        EXPECT_GE(OnScreen(*tip->Find("OK")).y - (words.y + words.h), 0) << "the words run into the button";
        for (const char* item : {"OutOfMoveTip", "FailTip", "SuccessTip"})
            plates.push_back(ui.GetWindow<Panel_GameOverPopUp>()->node()->Find(std::string(item) + "/Plate"));
        for (Node* plate : plates) {
            ASSERT_NE(plate, nullptr);
            std::vector<Button*> buttons;
            plate->GetComponentsInChildren<Button>(buttons, true);
            for (Button* b : buttons) {
                if (b->node()->name.starts_with("CloseBtn")) continue;  // hangs on the corner
                EXPECT_TRUE(Inside(OnScreen(*b->node()), PaperOnScreen(*plate)))
                    << b->node()->Path() << " " << Str(OnScreen(*b->node())) << " off the paper of its plate "
                    << Str(PaperOnScreen(*plate));
            }
        }
    }
}

}  // namespace
}  // namespace qd
