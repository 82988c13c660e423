// The draw list's order across the world and the interface: world sprites of the default layer
// under every canvas, those of the effects layer over every canvas, each layer by sortingOrder.
#include <gtest/gtest.h>

#include "engine/components.h"
#include "support/harness.h"

namespace qd {
namespace {

constexpr const char* kDot =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10"/></svg>)";

class DrawLayersTest : public ::testing::Test {
protected:
    DrawLayersTest() {
        dir.Write("Sprites/dot.svg", kDot);
        // The order of -5 is lower than that of the other sprites here, so only the layer can lift
        // this one above the interface.
        dir.Write("GamePrefabs/Flyer.json", R"({"name": "Flyer", "components": [
            {"type": "SpriteRenderer", "sprite": "Sprites/dot", "sortingLayer": "Effects", "sortingOrder": -5}]})");
        // Built only now because the options need the folder's path, and by this point the sprite
        // and the prefab are already written there.
        h = std::make_unique<test::Harness>(ContextOptions{.assets = dir.path()});
        h->AddMainCamera();
        h->AddInterfaceCamera();
        canvas = h->AddRootCanvas();
    }
    Node* Sprite(const char* name, int order, SortingLayer layer = SortingLayer::Default) {
        Node* n = h->scene().CreateNode(name);
        auto* s = n->AddComponent<SpriteRenderer>();
        s->sprite.Set("Sprites/dot");
        s->sortingOrder = order;
        s->sortingLayer = layer;
        return n;
    }
    // Names of the drawn nodes, in drawing order.
    std::vector<std::string> Drawn() {
        std::vector<DrawItem> list;
        h->scene().CollectDrawList(list);
        std::vector<std::string> names;
        for (const DrawItem& d : list) names.push_back(d.node->name);
        return names;
    }
    // Declared before h and so destroyed after it: the asset folder outlasts the engine that reads
    // from it.
    test::TempDir dir;
    std::unique_ptr<test::Harness> h;
    Node* canvas = nullptr;
};

TEST_F(DrawLayersTest, EffectsLayerSpritesDrawOverTheInterfaceAndDefaultOnesUnder) {
    h->AddRect(canvas, "Plate", {400, 400})->AddComponent<Image>();
    Sprite("Coin", 20, SortingLayer::Effects);
    Sprite("Board", 0);
    Sprite("Spark", 1, SortingLayer::Effects);
    Sprite("Piece", 50);
    // The layer outranks the order: Piece at 50 stays under Plate, while Spark at 1 is above it.
    // Coin was created before Spark but has order 20, so it comes last.
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"Board", "Piece", "Plate", "Spark", "Coin"}));
}

TEST_F(DrawLayersTest, APrefabNamesItsLayerAndATreeMovesToALayerWhole) {
    h->AddRect(canvas, "Plate", {400, 400})->AddComponent<Image>();
    Node* flyer = h->engine().Instantiate("GamePrefabs/Flyer");
    ASSERT_NE(flyer, nullptr);
    Node* item = Sprite("Item", 30);
    Node* ice = Sprite("Ice", 31);
    ice->SetParent(item);
    // Hidden before its parent changes layer, to show that the change reaches inactive children
    // too. If it skipped Ice, Ice would come back under Plate while Item is above it.
    ice->SetActive(false);
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"Item", "Plate", "Flyer(Clone)"}));

    SetSortingLayer(*item, SortingLayer::Effects);
    ice->SetActive(true);
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"Plate", "Flyer(Clone)", "Item", "Ice"}));
    SetSortingLayer(*item, SortingLayer::Default);
    // Moving back changes the layer only: Item and Ice keep orders 30 and 31, and Flyer, outside
    // the tree, stays over Plate.
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"Item", "Ice", "Plate", "Flyer(Clone)"}));
}

}  // namespace
}  // namespace qd
