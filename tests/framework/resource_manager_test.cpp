// The resource cache: one asset per path while it lives, extensions ignored, bad paths refused,
// asynchronous loads that share one read.
#include "framework/resources/resource_manager.h"

#include <gtest/gtest.h>

#include "engine/log.h"
#include "framework/game_fixture.h"

namespace qd {
namespace {

using qd::testing::HeadlessGame;
using qd::testing::TempAssets;

// Fills a temporary asset folder with a prefab, a broken file, a picture and a sound, then starts
// a headless game on it and loads through the ResourceManager singleton. Load gives a plain
// pointer, LoadShared a shared one, and LoadAsync a task that the scheduler runs and that reports
// through a callback. Comparing pointers is how the tests tell a cached asset from a fresh read.
// The files have to be written before the game is built, hence the optional member.
struct ResourceTest : ::testing::Test {
    ResourceTest() {
        assets.Write("UIPrefabs/Panel/Panel.json", R"({"name": "Root", "children": [{"name": "BG"}]})");
        // The array is never closed, so the file exists but does not parse, a different failure
        // from a missing one.
        assets.Write("Broken.json", "[1, 2");
        assets.Write("Sprites/Dot.svg",
                     R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="20"/>)");
        assets.CopyShipped("Sounds/SetBlock.ogg", "Sounds/SetBlock.ogg");
        game.emplace(assets.dir());
    }
    ResourceManager& rm() { return ResourceManager::Instance(); }
    // Members are destroyed in reverse order, so the game ends before its folder is removed.
    TempAssets assets;
    std::optional<HeadlessGame> game;
};

TEST_F(ResourceTest, ALoadedAssetIsHandedOutAgainAndNamedAfterItsFile) {
    Node* panel = rm().Load<Node>("UIPrefabs/Panel/Panel");
    ASSERT_NE(panel, nullptr);
    // The file name replaces the root's own name, "Root".
    EXPECT_EQ(panel->name, "Panel");
    EXPECT_NE(panel->Find("BG"), nullptr);
    EXPECT_EQ(panel->scene(), nullptr) << "a template is not in the scene";
    EXPECT_EQ(rm().Load<Node>("UIPrefabs/Panel/Panel"), panel);
    Node* copy = game->engine().Instantiate(*panel);
    EXPECT_EQ(copy->name, "Panel(Clone)");

    AudioClip* clip = rm().Load<AudioClip>("Sounds/SetBlock");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->name, "SetBlock");
    EXPECT_GT(clip->handle, 0);
    EXPECT_EQ(rm().Load<AudioClip>("Sounds/SetBlock"), clip);

    SpriteAsset* dot = rm().Load<SpriteAsset>("Sprites/Dot");
    ASSERT_NE(dot, nullptr);
    // The engine's asset store and the manager hand out the same sprite object, not one copy each.
    EXPECT_EQ(dot, game->engine().assets.Sprite("Sprites/Dot"));
    EXPECT_FLOAT_EQ(dot->height, 20);
}

TEST_F(ResourceTest, AFileExtensionInThePathIsIgnored) {
    AudioClip* clip = rm().Load<AudioClip>("Sounds/SetBlock.ogg");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->file.filename(), "SetBlock.ogg");
    EXPECT_EQ(rm().Load<AudioClip>("Sounds/SetBlock.ogg"), clip);
    // The given extension need not be the real one: this finds Panel.json.
    EXPECT_NE(rm().Load<Node>("UIPrefabs/Panel/Panel.prefab"), nullptr);
}

TEST_F(ResourceTest, BadPathsGiveNoneWithOneErrorLineEach) {
    log::Capture capture;
    EXPECT_EQ(rm().Load<Node>(""), nullptr);
    EXPECT_TRUE(capture.Errors().empty()) << "an empty path is not an error";
    // The second round asks for the same four bad paths again. Four errors in all, not eight, show
    // that a failure is logged once for a path.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(rm().Load<Node>("UIPrefabs/Missing"), nullptr);
        EXPECT_EQ(rm().Load<Node>("Broken"), nullptr);
        EXPECT_EQ(rm().Load<AudioClip>("../Sounds/SetBlock"), nullptr);
        EXPECT_EQ(rm().Load<SpriteAsset>("Sounds/SetBlock"), nullptr) << "a sound is no picture";
    }
    const auto errors = capture.Errors();
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_NE(errors[0].find("UIPrefabs/Missing"), std::string::npos);
    EXPECT_NE(errors[1].find("Broken"), std::string::npos);
}

TEST_F(ResourceTest, ADestroyedTemplateIsLoadedAfresh) {
    Node* first = rm().Load<Node>("UIPrefabs/Panel/Panel");
    // Holds the destroyed template in memory. Its address can then not be reused, which keeps the
    // pointer comparison below meaningful, and the manager must notice the destroyed state of an
    // object that is still alive.
    auto keep = rm().LoadShared<Node>("UIPrefabs/Panel/Panel");
    first->Destroy();
    Node* second = rm().Load<Node>("UIPrefabs/Panel/Panel");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_FALSE(second->IsDestroyed());
}

TEST_F(ResourceTest, LoadAllReadsEveryMatchingFileBelowTheFolder) {
    assets.CopyShipped("Sounds/GameOver.ogg", "Sounds/more/GameOver.ogg");
    assets.Write("Sounds/readme.txt", "not a sound");
    std::vector<std::string> names;
    for (auto& clip : rm().LoadAll<AudioClip>("Sounds/")) names.push_back(clip->name);
    // The order counts too: the file directly in the folder comes before the one in its subfolder.
    // The text file is skipped.
    EXPECT_EQ(names, (std::vector<std::string>{"SetBlock", "GameOver"}));
    EXPECT_TRUE(rm().LoadAll<AudioClip>("../").empty());
    EXPECT_TRUE(rm().LoadAll<AudioClip>("NoFolder").empty());
}

TEST_F(ResourceTest, AsyncLoadsOfOnePathShareOneReadAFrameLater) {
    std::vector<Node*> got;
    auto keep = [&](Node* n) { got.push_back(n); };
    Scheduler& s = game->engine().scheduler;
    s.Start(ResourceManager::LoadAsync<Node>("UIPrefabs/Panel/Panel", keep));
    s.Start(ResourceManager::LoadAsync<Node>("UIPrefabs/Panel/Panel", keep));
    // A failed load still calls back, with null, so a waiting caller is not left hanging.
    s.Start(ResourceManager::LoadAsync<Node>("UIPrefabs/Missing", keep));
    EXPECT_TRUE(got.empty()) << "nothing arrives in the frame of the request";
    game->Frames(2);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_NE(got[0], nullptr);
    // Both requests end with the same template, in the two first places.
    EXPECT_EQ(got[0], got[1]);
    EXPECT_EQ(std::count(got.begin(), got.end(), nullptr), 1);
    EXPECT_EQ(s.RunningTasks(), 0u);
}

TEST(ResourcePaths, WithoutExtension) {
    // Just the part after the last dot of the file name goes, so "x.tar.gz" keeps ".tar". A dot in
    // a folder name or at the start of a file name does not begin an extension.
    const std::pair<const char*, const char*> cases[] = {
        {"Sounds/SetBlock.ogg", "Sounds/SetBlock"},
        {"Data/7", "Data/7"},
        {"a.b/c", "a.b/c"},
        {"UIPrefabs/UI Root", "UIPrefabs/UI Root"},
        {"x.tar.gz", "x.tar"},
        {"dir/.hidden", "dir/.hidden"},
        {"Config", "Config"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(ResourceManager::WithoutExtension(in), out) << in;
}

}  // namespace
}  // namespace qd
