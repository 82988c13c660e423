#include "game/bot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>

#include "context/game_flow.h"
#include "data/excel_config.h"
#include "data/player_data_mgr.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "framework/ui/ui_manager.h"
#include "game/game_loop.h"
#include "game/game_manager.h"
#include "gameplay/board.h"
#include "gameplay/board_snapshot.h"
#include "gameplay/bot_planner.h"
#include "gameplay/level_mgr.h"
#include "gameplay/pointer_driver.h"
#include "gameplay/tutorial_mgr.h"
#include "screens/panel_game_start/panel_game_start.h"
#include "screens/panel_pop_up/panel_game_over_pop_up.h"
#include "screens/panel_pop_up/tip_mgr.h"
#include "services/analytics_log.h"

namespace qd {

namespace {

// A level that neither ends nor runs out of coins for revivals stops here, as a failure.
constexpr int kMaxPlacements = 5000;
// Held frames of a drag: a quick finger, which the board takes like a slow one.
constexpr int kDragFrames = 1;
// The longest any wait of the rules takes, in frames (10 s of game time).
constexpr int kMaxWaitFrames = 600;
constexpr uint64_t kCasualStream = 0xc2b2ae3d27d4eb4fULL;

LevelGoal GoalOfLevel() {
    LevelGoal goal;
    for (auto& [type, count] : LevelMgr::Instance().CurrentFixedTarget()) goal.Set(type, count);
    return goal;
}

// Coins the board paid, as the level's finish reports them (a revival starts a new tally).
int CoinsEarnedSoFar() {
    int coins = 0;
    for (const SentEvent& e : AnalyticsLog::Instance().events()) {
        if (e.name != "s_stage_finish") continue;
        for (auto& [key, value] : e.params)
            if (key == "s_get_gold")
                if (const int* v = std::get_if<int>(&value)) coins += *v;
    }
    return coins;
}

// The piece still lies in the tray (a drop the board sent back); a piece whose node is gone
// was put down and cleared.
bool StillInTray(const Board& board, const CompRef<Shape>& piece) {
    const Shape* shape = piece.get();
    const std::vector<Shape*> free = board.FreeShapes();
    return shape && std::find(free.begin(), free.end(), shape) != free.end();
}

}  // namespace

std::string BotRun::Json() const {
    nlohmann::ordered_json j;
    j["level"] = level;
    j["seed"] = seed;
    j["policy"] = BotPolicyName(policy);
    j["revive"] = revive == RevivePolicy::Coins ? "coins" : "never";
    j["result"] = win ? "win" : "fail";
    j["placements"] = placements;
    j["rounds"] = rounds;
    j["coinsEarned"] = coinsEarned;
    j["coinsSpent"] = coinsSpent;
    j["revivals"] = revivals;
    j["gameSeconds"] = std::round(gameSeconds * 1000) / 1000;
    j["rejectedDrops"] = rejectedDrops;
    return j.dump();
}

Bot::Bot(GameLoop& loop) : loop_(loop), startRecord_(PlayerDataMgr::Instance().UserData()) {
    // Every run starts from the same record, and none is kept.
    PlayerDataMgr::Instance().SetKeepOnDisk(false);
    if (const Board* board = Board::instance()) {
        debugTrays_ = board->DebugTrays();
        debugShapeIDs_ = board->DebugShapeIDs();
    }
}

void Bot::Step() { loop_.Frame(); }

void Bot::WaitUntilSettled() {
    for (int i = 0; i < kMaxWaitFrames; ++i) {
        const Board* board = Board::instance();
        const bool busy =
            board && !board->GameFinished() &&
            (board->PlacementRunning() || UIManager::Instance().IsWindowShown<Panel_GameStart>());
        if (!busy) return;
        Step();
    }
}

void Bot::WaitForFinishPopUp() {
    for (int i = 0; i < kMaxWaitFrames && !UIManager::Instance().IsWindowShown<Panel_GameOverPopUp>(); ++i)
        Step();
}

// The out-of-moves pop-up's "ContinueBtnCoin", tapped as a player taps it once the item has slid
// in; a player short of the price gives up instead (the tap would open the coin window).
bool Bot::Revive(BotRun& run) {
    const Table* tables = ExcelConfig::Instance().Config();
    UIManager& ui = UIManager::Instance();
    auto* popUp = ui.GetWindow<Panel_GameOverPopUp>();
    if (!tables || !popUp || !ui.IsWindowShown<Panel_GameOverPopUp>() ||
        popUp->currentTipType != CommonTipType::OutOfMoveTip)
        return false;
    const Player& record = PlayerDataMgr::Instance().UserData();
    const int coinsBefore = record.coin;
    if (coinsBefore < tables->GetGoldData().Price_Revival) return false;
    auto* item = dynamic_cast<Component*>(popUp->Current());
    if (!item) return false;
    Tweens& tweens = Engine::Current().tweens;
    for (int i = 0; i < kMaxWaitFrames && tweens.IsTweening(item->node()); ++i) Step();
    Node* button = item->node()->Find("Plate/ContinueBtnCoin");
    const Camera* cam = Engine::Current().scene.InterfaceCamera();
    if (!button || !button->rect() || !button->ActiveInHierarchy() || !cam) {
        log::Error("bot: the out-of-moves pop-up has no coin button to tap");
        return false;
    }
    PointerDriver([this] {
        Step();
    }).Tap(cam->WorldToScreen(button->TransformPoint(Vec3(button->rect()->LocalRect().Center(), 0))));
    const Board* board = Board::instance();
    if (!board || board->GameFinished()) return false;
    run.coinsSpent += coinsBefore - record.coin;
    ++run.revivals;
    return true;
}

BotRun Bot::Play(int level, uint64_t seed, BotPolicy policy, RevivePolicy revive) {
    BotRun run;
    run.level = level;
    run.seed = seed;
    run.policy = policy;
    run.revive = revive;
    Engine& engine = Engine::Current();
    IGameFlow* flow = GameFlow();
    if (!flow || !Board::instance()) {
        log::Error("bot: the game has no board to play on");
        return run;
    }
    // The same start for every run: the record as the bot found it, no pop-up left open, a
    // fresh analytics log for the coin tally, and the run's own random draws.
    // The bot measures the levels themselves: a guide (its fixed tray, one draggable slot) counts
    // as finished.
    Player fresh = startRecord_;
    for (const auto& [guided, guide] : TutorialMgr::Instance().m_guideData)
        fresh.m_tutorialRecord[std::to_string(guided)] = true;
    PlayerDataMgr::Instance().Replace(fresh);
    Board::instance()->SetDebugTrays(debugTrays_, debugShapeIDs_);
    if (UIManager::Instance().IsWindowShown<Panel_GameOverPopUp>()) GameOverTipMgr::Hide();
    AnalyticsLog::Instance().Clear();
    engine.random.Seed(seed);
    const double start = engine.clock.time();
    flow->StartLevel(level);
    WaitUntilSettled();

    Board& board = *Board::instance();
    PointerDriver driver([this] { Step(); });
    const BotPlanner planner;
    // The casual player's draws come from a stream of their own: the same seed would repeat the
    // game's draws one for one.
    CasualPlanner casual(seed ^ kCasualStream);
    std::vector<PlannedMove> pending;
    BoardModel expected(board.Rows(), board.Cols(), false);
    while (run.placements < kMaxPlacements && !loop_.quitRequested()) {
        if (board.GameFinished()) {
            const bool won = LevelMgr::Instance().CheckTargetFinished();
            run.gameSeconds = engine.clock.time() - start;
            WaitForFinishPopUp();
            if (won) {
                run.win = true;
                break;
            }
            if (revive == RevivePolicy::Coins && Revive(run)) {
                pending.clear();
                WaitUntilSettled();
                continue;
            }
            break;
        }
        // A tray's plan is followed while the board turns out as the model foretold; a new tray,
        // a bomb dropped in or a revival's tray makes a new plan. The casual player looks afresh
        // at every drop.
        BoardModel now = ModelOfBoard(board);
        if (policy == BotPolicy::Casual || pending.empty() || !(now == expected) ||
            !PointerDriver::TrayShape(pending.front().slot)) {
            std::vector<TrayPiece> tray;
            for (int slot = 0; slot < 3; ++slot)
                if (const Shape* shape = PointerDriver::TrayShape(slot))
                    tray.push_back({slot, PieceOfShape(*shape)});
            pending.clear();
            if (policy == BotPolicy::Casual) {
                if (const auto move = casual.Next(now, tray, GoalOfLevel())) pending.push_back(*move);
            } else {
                const TrayPlan plan = planner.Plan(now, tray, GoalOfLevel());
                pending.assign(plan.moves.begin(), plan.moves.end());
            }
            if (pending.empty()) {
                // The game ends a level as soon as no piece fits, so this is a model that disagrees.
                log::Error("bot: level {} has no move for its tray, yet the level goes on", level);
                break;
            }
        }
        const PlannedMove move = pending.front();
        pending.erase(pending.begin());
        const CompRef<Shape> picked(PointerDriver::TrayShape(move.slot));
        expected = now;
        expected.Place(PieceOfShape(*picked.get()), move.row, move.col);
        expected.Settle();
        driver.Place(move.slot, move.row, move.col, kDragFrames);
        if (loop_.quitRequested()) break;  // the frames stopped: the drop never landed
        if (StillInTray(board, picked)) {
            // The board sent the piece back: the bot's fault, and it would only try again.
            log::Error("bot: level {}: the drop of slot {} at {},{} was sent back", level, move.slot,
                       move.row, move.col);
            ++run.rejectedDrops;
            break;
        }
        ++run.placements;
        WaitUntilSettled();
    }
    if (!board.GameFinished() || run.gameSeconds == 0) run.gameSeconds = engine.clock.time() - start;
    run.rounds = LevelMgr::Instance().CurrentRound();
    run.coinsEarned = CoinsEarnedSoFar();
    return run;
}

int RunBot(GameLoop& loop, const BotOptions& options, std::ostream& out, std::ostream& err) {
    const int levels = LevelMgr::Instance().TotalLevelCount();
    if (options.firstLevel < 1 || options.lastLevel > levels) {
        err << "--levels: the game has levels 1 to " << levels << ", not " << options.firstLevel << "-"
            << options.lastLevel << "\n";
        return 2;
    }
    struct Tally {
        int runs = 0, wins = 0;
        long placements = 0;
    };
    std::map<int, Tally> tally;
    int status = 0;
    const std::clock_t cpuStart = std::clock();
    Bot bot(loop);
    int played = 0;
    for (int level = options.firstLevel; level <= options.lastLevel && !loop.quitRequested(); ++level)
        for (int i = 0; i < options.runs; ++i) {
            const BotRun run =
                bot.Play(level, options.seed + static_cast<uint64_t>(i), options.policy, options.revive);
            // A quit (SIGTERM, Ctrl-C) ends the bot between drops: the cut run is not reported.
            if (loop.quitRequested()) {
                err << "bot: stopped after " << played << " runs\n";
                break;
            }
            ++played;
            out << run.Json() << std::endl;  // a run at a time: a reader follows it as it plays
            Tally& t = tally[level];
            ++t.runs;
            t.wins += run.win ? 1 : 0;
            t.placements += run.placements;
            if (run.rejectedDrops > 0) status = 1;
        }
    out.flush();
    const double cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    char line[96];
    err << "level  runs  wins  win rate  mean placements\n";
    for (auto& [level, t] : tally) {
        std::snprintf(line, sizeof line, "%5d  %4d  %4d  %7.0f%%  %15.1f\n", level, t.runs, t.wins,
                      100.0 * t.wins / std::max(1, t.runs),
                      static_cast<double>(t.placements) / std::max(1, t.runs));
        err << line;
    }
    std::snprintf(line, sizeof line, "%d levels in %.2f s of processor time: %.0f levels per second\n",
                  played, cpuSeconds, played / std::max(cpuSeconds, 1e-9));
    err << line;
    return status;
}

}  // namespace qd
