// Prefabs and the asset store: building trees from JSON, nested prefabs, bad input, paths.
#include "engine/prefab.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/assets.h"
#include "engine/components.h"
#include "engine/log.h"
#include "support/harness.h"

namespace qd {
namespace {

// A component that exists just for these tests, showing that a type defined outside the engine can
// be built from a prefab and read its own fields in Load.
struct Spinner : ComponentOf<Spinner> {
    const char* TypeName() const override { return "Spinner"; }
    void Load(const nlohmann::json& f) override { prefab::Read(f, "speed", speed); }
    float speed = 0;
};
// Ties the JSON type name "Spinner" to this class; a type name that isn't registered is logged and
// skipped, as NoSuchScript is further down.
QD_REGISTER_COMPONENT(Spinner)

class PrefabTest : public ::testing::Test {
protected:
    // The asset root of each test. Files are written here with their extension, while asset paths
    // such as "GamePrefabs/Board" leave it out.
    test::TempDir dir;
};

TEST_F(PrefabTest, BuildsNodesComponentsAndNestedPrefabs) {
    dir.Write("GamePrefabs/Cell.json", R"({"name": "Cell", "components": [
        {"type": "SpriteRenderer", "sprite": "Sprites/cell", "color": "#ff000080", "sortingOrder": 2}]})");
    // Covers the short forms: a two-number position leaves z at 0, and a single scale number
    // applies to all three axes.
    dir.Write("GamePrefabs/Board.json", R"({
        "name": "Board", "position": [0, 1.5], "scale": 0.5, "rotation": 90,
        "components": [{"type": "Spinner", "speed": 3.5}, {"type": "BoxCollider2D", "size": [5, 5], "offset": [1, 0]}],
        "children": [
            {"prefab": "GamePrefabs/Cell", "name": "Cell0", "position": [1, 0, -1]},
            {"name": "Hidden", "active": false}
        ]})");
    test::Harness h({.assets = dir.path()});
    Node* board = h.engine().Instantiate("GamePrefabs/Board");
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->name, "Board(Clone)");
    EXPECT_EQ(board->localPosition(), (Vec3{0, 1.5f, 0}));
    EXPECT_EQ(board->localScale(), (Vec3{0.5f, 0.5f, 0.5f}));
    EXPECT_FLOAT_EQ(board->localRotation(), 90);
    ASSERT_NE(board->GetComponent<Spinner>(), nullptr);
    EXPECT_FLOAT_EQ(board->GetComponent<Spinner>()->speed, 3.5f);
    EXPECT_EQ(board->GetComponent<BoxCollider2D>()->offset, (Vec2{1, 0}));
    // The name and position written beside "prefab" replace those of the nested file, so Cell
    // becomes Cell0, and a nested prefab gets no "(Clone)" suffix.
    Node* cell = board->Find("Cell0");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->localPosition(), (Vec3{1, 0, -1}));
    auto* sr = cell->GetComponent<SpriteRenderer>();
    ASSERT_NE(sr, nullptr);
    EXPECT_EQ(sr->sprite.path(), "Sprites/cell");
    EXPECT_EQ(sr->sortingOrder, 2);
    EXPECT_NEAR(sr->color.a, 128 / 255.0f, 1e-6);
    EXPECT_FALSE(board->Find("Hidden")->activeSelf());
    // A second copy is independent and also a "(Clone)".
    Node* again = h.engine().Instantiate("GamePrefabs/Board", board);
    EXPECT_EQ(again->name, "Board(Clone)");
    // The second argument of Instantiate becomes the parent of the new tree.
    EXPECT_EQ(again->parent(), board);
}

TEST_F(PrefabTest, AnInterfaceNodeIsPlacedByItsAnchoredPosition) {
    dir.Write("UIPrefabs/Bar.json",
              R"({"name": "Bar", "components": [{"type": "RectTransform", "sizeDelta": [1000, 200]}],
        "children": [{"name": "Btn", "components": [{"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1],
                                                     "anchoredPosition": [90, -60], "sizeDelta": [120, 120]}]}]})");
    test::Harness h({.assets = dir.path()});
    Node* bar = h.engine().Instantiate("UIPrefabs/Bar");
    ASSERT_NE(bar, nullptr);
    Node* btn = bar->Find("Btn");
    ASSERT_NE(btn, nullptr);
    EXPECT_EQ(btn->rect()->anchoredPosition, (Vec2{90, -60}));
    // from the top-left corner of a 1000 x 200 bar centred on its pivot
    EXPECT_EQ(btn->localPosition().xy(), (Vec2{-500 + 90, 100 - 60}));
    // and so is a copy of the live tree
    Node* copy = h.engine().Instantiate(*bar);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Find("Btn")->rect()->anchoredPosition, (Vec2{90, -60}));
}

// An interface node sits where its layout anchors it, in the file and in every copy.
TEST_F(PrefabTest, InterfaceNodesKeepTheirAnchoredPositions) {
    // Corner is anchored and pivoted at the top right, while Low gives no anchors, so both
    // explicit and default layout values are covered.
    dir.Write("UIPrefabs/Plate.json", R"({"name": "Plate",
        "components": [{"type": "RectTransform", "sizeDelta": [900, 1000]}],
        "children": [
            {"name": "Corner", "components": [{"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1],
             "pivot": [1, 1], "anchoredPosition": [-40, -60], "sizeDelta": [320, 100]}]},
            {"name": "Low", "components": [{"type": "RectTransform", "anchoredPosition": [15, -340]}]}]})");
    test::Harness h({.assets = dir.path()});
    Node* plate = h.engine().Instantiate("UIPrefabs/Plate");
    ASSERT_NE(plate, nullptr);
    // The copy is made while this list is built, before any check runs; the same expectations then
    // apply to the loaded tree and to its copy.
    for (Node* copy : {plate, h.engine().Instantiate(*plate, nullptr)}) {
        EXPECT_EQ(copy->Find("Corner")->rect()->anchoredPosition, (Vec2{-40, -60}));
        EXPECT_EQ(copy->Find("Low")->rect()->anchoredPosition, (Vec2{15, -340}));
        // Without anchors in the file, a node is placed from the parent's centre, so its local and
        // anchored positions are equal.
        EXPECT_EQ(copy->Find("Low")->localPosition(), (Vec3{15, -340, 0}));
    }
}

TEST_F(PrefabTest, AWindowLayoutAndItsCopyKeepTheFilesAnchoredPositions) {
    dir.Write("UIPrefabs/Row.json",
              R"({"name": "Row", "components": [{"type": "RectTransform", "sizeDelta": [900, 300]}],
        "children": [
            {"name": "Left", "components": [{"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1],
                                             "anchoredPosition": [130, -126], "sizeDelta": [140, 140]}]},
            {"name": "Centre", "components": [{"type": "RectTransform", "anchoredPosition": [0, -240]}]},
            {"name": "Unplaced", "components": [{"type": "RectTransform"}]}
        ]})");
    test::Harness h({.assets = dir.path()});
    Node* row = h.engine().Instantiate("UIPrefabs/Row");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Find("Left")->rect()->anchoredPosition, (Vec2{130, -126}));
    // The top-left corner of the 900 x 300 row is at (-450, 150) from its centre, which puts Left
    // at (-320, 24).
    EXPECT_EQ(row->Find("Left")->localPosition(), (Vec3{-450 + 130, 150 - 126, 0}));
    EXPECT_EQ(row->Find("Centre")->rect()->anchoredPosition, (Vec2{0, -240}));
    // A RectTransform with no anchoredPosition in the file stays at zero.
    EXPECT_EQ(row->Find("Unplaced")->rect()->anchoredPosition, (Vec2{0, 0}));
    // a copy of the built tree (as windows are made from their loaded layout) keeps them too
    Node* copy = h.engine().Instantiate(*row);
    EXPECT_EQ(copy->Find("Left")->rect()->anchoredPosition, (Vec2{130, -126}));
    EXPECT_EQ(copy->Find("Centre")->rect()->anchoredPosition, (Vec2{0, -240}));
}

TEST_F(PrefabTest, BadPartsAreLoggedAndSkippedWithoutACrash) {
    // One fault of each kind in a single tree: an unknown component, a value of the wrong type, a
    // prefab that isn't there, a prefab that contains itself, and a child that is not an object.
    dir.Write("P/Broken.json", R"({"name": "Root", "components": [
        {"type": "NoSuchScript"}, {"type": "SpriteRenderer", "sortingOrder": "high"}],
        "children": [{"prefab": "P/Missing"}, {"prefab": "P/Loop"}, 7]})");
    dir.Write("P/Loop.json", R"({"name": "Loop", "children": [{"prefab": "P/Loop"}]})");
    dir.Write("P/NotJson.json", "{ nope");
    test::Harness h({.assets = dir.path()});
    // Must be in place before Instantiate, since the checks below read the lines logged during the
    // build.
    log::Capture capture;
    Node* root = h.engine().Instantiate("P/Broken");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->components().size(), 1u) << "the unknown script is skipped, the sprite kept";
    // The text "high" can't be read as a number, so the field keeps its default while the
    // component itself stays.
    EXPECT_EQ(root->GetComponent<SpriteRenderer>()->sortingOrder, 0);
    EXPECT_TRUE(capture.Contains("NoSuchScript"));
    EXPECT_TRUE(capture.Contains("sortingOrder"));
    EXPECT_TRUE(capture.Contains("P/Missing"));
    // P/Loop would nest itself without end; the depth check stops it, and the root around it is
    // still built.
    EXPECT_TRUE(capture.Contains("nested too deep"));
    // When the requested file itself can't be parsed or found there is no tree to keep, so the
    // result is null instead of a partial tree.
    EXPECT_EQ(h.engine().Instantiate("P/NotJson"), nullptr);
    EXPECT_EQ(h.engine().Instantiate("P/Nothing"), nullptr);
    // Asked for a second time on purpose: the result is null again, but the count below must stay
    // at one error line.
    EXPECT_EQ(h.engine().Instantiate("P/Nothing"), nullptr);
    size_t nothingLines = 0;
    for (auto& l : capture.Errors())
        if (l.find("P/Nothing") != std::string::npos) ++nothingLines;
    EXPECT_EQ(nothingLines, 1u) << "a missing asset is reported once";
}

// `nodes` nodes, each the only child of the one before; the innermost may be a nested prefab.
std::string Chain(int nodes, const std::string& innermost = "{\"name\": \"Leaf\"}") {
    // Opens nodes - 1 wrappers, puts the innermost text in the middle and closes them again.
    // Chain(3) gives {"children": [{"children": [{"name": "Leaf"}]}]}, and Chain(1) is the
    // innermost text alone.
    std::string text;
    for (int i = 1; i < nodes; ++i) text += "{\"children\": [";
    text += innermost;
    for (int i = 1; i < nodes; ++i) text += "]}";
    return text;
}

TEST_F(PrefabTest, ATreeDeeperThan64NodesIsRefusedWholeWithOneError) {
    dir.Write("P/Inner40.json", Chain(40));
    struct Case {
        const char* name;
        std::string text;
        bool built;
        const char* errorIn = nullptr;  // the file the error names, when not the case's own
    };
    // The limit is tested on both sides, 64 and 65, within one file and across two, because depth
    // counts through nested prefabs: 25 + 40 makes 65. That error names P/Inner40, the file in
    // which the limit is passed. The 100 000 case would exhaust the stack of a reader that
    // recursed without a limit.
    const Case cases[] = {
        {"64 nodes", Chain(64), true},
        {"65 nodes", Chain(65), false},
        {"100 000 nodes", Chain(100000), false},
        // the node naming a prefab is that prefab's root: 24 + 40 nodes
        {"24 nodes above a prefab of 40", Chain(25, R"({"prefab": "P/Inner40"})"), true},
        {"25 nodes above a prefab of 40", Chain(26, R"({"prefab": "P/Inner40"})"), false, "P/Inner40"},
    };
    int file = 0;
    for (const Case& c : cases) {
        const std::string path = "P/Deep" + std::to_string(file++);
        dir.Write(path + ".json", c.text);
        // A new harness and capture for each case, so the error counts start from zero.
        test::Harness h({.assets = dir.path()});
        log::Capture capture;
        Node* root = h.engine().Instantiate(path);
        if (c.built) {
            ASSERT_NE(root, nullptr) << c.name;
            // Walks down the first children, counting the root as 1. Reaching 64 with "Leaf" at
            // the end shows that the chain was built whole and not cut off at the limit.
            const Node* n = root;
            int depth = 1;
            while (!n->children().empty()) n = n->children().front().get(), ++depth;
            EXPECT_EQ(depth, 64) << c.name;
            EXPECT_EQ(n->name, "Leaf") << c.name;
            EXPECT_TRUE(capture.Errors().empty()) << c.name;
        } else {
            EXPECT_EQ(root, nullptr) << c.name;
            ASSERT_EQ(capture.Errors().size(), 1u) << c.name;
            // The error is expected to name the case's own file unless the case says that a nested
            // file is at fault.
            const std::string source = c.errorIn ? c.errorIn : path;
            EXPECT_NE(capture.Errors()[0].find(source + ": nodes nested deeper than 64"), std::string::npos)
                << capture.Errors()[0];
        }
    }
}

// Refused are the empty path, a leading slash, "." and ".." segments, empty segments from a
// doubled or trailing slash, and backslashes. Spaces and digits within a name are fine.
TEST(AssetPaths, OnlyPlainRelativePathsAreAccepted) {
    struct Case {
        const char* path;
        bool ok;
    } cases[] = {
        {"Data/12", true},      {"UIPrefabs/UI Root", true}, {"Config", true},        {"", false},
        {"/etc/passwd", false}, {"../secret", false},        {"Data/../../x", false}, {"Data//1", false},
        {"Data/./1", false},    {"Data\\1", false},          {"Data/", false},
    };
    for (auto& c : cases) EXPECT_EQ(AssetStore::IsValidPath(c.path), c.ok) << c.path;
}

TEST(AssetStore, ReadsTextBytesAndPictureSizes) {
    test::TempDir dir;
    dir.Write("Data/1.json", R"({"levelID": "1"})");
    // The explicit length is needed because the data starts with a zero byte, at which a plain C
    // string would end. Bytes must return all three.
    dir.Write("Config", std::string("\x00\x01\x02", 3));
    dir.Write(
        "Sprites/a.svg",
        R"(<?xml version="1.0"?><svg xmlns="http://www.w3.org/2000/svg" width="120" height="80"></svg>)");
    // No width or height here, so the size comes from the viewBox, whose numbers may be separated
    // by spaces or commas.
    dir.Write("Sprites/b.svg", R"(<svg viewBox="0 0 64,32" xmlns="http://www.w3.org/2000/svg"/>)");
    // Percentages depend on the surrounding page, and there is no viewBox to fall back on.
    dir.Write("Sprites/c.svg", R"(<svg width="100%" height="100%"/>)");
    const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13,
                                 'I',  'H', 'D', 'R', 0,    0,    1,    0,    0, 0, 0, 50};
    dir.Write("Sprites/d.png", std::string(reinterpret_cast<const char*>(png), sizeof png));
    AssetStore store(dir.path());
    EXPECT_EQ(store.Text("Data/1").value(), R"({"levelID": "1"})");
    EXPECT_EQ(store.Bytes("Config").value().size(), 3u);
    const SpriteAsset* a = store.Sprite("Sprites/a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->width, 120);
    EXPECT_EQ(a->height, 80);
    EXPECT_TRUE(a->isSvg);
    EXPECT_EQ(store.Sprite("Sprites/b")->width, 64);
    // The file holds no image data, so the size can come only from its header.
    EXPECT_EQ(store.Sprite("Sprites/d")->width, 256);
    EXPECT_EQ(store.Sprite("Sprites/d")->height, 50);
    // Started after the good reads, so the count of two covers just the unsized picture and the
    // refused path.
    log::Capture capture;
    EXPECT_EQ(store.Sprite("Sprites/c"), nullptr) << "no natural size: unreadable";
    EXPECT_EQ(store.Text("../outside"), std::nullopt);
    EXPECT_EQ(capture.Errors().size(), 2u);
}

}  // namespace
}  // namespace qd
