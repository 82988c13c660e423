// The whole game, headless, on the shipped assets and a data folder of the target's: the real
// start-up and frame loop, as a fresh game for every input so a finding replays alone. After
// `frameBudget` frames the platform asks to quit at every frame, which makes each one cheap:
// whatever an input asks for, its run ends.
#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <set>

#include "context/context.h"
#include "data/json_fields.h"
#include "data/player.h"
#include "data/player_data_mgr.h"
#include "engine/kv_store.h"
#include "fuzz_support.h"
#include "game/game_loop.h"
#include "game/game_manager.h"
#include "game/game_start.h"
#include "gameplay/block.h"
#include "gameplay/board.h"
#include "gameplay/shape.h"
#include "platform/headless/headless_platform.h"

namespace qd::fuzz {

class BudgetPlatform : public HeadlessPlatform {
public:
    explicit BudgetPlatform(uint64_t frameBudget) : budget_(frameBudget) {}
    void PumpEvents(Input& input, AppEvents& app) override {
        HeadlessPlatform::PumpEvents(input, app);
        if (++frames_ > budget_) app.quit = true;
    }
    bool Spent() const { return frames_ > budget_; }

private:
    uint64_t budget_;
    uint64_t frames_ = 0;
};

class Game {
public:
    Game(const std::filesystem::path& dataDir, uint64_t frameBudget, uint64_t seed = 1)
        : platform_(frameBudget) {
        ContextOptions options;
        options.dataDir = dataDir;
        options.seed = seed;
        context_ = std::make_unique<GameContext>(options);
        loop_ = std::make_unique<GameLoop>(*context_, platform_);
        Node* scene = context_->engine().Instantiate("Scenes/Main");
        FUZZ_CHECK(scene, "the first scene is missing");
        start_ = scene->Find("GameStart")->GetComponent<GameStart>();
        for (int i = 0; i < 600 && !start_->Finished() && !start_->Failed(); ++i) loop_->Frame();
        FUZZ_CHECK(start_->Finished(), "the start-up did not finish: %s", start_->FailedStep().c_str());
    }
    ~Game() {
        loop_.reset();
        context_.reset();
    }
    GameLoop& loop() { return *loop_; }
    BudgetPlatform& platform() { return platform_; }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) loop_->Frame();
    }

private:
    BudgetPlatform platform_;
    std::unique_ptr<GameContext> context_;
    std::unique_ptr<GameLoop> loop_;
    GameStart* start_ = nullptr;
};

// What a player sees agrees with the rules between the moves of a running level: every board cell shows the
// block the board's model holds, and the tray holds one piece a slot, as many as the board counts.
inline void CheckPlay() {
    const Board* board = Board::instance();
    const GameManager* game = GameManager::InstanceNotAutoCreate();
    if (!board || !game || !game->level.Running() || board->GameFinished() || board->PlacementRunning())
        return;
    const BoardModel& model = board->Cells();
    for (int r = 0; r < board->Rows(); ++r)
        for (int c = 0; c < board->Cols(); ++c) {
            const BlockPtr& cell = board->Cell(r, c);
            const ItemType shown = cell->targetBlock ? cell->targetBlock->GetItemType() : ItemType::Empty;
            FUZZ_CHECK(shown == model.Type(r, c), "cell %d,%d shows %d, the rules hold %d", r, c,
                       static_cast<int>(shown), static_cast<int>(model.Type(r, c)));
        }
    std::set<int> slots;
    for (const Shape* s : board->FreeShapes()) {
        FUZZ_CHECK(s->posIndex >= 0 && s->posIndex <= 2);
        FUZZ_CHECK(slots.insert(s->posIndex).second, "two pieces in tray slot %d", s->posIndex);
    }
    FUZZ_CHECK(static_cast<int>(slots.size()) == board->PiecesLeft(),
               "the board counts %d pieces, the tray holds %zu", board->PiecesLeft(), slots.size());
}

// The player record the data folder's store holds now; none when there is none or it does not read.
inline std::optional<Player> StoredRecord(const std::filesystem::path& dataDir) {
    std::optional<Player> record;
    const auto doc = nlohmann::json::parse(ReadFile(dataDir / "prefs.json"), nullptr, false);
    if (!doc.is_object() || !doc.contains(PlayerDataMgr::kPlayerDataKey)) return record;
    const auto& text = doc[PlayerDataMgr::kPlayerDataKey];
    if (!text.is_string()) return record;
    Player p;
    try {
        if (json_fields::ReadRecordText(text.get<std::string>(), "stored",
                                        [&](const nlohmann::json& j) { FromJson(j, p); }))
            record = std::move(p);
    } catch (const RecordFormatError&) {
    }
    return record;
}

}  // namespace qd::fuzz
