// A started game on test content, with developer trays and a recorder of the board's events and
// sounds; the helpers the placement tests share.
#pragma once

#include <string>
#include <vector>

#include "context/game_response.h"
#include "engine/log.h"
#include "gameplay/gameplay_fixture.h"
#include "gameplay/level_mgr.h"
#include "support/files.h"

namespace qd::test {

// Every log line while alive, debug lines included (the game keeps only errors at run time).
class Logs {
public:
    size_t Count(std::string_view needle) const {
        size_t n = 0;
        for (auto& line : capture_.Lines())
            if (line.find(needle) != std::string::npos) ++n;
        return n;
    }

private:
    DebugLogLevel debug_;
    log::Capture capture_;
};

class Game {
public:
    // Starts the game on `content` with developer trays `shapes` and plays level `level`.
    Game(Content& content, std::vector<int> shapes, int level = 1, uint64_t seed = 1)
        : game_(content.Options(seed)) {
        if (!game_.start()->Finished()) throw std::runtime_error("start-up did not finish");
        GameResponse& ev = GameResponse::Instance();
        ev.OnMoveCoinToTargetPos.Add(
            [this](int coins, Vec3) { events.push_back("coins " + std::to_string(coins)); });
        ev.OnMoveItemToTargetPos.Add(
            [this](ItemType t, const Node&) { events.push_back("item " + std::string(ItemTypeName(t))); });
        ev.OnRefreshItem.Add([this] { events.push_back("refresh"); });
        if (!shapes.empty()) {
            board().SetDebugTrays(true, std::move(shapes));
        }
        game_.StartLevel(level);
        MarkSounds();
    }
    GameHarness& h() { return game_; }
    Board& board() { return game_.board(); }
    void Place(int slot, int row, int col) { game_.Place(slot, row, col); }
    // Drops the piece of the first filled tray slot with its bottom-left cell on (row, col).
    void Drop(int row, int col) {
        for (int slot = 0; slot < 3; ++slot)
            if (game_.TrayShape(slot)) return Place(slot, row, col);
        throw std::runtime_error("the tray is empty");
    }
    // The sounds requested since the last mark (music left out).
    std::vector<std::string> Sounds() {
        game_.Step();
        auto all = game_.h().platform().sound.PlayedClips();
        std::vector<std::string> out(all.begin() + static_cast<long>(soundMark_), all.end());
        std::erase(out, "background_map");
        return out;
    }
    void MarkSounds() {
        game_.Step();
        soundMark_ = game_.h().platform().sound.PlayedClips().size();
        events.clear();
    }
    int Coins() const { return GameManager::Instance().level.coinsEarned; }
    int Target(ItemType t) { return LevelMgr::Instance().CurrentFixedTarget()[t]; }
    float Alpha(int slot) {
        Shape* s = game_.TrayShape(slot);
        return s ? s->m_blocks.front()->behav()->sp->color.a : -1;
    }
    Vec3 CellWorld(int row, int col) { return board().Cell(row, col)->sceneNode()->position(); }

    std::vector<std::string> events;

private:
    GameHarness game_;
    size_t soundMark_ = 0;
};

}  // namespace qd::test
