// Small game content for the gameplay tests: a copy of the shipped assets with our own levels,
// level rows, shapes and global lists, boards drawn as text, and a started game on that copy.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "context/context.h"
#include "data/config_tables.h"
#include "game/game_manager.h"
#include "gameplay/board.h"
#include "support/game_harness.h"
#include "support/harness.h"

namespace qd::test {

// One character per ItemType, so a board reads as a picture (top row first).
//   . Empty  # Normal  i NormalIce  I NormalIce2  * Star  s StarIce  Z StarIce2  M Magnet
//   m MagnetIce  W MagnetIce2  B Boom  b BoomIce  X BoomIce2  C Color  P Purple  G Green
//   O Orange  R Red
inline constexpr std::string_view kItemChars = ".#iI*sZMmWBbXCPGOR";

inline int ItemOfChar(char ch) {
    const size_t i = kItemChars.find(ch);
    if (i == std::string_view::npos) throw std::invalid_argument(std::string("no item for '") + ch + "'");
    return static_cast<int>(i);
}

// The level file of a picture whose first text row is the board's top row.
inline nlohmann::json LevelJson(int id, const std::vector<std::string>& rowsTopFirst, int size,
                                const std::vector<std::tuple<int, int, int>>& bombSteps = {}) {
    std::vector<int> map(static_cast<size_t>(size * size), 0);
    const int rows = static_cast<int>(rowsTopFirst.size());
    for (int t = 0; t < rows; ++t) {
        const int r = rows - 1 - t;
        for (int c = 0; c < static_cast<int>(rowsTopFirst[static_cast<size_t>(t)].size()); ++c)
            map[static_cast<size_t>(r * size + c)] =
                ItemOfChar(rowsTopFirst[static_cast<size_t>(t)][static_cast<size_t>(c)]);
    }
    nlohmann::json attrs = nlohmann::json::object();
    for (auto [r, c, v] : bombSteps) attrs[std::to_string(r) + "," + std::to_string(c)] = {{"value", v}};
    return {{"levelID", std::to_string(id)},
            {"chessBoardSize", size},
            {"map", map},
            {"mapAttribute", {{"mapAttribute", attrs}}}};
}

// A copy of the shipped assets that a test rewrites before the game starts on it, and one data
// folder for the games started on it.
class Content {
public:
    Content() {
        std::filesystem::copy(QUADRILLE_SOURCE_ASSETS, dir_.path(), std::filesystem::copy_options::recursive);
        std::ifstream in(dir_.path() / "Config", std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        if (ReadConfigFile(bytes, tables) != HeaderCheck::Passed)
            throw std::runtime_error("shipped Config unreadable");
        // Only the levels (and guides) a test writes exist.
        for (auto& e : std::filesystem::directory_iterator(dir_.path() / "Data"))
            if (e.path().stem().string().size() < 5) std::filesystem::remove(e.path());
        tables.LevelData.clear();
        tables.GuideData.clear();  // the shipped guides belong to the shipped levels
    }

    // Level `id` (levels must be numbered 1, 2, ... without gaps) with its table row.
    void Level(int id, const std::vector<std::string>& rowsTopFirst, std::string success,
               std::string discolor = "", float k = 1,
               const std::vector<std::tuple<int, int, int>>& bombSteps = {}, int size = 9) {
        Write("Data/" + std::to_string(id) + ".json", LevelJson(id, rowsTopFirst, size, bombSteps).dump());
        tables.LevelData.push_back({1, id, std::move(success), std::move(discolor), k});
    }
    // Replaces shape file `id` of the library (a grid written top row first).
    void ShapeFile(int id, int cols, std::vector<int> map, float n1, float n2, float n3) {
        nlohmann::json j = {{"levelID", std::to_string(id)},
                            {"chessBoardSize", cols},
                            {"map", map},
                            {"n1", n1},
                            {"n2", n2},
                            {"n3", n3}};
        Write("ShapeData/" + std::to_string(id) + ".json", j.dump());
    }
    // Keeps only shape files 1..count.
    void KeepShapes(int count) {
        for (auto& e : std::filesystem::directory_iterator(dir_.path() / "ShapeData"))
            if (std::stoi(e.path().stem().string()) > count) std::filesystem::remove(e.path());
    }
    // Rewrites a setting of the board prefab.
    void BoardSetting(const std::string& key, const nlohmann::json& value) {
        const auto file = dir_.path() / "GamePrefabs/Grid_Grid.json";
        std::ifstream in(file);
        nlohmann::json j = nlohmann::json::parse(in);
        bool found = false;
        for (auto& comp : j["components"])
            if (comp.value("type", "") == "Board") {
                comp[key] = value;
                found = true;
            }
        if (!found) throw std::runtime_error("no Board component in the board prefab");
        Write("GamePrefabs/Grid_Grid.json", j.dump());
    }
    ContextOptions Options(uint64_t seed = 1) {
        const auto bytes = WriteConfigFile(tables);
        std::ofstream out(dir_.path() / "Config", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        ContextOptions o;
        o.assets = dir_.path();
        o.dataDir = data_.path();
        o.seed = seed;
        return o;
    }

    Table tables;

private:
    void Write(const std::string& rel, const std::string& text) { dir_.Write(rel, text); }
    TempDir dir_;
    TempDir data_;  // the player's data folder, shared by every game started on this content
};

// The board as a picture, top row first, in the characters of kItemChars.
inline std::vector<std::string> Picture(const Board& board) {
    std::vector<std::string> out;
    for (int r = board.Rows() - 1; r >= 0; --r) {
        std::string line;
        for (int c = 0; c < board.Cols(); ++c) {
            const BlockPtr& cell = board.Cell(r, c);
            line += cell->targetBlock ? kItemChars[static_cast<size_t>(cell->targetBlock->GetItemType())]
                                      : (cell->isFill ? '?' : '.');
        }
        out.push_back(line);
    }
    return out;
}

}  // namespace qd::test
