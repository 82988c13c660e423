// Clearing: the kill set of full rows, full columns, magnet-linked lines and (9x9 only) full 3x3
// squares; removing or peeling blocks; coins; the hammer and bomb blasts.
#include <algorithm>

#include "context/game_flow.h"
#include "context/game_response.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "framework/resources/sound_manager.h"
#include "gameplay/board.h"
#include "gameplay/eff_fly_mgr.h"
#include "gameplay/level_mgr.h"

namespace qd {

namespace {
// f(row, col) for each cell of the mask on a board of `cols` columns, in row-major order.
template <typename F>
void ForEachCell(CellMask cells, int rows, int cols, F&& f) {
    // The mask is held by value, so f may remove blocks without disturbing the walk. Cell (r, c)
    // is bit r * cols + c: on 9 columns, cell (2, 4) is bit 22.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (cells >> (r * cols + c) & 1u) f(r, c);
}
}  // namespace

// Rebuilds kills_ and m_killBlocks from the current cells. The list is emptied before the early
// return, so a board with nothing to clear leaves no blocks from the previous check.
void Board::PreCheckKill() {
    kills_ = KillModel().Kills();
    m_killBlocks.clear();
    if (!kills_.cells) return;
    // The cells in the order the clearing takes them: rows, then columns, then squares, each once.
    CellMask left = kills_.cells;
    // Taking a cell drops its bit from left, so a cell where a row and a column cross enters the
    // list once, at its row's turn. mapDatas must keep the same row-major order as the mask.
    auto take = [&](int r, int c) {
        const int i = r * colSize + c;
        if (!(left >> i & 1u)) return;
        left &= ~(CellMask{1} << i);
        m_killBlocks.push_back(mapDatas[static_cast<size_t>(i)]);
    };
    for (int r = 0; r < rowSize; ++r)
        if (kills_.rows >> r & 1u)
            for (int c = 0; c < colSize; ++c) take(r, c);
    for (int c = 0; c < colSize; ++c)
        if (kills_.cols >> c & 1u)
            for (int r = 0; r < rowSize; ++r) take(r, c);
    // Square numbers run left to right from the bottom: sq 5 covers rows 3 to 5 and columns 6 to
    // 8.
    for (int sq = 0; sq < 9; ++sq)
        if (kills_.squares >> sq & 1u)
            for (int r = 3 * (sq / 3); r < 3 * (sq / 3) + 3; ++r)
                for (int c = 3 * (sq % 3); c < 3 * (sq % 3) + 3; ++c) take(r, c);
}

void Board::CheckKill() { Engine::Current().scheduler.Start(CheckKillTask(), "clearing", node()); }

Task Board::CheckKillTask() {
    PreCheckKill();
    // The sequence keeps its own kill set and counts: previews during the magnet pause rebuild
    // the board's.
    const std::vector<BlockPtr> kills = m_killBlocks;
    const int squares = kills_.Squares();
    const int lines = kills_.Lines();
    // levelRun is remembered across the half-second wait. If it has changed by then, the sequence
    // ends before booking coins or removing blocks that belong to the earlier run.
    if (kills_.magnetActive) {
        const int run = levelRun;
        PlayMagnetEff();
        co_await Seconds(0.5);
        if (run != levelRun) co_return;
    }
    // The coins are booked before the first removal: a removal may win the level, and the
    // finish reports and then resets the level's coin tally at once.
    BookCoins(squares + lines);
    // The coins start from one randomly chosen killed cell. Its position is read just before that
    // cell is killed, and stays at the origin when the list is empty or the cell has no node.
    Vec3 coinPosition{0, 0, 0};
    const int n = kills.empty() ? 0 : Engine::Current().random.Range(0, static_cast<int>(kills.size()));
    for (size_t k = 0; k < kills.size(); ++k) {
        if (static_cast<int>(k) == n)
            if (Node* cellNode = kills[k]->sceneNode()) coinPosition = cellNode->position();
        KillBlock(kills[k], false);
    }
    // goldN ends up as the same sum that was passed to BookCoins. One row and one square together
    // make 2, which shows 3 coins.
    int goldN = 0;
    SoundManager& sound = SoundManager::Instance();
    if (squares > 0) {
        sound.PlaySound2D("RemoveBlocks_squre", 1);
        goldN = squares;
    }
    if (lines > 0) {
        sound.PlaySound2D("RemoveBlocks_line", 1);
        goldN += lines;
    }
    CalculateCoin(goldN, coinPosition);
}

// mapBlock is the board cell and targetBlock the block lying on it. b keeps its own handle because
// the cell's is reset below, while the counters at the end still need the block.
void Board::KillBlock(const BlockPtr& mapBlock, bool removeAllIce) {
    const BlockPtr b = mapBlock->targetBlock;
    if (!b) {
        log::Error("发生了什么吗,消除targetblock为空的");
        return;
    }
    LevelMgr& levels = LevelMgr::Instance();
    GameResponse& events = GameResponse::Instance();
    ItemType t = b->GetItemType();
    // With removeAllIce the ice counts once as NormalIce2 whatever its thickness, and the bare
    // type then goes on to the removal branch, so the item underneath can count as well.
    if (removeAllIce && LevelMgr::IsIceType(t)) {
        t = LevelMgr::ForceRemoveIce(t);
        levels.SetRunTimeTarget(ItemType::NormalIce2, -1);
        levels.OnGainTarget(ItemType::NormalIce2, 1);
        events.OnRefreshItem.Raise();
    }
    bool counted = false;
    ItemType fallback = t;
    // Peeling keeps the cell filled and the block in place. Only when the fallback type has no ice
    // left does the ice count for its target and the block's bomb step get set to 6.
    if (LevelMgr::CheckIce(t, fallback)) {
        b->SwitchItem(itemConfig.GetSprite(fallback), fallback);
        if (!LevelMgr::IsIceType(fallback)) {
            levels.SetRunTimeTarget(ItemType::NormalIce2, -1);
            levels.OnGainTarget(ItemType::NormalIce2, 1);
            events.OnRefreshItem.Raise();
            levels.UpdateBoomTargetStep(b, 6);
        }
        if (Node* n = b->sceneNode()) EffFlyMgr::PlayEff(EffFlyMgr::IceEffPoolName, n->position(), 2);
        counted = true;
    } else {
        mapBlock->isFill = false;
        // A bomb whose step has reached 0 or less is removed without counting for a target;
        // anything else removed here counts.
        counted = !(LevelMgr::IsBoomType(t) && levels.CheckBoomTargetStep(b) <= 0);
        ItemType targetType = t;
        BlockBehav* behav = b->behav();
        // A block wanted as a target is handed to the event to travel there; any other is
        // blackened and killed. The behaviour is fetched anew after the event instead of reusing
        // the earlier pointer.
        if (static_cast<int>(t) > static_cast<int>(ItemType::Normal) && counted &&
            levels.TryGetCorrectTarget(t, targetType)) {
            if (behav) behav->SetLayer(GameLayer::topLayer);
            events.OnMoveItemToTargetPos.Raise(targetType, b->sceneNode());
            if (BlockBehav* still = b->behav()) still->SetHighLit(false);
        } else if (behav) {
            behav->SetBlack();
            behav->Kill();
        }
        mapBlock->targetBlock = nullptr;
    }
    // t still holds the type from before a peel, so a block that only lost a layer skips the
    // target update below. A spent bomb is still subtracted from the run-time targets, but gains
    // nothing.
    if (static_cast<int>(t) <= static_cast<int>(ItemType::Normal)) return;
    if (!LevelMgr::IsIceType(t)) {
        levels.SetRunTimeTarget(t, -1);
        if (counted) levels.OnGainTarget(t, 1);
    }
    if (LevelMgr::IsColorType(t)) levels.RemoveRuntimeColors(b);
    if (t == ItemType::Boom)
        levels.RemoveRunTimeBoom(b);
    else if (t == ItemType::Magnet)
        levels.RemoveRunTimeMagnet(b);
}

int Board::CoinsFor(int goldN) { return goldN * (goldN + 1) / 2; }

void Board::BookCoins(int goldN) {
    if (IGameFlow* flow = GameFlow()) flow->BookCoinsEarned(CoinsFor(goldN));
}

// Only raises the event for the coins' flight; the amount itself was booked by BookCoins. With
// goldN 0 nothing is raised.
void Board::CalculateCoin(int goldN, Vec3 coinPosition) {
    if (goldN * (goldN + 1) >= 2)
        GameResponse::Instance().OnMoveCoinToTargetPos.Raise(CoinsFor(goldN), coinPosition);
}

void Board::PlayMagnetEff() {
    const LevelMgr& levels = LevelMgr::Instance();
    std::vector<BlockPtr> linkCol, linkRow;
    // The sparks run between the first two magnets of each linked line.
    auto spark = [&](const std::vector<BlockPtr>& list, bool column) {
        if (list.size() <= 1) return;
        const Block& a = *list[0];
        const Block& b = *list[1];
        // The two magnets may be listed in either order, so the span is sorted first. Magnets in
        // rows 6 and 2 give sparks on rows 2 to 6, both ends included.
        const int from = column ? std::min(a.targetRow, b.targetRow) : std::min(a.targetCol, b.targetCol);
        const int to = column ? std::max(a.targetRow, b.targetRow) : std::max(a.targetCol, b.targetCol);
        for (int k = from; k <= to; ++k)
            if (const BlockPtr& cell = column ? Cell(k, a.targetCol) : Cell(a.targetRow, k))
                if (Node* n = cell->sceneNode())
                    EffFlyMgr::PlayEff(column ? EffFlyMgr::MagnetEffPoolName2 : EffFlyMgr::MagnetEffPoolName,
                                       n->position(), 2);
    };
    // Every column's, then every row's.
    for (const bool column : {true, false})
        for (int i = 0; i <= 8; ++i) {
            // One call tests column i and row i together, and each pass uses just one of the two
            // lists. Index 9 of a 10x10 board is not visited, which matches the limit on magnet
            // lines in KillsOf.
            bool colLinked = false, rowLinked = false;
            levels.CheckMagnetKill(i, i, colLinked, rowLinked, linkCol, linkRow);
            spark(column ? linkCol : linkRow, column);
        }
}

bool Board::BoomBlocks(int row, int col, bool removeIce) {
    const CellMask area = Grid().BombArea(row, col);
    if (!area) {
        log::Info("{},{}位置不满足", row, col);
        return false;
    }
    // Cells without a block are skipped here, because KillBlock logs an error for them. The area
    // was fixed before the first removal.
    ForEachCell(area, rowSize, colSize, [&](int r, int c) {
        if (const BlockPtr& cell = Cell(r, c); cell && cell->targetBlock) KillBlock(cell, removeIce);
    });
    return true;
}

// Returns whether the blow landed. PreCheckShapeMatch runs after the blast so that it sees the
// freed cells, and is skipped when the position is off the board.
bool Board::HammerBlocks(Vec3 worldPos) {
    if (gameFinished) return false;
    const auto [row, col] = locatePosition(worldPos.xy());
    if (!BoomBlocks(row, col, true)) return false;
    PreCheckShapeMatch();
    return true;
}

// Only changes how the blocks look. Off the board the area is empty, so nothing is highlighted.
void Board::TryShowHammerBlocks(Vec3 worldPos) {
    const auto [row, col] = locatePosition(worldPos.xy());
    ForEachCell(Grid().HammerArea(row, col), rowSize, colSize, [&](int r, int c) {
        if (BlockBehav* b = Cell(r, c)->behav()) {
            b->ShowPreview(true);
            b->SetLayer(kHammerPreviewLayer);
        }
    });
}

}  // namespace qd
