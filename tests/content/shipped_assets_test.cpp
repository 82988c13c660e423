// Every shipped layout, picture, sound and text key, checked in one place: a content mistake
// fails here instead of showing up as a blank sprite or a silent button in play.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

#include "data/excel_config.h"
#include "data/localization.h"
#include "engine/assets.h"
#include "engine/log.h"
#include "engine/prefab.h"
#include "framework/resources/sound_manager.h"
#include "gameplay/board_config.h"
#include "support/harness.h"

namespace qd {
namespace {

namespace fs = std::filesystem;

// Lists the prefabs by the name the asset store takes, relative to the asset root. The result is
// sorted because directory iteration has no fixed order, and a stable order keeps failures
// comparable between runs. A missing folder throws from the iterator.
std::vector<std::string> PrefabPaths() {
    std::vector<std::string> out;
    const fs::path root = QUADRILLE_SOURCE_ASSETS;
    for (const char* folder : {"Scenes", "GamePrefabs", "UIPrefabs", "EffPrefabs"})
        for (auto& e : fs::recursive_directory_iterator(root / folder))
            if (e.path().extension() == ".json") {
                // A file UIPrefabs/Shop.json under the root, for instance, becomes
                // "UIPrefabs/Shop".
                std::string rel = fs::relative(e.path(), root).replace_extension().string();
                out.push_back(rel);
            }
    std::sort(out.begin(), out.end());
    return out;
}

// Every "sprite" or "font" member anywhere in a prefab.
void CollectReferences(const nlohmann::json& j, std::set<std::string>& sprites, std::set<std::string>& keys) {
    // Sprite names are taken from three member names and text keys from keyString. The walk goes
    // on into each member's value whatever its name, so nested nodes are found too; plain values
    // end the recursion. The sets drop repeats, so a picture used by many prefabs is looked up
    // once in the end.
    if (j.is_object()) {
        for (auto& [k, v] : j.items()) {
            if ((k == "sprite" || k == "ChessBoard" || k == "ChessBoard2") && v.is_string() &&
                !v.get<std::string>().empty())
                sprites.insert(v.get<std::string>());
            if (k == "keyString" && v.is_string()) keys.insert(v.get<std::string>());
            CollectReferences(v, sprites, keys);
        }
    } else if (j.is_array()) {
        for (auto& v : j) CollectReferences(v, sprites, keys);
    }
}

TEST(ShippedAssets, EveryPrefabBuildsWithoutAnErrorAndEveryPictureItNamesExists) {
    test::Harness h;
    AssetStore& assets = h.engine().assets;
    std::set<std::string> sprites, keys;
    const auto paths = PrefabPaths();
    ASSERT_FALSE(paths.empty());
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        // The capture lives for one pass of the loop, so the errors compared below belong to this
        // prefab alone.
        log::Capture capture(spdlog::level::err);
        auto doc = assets.Prefab(path);
        ASSERT_TRUE(doc);
        auto tree = BuildPrefab(*doc, assets, path);
        EXPECT_TRUE(tree);
        EXPECT_EQ(capture.Errors(), std::vector<std::string>{});
        CollectReferences(*doc, sprites, keys);
    }
    // The board and item configs name pictures under the same member names, so the same walk adds
    // them to the set.
    for (const char* config : {"Configs/BoardConfig88", "Configs/BoardConfig99", "Configs/BoardConfig1010",
                               "Configs/ItemConfig"}) {
        auto text = assets.Text(config);
        ASSERT_TRUE(text) << config;
        CollectReferences(nlohmann::json::parse(*text), sprites, keys);
    }
    for (const auto& s : sprites) EXPECT_NE(assets.Sprite(s), nullptr) << s;
    // Every text key a layout names exists in every language.
    ExcelConfig::Instance().LoadResource();
    auto& languages = LocalizationMgr::Instance().m_AllLanguage;
    ASSERT_EQ(languages.size(), 4u);
    for (const auto& key : keys)
        for (auto& [language, texts] : languages) EXPECT_TRUE(texts.count(key)) << key << " in " << language;
}

TEST(ShippedAssets, BothSkinsHaveAPictureForEveryItemAndEverySoundHasAClip) {
    test::Harness h;
    log::Capture capture(spdlog::level::err);
    ItemConfig items = ItemConfig::Load("Configs/ItemConfig");
    EXPECT_EQ(capture.Errors(), std::vector<std::string>{});
    // Both skins must supply one picture fewer than kItemTypeCount, so a new item type without a
    // picture in both lists fails here.
    EXPECT_EQ(items.m_ItemSprite.size(), static_cast<size_t>(kItemTypeCount - 1));
    EXPECT_EQ(items.m_ItemSprite2.size(), static_cast<size_t>(kItemTypeCount - 1));
    EXPECT_NE(items.GetHammer(), nullptr);
    // The clip names are written out by hand: a sound added to the game is covered only once its
    // name is added here.
    for (const char* name :
         {"ButtonTap", "SetBlock", "ReturnBlock", "RemoveBlocks_line", "RemoveBlocks_squre", "GameOver",
          "NoMoreMoves", "Streak_0", "Streak_1", "Streak_2", "Streak_3", "background_map"})
        EXPECT_TRUE(h.engine().assets.Resolve(std::string("Sounds/") + name, {".ogg"})) << name;
}

}  // namespace
}  // namespace qd
