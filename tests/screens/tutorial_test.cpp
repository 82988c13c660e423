// The guided first play of a tutorial level, on test content: the fixed tray, the confined board,
// the hand and the mask, the drag limited to slot 1, the first placement ending the guide before
// its clearing, and a guide with no hand.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "context/game_flow.h"
#include "context/game_response.h"
#include "data/localization.h"
#include "data/player_data_mgr.h"
#include "engine/engine.h"
#include "framework/ui/ui_manager.h"
#include "game/state_dump.h"
#include "gameplay/board.h"
#include "gameplay/gameplay_fixture.h"
#include "gameplay/pointer_driver.h"
#include "gameplay/shape.h"
#include "gameplay/tutorial_mgr.h"
#include "screens/panel_tutorial/panel_tutorial.h"

namespace qd {
namespace {

// Starts levels in a test harness and checks what a guide does to the tray, the board, the
// tutorial window and the saved record. The fixture writes small levels and the guides' own maps
// into a content folder, and a harness built on those options then runs the game frame by frame.
// The tests read results through singletons, the window's nodes and the state dump, so they do it
// while a harness is alive. The last test builds its own content, because its captions belong to
// levels 5 and 10.
const std::vector<std::string> kEmpty(9, ".........");

// Level 2: row 3 lacks three cells, which the guide's map leaves as the only free ones. Level 3
// has a guide but no hand.
class TutorialTest : public ::testing::Test {
protected:
    TutorialTest() {
        content.Level(1, kEmpty, "4,1");
        std::vector<std::string> two = kEmpty;
        // Rows are listed from the top and counted from the bottom, so index 5 of 9 is row 8 - 5 =
        // 3. The star in column 1 is what the clearing test later watches leave.
        two[5] = "#*#...###";  // row 3, top row first
        content.Level(2, two, "4,1");
        content.Level(3, kEmpty, "4,1");
        // The second column is the tray in slot order: "10,4,5" puts shape 10 in slot 0, shape 4
        // in slot 1 and shape 5 in slot 2. Level 1 has no entry, which makes it the level without
        // a guide.
        content.tables.GuideData = {{2, "10,4,5", "4", "0,0,0"}, {3, "1,1,1", "", ""}};
        options = content.Options();
        std::vector<std::string> confine(9, "#########");
        confine[5] = "###...###";
        // A guide's map has the id 10000 + level. This one leaves only columns 3 to 5 of row 3
        // free, the same gap that level 2 has there.
        WriteMap(10002, confine);
        WriteMap(10003, kEmpty);
    }
    void WriteMap(int id, const std::vector<std::string>& rows) {
        // An ofstream makes no folders, so this runs after Options() has supplied the assets path.
        std::ofstream(options.assets / "Data" / (std::to_string(id) + ".json"))
            << test::LevelJson(id, rows, 9).dump();
    }
    Panel_Tutorial* Window() { return UIManager::Instance().GetWindow<Panel_Tutorial>(); }
    bool WindowShown() { return UIManager::Instance().IsWindowShown<Panel_Tutorial>(); }
    DumpJson Dumped() { return StateDump().Take()["tutorial"]; }
    // Gives 0 for an empty slot or a shape without a file, so a missing shape fails a comparison
    // with an id instead of crashing the test.
    int ShapeIn(test::GameHarness& game, int slot) {
        Shape* s = game.TrayShape(slot);
        return s && s->m_shapeFile ? std::stoi(s->m_shapeFile->levelID) : 0;
    }

    test::Content content;
    ContextOptions options;
};

TEST_F(TutorialTest, LevelTwoTheFirstTime) {
    test::GameHarness game(options);
    TutorialMgr& t = TutorialMgr::Instance();
    ASSERT_TRUE(t.IsShouldShowTutorial(2));
    game.StartLevel(2);
    ASSERT_TRUE(WindowShown());
    DumpJson guide = Dumped();
    const DumpJson drop = guide["drop"];
    guide.erase("drop");
    EXPECT_EQ(guide, DumpJson::parse(R"({"level":2,"state":"running","hand":[3,5],"draggable":[1]})"));
    EXPECT_EQ(PlayerDataMgr::Instance().UserData().m_tutorialRecord.at("2"), false);
    EXPECT_EQ(ShapeIn(game, 0), 10);
    EXPECT_EQ(ShapeIn(game, 1), 4);
    EXPECT_EQ(ShapeIn(game, 2), 5);
    EXPECT_EQ(game.TrayShape(0)->CurrentItemType(), ItemType::Star);
    Board& board = game.board();
    EXPECT_TRUE(board.Cell(8, 8)->isFill) << "confined by the guide's map";
    EXPECT_FALSE(board.Cell(3, 4)->isFill);

    // The hand starts over slot 1 and reaches cell (3, 5) after its half-second fade-in and its
    // one-second slide; then it starts over.
    Panel_Tutorial* w = Window();
    auto local = [&](Vec3 world) { return w->ScreenToLocal(game.ScreenOf(world)); };
    auto handAt = [&](Vec2 p) {
        const Vec3 h = w->m_hand->localPosition();
        return std::hypot(h.x - p.x, h.y - p.y) < 2;
    };
    const Vec2 slot = local(board.TraySlots()[1]->position());
    const Vec2 target = local(board.Cell(3, 5)->sceneNode()->position());
    EXPECT_TRUE(w->m_hand->activeSelf());
    EXPECT_FALSE(w->m_diban->activeSelf()) << "no caption on level 2";
    game.Wait(1.6);
    EXPECT_TRUE(handAt(target));
    game.Wait(1.0);
    EXPECT_TRUE(handAt(slot) || w->m_hand->localPosition().y < target.y) << "looping";

    // The mask: a circle of radius 100 round slot 1 and the centre 3x3 square round cell (4, 4)
    // (half extent 172.5), where the hand points, stay clear; the rest of the window is dark.
    const Vec2 centre = local(board.Cell(4, 4)->sceneNode()->position());
    const Panel_Tutorial::MaskLayout mask = w->Mask();
    ASSERT_TRUE(mask.ring.has_value());
    EXPECT_NEAR(mask.ring->Center().x, slot.x, 1);
    EXPECT_NEAR(mask.ring->Center().y, slot.y, 1);
    EXPECT_NEAR(mask.ring->w, 200, 2);
    auto dark = [&](Vec2 p) {
        for (const Rect& r : mask.darks)
            if (r.x < p.x && p.x < r.x + r.w && r.y < p.y && p.y < r.y + r.h) return true;
        return false;
    };
    EXPECT_FALSE(dark(centre));
    EXPECT_FALSE(dark(target)) << "the hand's cell";
    EXPECT_FALSE(dark(local(board.Cell(5, 3)->sceneNode()->position())));
    EXPECT_FALSE(dark({centre.x + 165, centre.y - 165}));
    EXPECT_TRUE(dark({centre.x + 180, centre.y}));
    EXPECT_TRUE(dark(local(board.Cell(4, 7)->sceneNode()->position())));
    EXPECT_TRUE(dark({centre.x, centre.y + 400}));
    EXPECT_FALSE(dark(slot));
    EXPECT_TRUE(dark({slot.x + 105, slot.y}));

    // Slots 0 and 2 do not move.
    game.Place(0, 3, 3);
    game.Place(2, 3, 3);
    EXPECT_EQ(ShapeIn(game, 0), 10);
    EXPECT_EQ(ShapeIn(game, 2), 5);
    EXPECT_FALSE(board.Cell(3, 3)->targetBlock);

    // The first placement ends the guide before its row is cleared.
    std::vector<bool> runningAtClear;
    GameResponse::Instance().OnMoveItemToTargetPos.Add([&](ItemType, const Node&) {
        runningAtClear.push_back(TutorialMgr::Instance().IsTutorialRunning());
    });
    // Taken where the dump says the piece lies, let go where it says the guide leaves room.
    const DumpJson from = StateDump().Take()["tray"][1]["screen"];
    ASSERT_TRUE(from.is_array() && drop.is_array());
    PointerDriver([&] {
        game.Step();
    }).Drag({from[0].get<float>(), from[1].get<float>()}, {drop[0].get<float>(), drop[1].get<float>()});
    ASSERT_EQ(runningAtClear, std::vector<bool>{false}) << "the star of row 3 flies after the guide ended";
    EXPECT_EQ(Dumped(), DumpJson(nullptr));
    EXPECT_FALSE(board.Cell(8, 8)->isFill) << "the confined cells are free again";
    EXPECT_FALSE(board.Cell(3, 0)->targetBlock) << "row 3 cleared";
    EXPECT_EQ(PlayerDataMgr::Instance().UserDataForTests().m_tutorialRecord.at("2"), true);
    game.Step(30);
    EXPECT_FALSE(WindowShown());
    EXPECT_FALSE(t.IsShouldShowTutorial(2));
}

// The dim covers the way from the tray to the target: a piece drawn under it would go dark in
// the finger. Dropped, its blocks are board blocks again and draw under the interface.
TEST_F(TutorialTest, ThePieceInTheFingerDrawsOverTheDim) {
    test::GameHarness game(options);
    game.StartLevel(2);
    ASSERT_TRUE(WindowShown());
    Shape* piece = game.TrayShape(1);
    ASSERT_NE(piece, nullptr);
    Node* pieceNode = piece->node();
    // Where the piece's sprites fall in the draw list against the guide window's.
    auto order = [&] {
        std::vector<DrawItem> list;
        game.engine().scene.CollectDrawList(list);
        size_t lastOfWindow = 0, firstOfPiece = list.size();
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i].node->IsChildOf(Window()->node())) lastOfWindow = i;
            if (list[i].node->IsChildOf(pieceNode)) firstOfPiece = std::min(firstOfPiece, i);
        }
        return std::pair{lastOfWindow, firstOfPiece};
    };
    auto [window0, piece0] = order();
    EXPECT_LT(piece0, window0) << "a resting piece lies under the window";

    Vec2 from;
    ASSERT_TRUE(PointerDriver::PiecePressPoint(1, &from));
    Input& in = game.engine().input;
    in.PushDown(from);
    game.Step();
    in.PushMove(from + Vec2{40, 120});
    game.Step();
    auto [window1, piece1] = order();
    EXPECT_GT(piece1, window1) << "the dragged piece is drawn under the dim";

    in.PushUp(from);  // over the tray: the piece flies back to its slot
    game.Step();
    game.Wait(1);
    auto [window2, piece2] = order();
    EXPECT_LT(piece2, window2) << "the piece back in the tray";

    // The placed blocks stay under the piece's node while their row clears.
    NodeRef placed(pieceNode);
    game.Place(1, 3, 3);
    ASSERT_FALSE(WindowShown()) << "the guided move is made";
    ASSERT_TRUE(placed.get());
    std::vector<SpriteRenderer*> sprites;
    placed.get()->GetComponentsInChildren<SpriteRenderer>(sprites);
    ASSERT_FALSE(sprites.empty());
    for (SpriteRenderer* s : sprites) EXPECT_EQ(s->sortingLayer, SortingLayer::Default) << s->node()->name;
}

// While the player holds the piece the hand stops showing the move; let go without making it, the
// hand shows it again from the slot.
TEST_F(TutorialTest, TheHandRestsWhileThePieceIsHeld) {
    test::GameHarness game(options);
    game.StartLevel(2);
    Panel_Tutorial* w = Window();
    ASSERT_TRUE(w && w->m_hand->activeSelf());
    game.Wait(1.0);
    ASSERT_GT(w->m_handImg->color.a, 0.5f) << "showing the move";
    Vec2 from;
    ASSERT_TRUE(PointerDriver::PiecePressPoint(1, &from));
    Input& in = game.engine().input;
    in.PushDown(from);
    game.Step();
    const Vec3 restedAt = w->m_hand->localPosition();
    for (int i = 0; i < 300; ++i) {  // five seconds held: two rounds of the loop
        in.PushMove(from + Vec2{0, -static_cast<float>(i % 40)});
        game.Step();
        ASSERT_EQ(w->m_handImg->color.a, 0.0f) << "frame " << i;
        ASSERT_EQ(w->m_hand->localPosition(), restedAt) << "frame " << i;
    }
    EXPECT_FALSE(w->Mask().darks.empty()) << "the dim stays while the piece is held";
    in.PushUp(from);  // over the tray: the piece flies back
    game.Step();
    game.Wait(1.0);
    EXPECT_GT(w->m_handImg->color.a, 0.5f) << "the hand shows the move again";
    const Vec2 slot = w->ScreenToLocal(game.ScreenOf(game.board().TraySlots()[1]->position()));
    EXPECT_GT(w->m_hand->localPosition().y, slot.y + 10) << "on its way from the slot";
    // The move made ends the guide; the hand does not come back.
    game.Place(1, 3, 3);
    game.Step(30);
    EXPECT_FALSE(WindowShown());
    EXPECT_EQ(w->m_handImg->color.a, 0.0f);
}

TEST_F(TutorialTest, QuittingDuringTheGuideLeavesItDue) {
    {
        test::GameHarness game(options);
        game.StartLevel(2);
        ASSERT_TRUE(TutorialMgr::Instance().IsTutorialShown());
        game.h().platform().QueueQuit();
        game.Step(2);
    }
    test::GameHarness game(options);
    EXPECT_EQ(PlayerDataMgr::Instance().UserDataForTests().m_tutorialRecord.at("2"), false);
    EXPECT_TRUE(TutorialMgr::Instance().IsShouldShowTutorial(2));
    game.StartLevel(2);
    EXPECT_TRUE(WindowShown());
    EXPECT_EQ(ShapeIn(game, 1), 4) << "the guide's tray again, not a saved board";
    EXPECT_TRUE(game.board().Cell(8, 8)->isFill);
}

TEST_F(TutorialTest, AGuideWithoutAHandOpensTheWindowOnly) {
    test::GameHarness game(options);
    game.StartLevel(3);
    ASSERT_TRUE(WindowShown());
    EXPECT_EQ(Dumped(),
              DumpJson::parse(R"({"level":3,"state":"running","hand":null,"draggable":[1],"drop":null})"));
    EXPECT_FALSE(Window()->m_hand->activeSelf());
    EXPECT_FALSE(Window()->Mask().ring.has_value());
    EXPECT_TRUE(Window()->Mask().darks.empty());
    EXPECT_EQ(ShapeIn(game, 0), 1);
}

TEST_F(TutorialTest, ALevelWithoutAGuidePlaysAsUsual) {
    test::GameHarness game(options);
    game.StartLevel(1);
    EXPECT_FALSE(TutorialMgr::Instance().IsTutorialLevel(1));
    EXPECT_FALSE(WindowShown());
    EXPECT_EQ(Dumped(), DumpJson(nullptr));
}

TEST(TutorialCaptions, LevelsFiveAndTenShowTheirCaptionOverTheBoard) {
    test::Content content;
    // All ten levels exist, though only 5 and 10 are played.
    for (int level = 1; level <= 10; ++level) content.Level(level, kEmpty, "4,1");
    content.tables.GuideData = {{5, "1,1,1", "", ""}, {10, "1,1,1", "", ""}};
    const ContextOptions options = content.Options();
    for (int id : {10005, 10010})
        std::ofstream(options.assets / "Data" / (std::to_string(id) + ".json"))
            << test::LevelJson(id, kEmpty, 9).dump();
    test::GameHarness game(options);
    // Both levels run in one harness, so the second pass also shows that the caption changes when
    // the window is opened again.
    for (auto [level, key] :
         {std::pair{5, Panel_Tutorial::kMagnetCaption}, std::pair{10, Panel_Tutorial::kColorCaption}}) {
        game.StartLevel(level);
        auto* w = UIManager::Instance().GetWindow<Panel_Tutorial>();
        ASSERT_TRUE(UIManager::Instance().IsWindowShown<Panel_Tutorial>()) << level;
        EXPECT_TRUE(w->m_diban->activeSelf()) << level;
        // Compares the localization key and not the shown text, so the check does not depend on
        // the language.
        EXPECT_EQ(w->m_tutorialText->keyString(), key) << level;
        // These levels get a hand at (4, 5) although their guide entries leave the same columns
        // empty as level 3's, which gets none.
        EXPECT_EQ(StateDump().Take()["tutorial"]["hand"], DumpJson::parse("[4,5]")) << level;
        // Leaves the level and runs a frame, so that the next pass starts from home.
        GameFlow()->BackHome();
        game.Step();
    }
}

}  // namespace
}  // namespace qd
