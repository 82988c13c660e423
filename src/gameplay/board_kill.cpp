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

bool Board::InKillSet(const Block* cell) const {
    return std::any_of(m_killBlocks.begin(), m_killBlocks.end(),
                       [&](const BlockPtr& b) { return b.get() == cell; });
}

void Board::PreCheckKill() {
    isMagnetActive = false;
    lineRemoveNumber = 0;
    squareRemoveNumber = 0;
    m_killBlocks.clear();
    for (auto& row : cellFill) row.fill(1);
    rowCondition.clear();
    colCondition.clear();
    for (int r = 0; r < rowSize; ++r) rowCondition.push_back(r);
    for (int c = 0; c < colSize; ++c) colCondition.push_back(c);
    for (int r = 0; r < rowSize; ++r)
        for (int c = 0; c < colSize; ++c)
            if (!Cell(r, c)->isFill) {
                rowCondition[static_cast<size_t>(r)] = -1;
                colCondition[static_cast<size_t>(c)] = -1;
            }
    LevelMgr& levels = LevelMgr::Instance();
    for (int i = 0; i <= 8; ++i) {
        bool colsuccess = false, rowsuccess = false;
        levels.CheckMagnetKill(i, i, colsuccess, rowsuccess, magnetLinkColDict[i], magnetLinkRowDict[i]);
        // Lines past the board's edge exist in the bookkeeping only.
        if (rowsuccess && i < rowSize) rowCondition[static_cast<size_t>(i)] = i;
        if (colsuccess && i < colSize) colCondition[static_cast<size_t>(i)] = i;
        if (rowsuccess || colsuccess) isMagnetActive = true;
    }
    for (int r : rowCondition) {
        if (r == -1) continue;
        for (int c = 0; c < colSize; ++c)
            if (const BlockPtr& cell = Cell(r, c); cell->targetBlock) m_killBlocks.push_back(cell);
        ++lineRemoveNumber;
    }
    for (int c : colCondition) {
        if (c == -1) continue;
        for (int r = 0; r < rowSize; ++r)
            if (const BlockPtr& cell = Cell(r, c); cell->targetBlock && !InKillSet(cell.get()))
                m_killBlocks.push_back(cell);
        ++lineRemoveNumber;
    }
    if (boardType != BoardType::_99) return;
    for (int s = 0; s < 9; ++s) {
        const int sr = s / 3, sc = s % 3;
        for (int r = 3 * sr; r < 3 * sr + 3; ++r)
            for (int c = 3 * sc; c < 3 * sc + 3; ++c)
                if (const BlockPtr& cell = Cell(r, c); !cell || !cell->isFill)
                    cellFill[static_cast<size_t>(sr)][static_cast<size_t>(sc)] = 0;
    }
    for (int sr = 0; sr < 3; ++sr)
        for (int sc = 0; sc < 3; ++sc) {
            if (cellFill[static_cast<size_t>(sr)][static_cast<size_t>(sc)] != 1) continue;
            ++squareRemoveNumber;
            for (int r = 3 * sr; r < 3 * sr + 3; ++r)
                for (int c = 3 * sc; c < 3 * sc + 3; ++c)
                    if (const BlockPtr& cell = Cell(r, c); cell->targetBlock && !InKillSet(cell.get()))
                        m_killBlocks.push_back(cell);
        }
}

void Board::CheckKill() { Engine::Current().scheduler.Start(CheckKillTask(), "clearing", node()); }

Task Board::CheckKillTask() {
    PreCheckKill();
    // The sequence keeps its own kill set and counts: previews during the magnet pause rebuild
    // the board's.
    const std::vector<BlockPtr> kills = m_killBlocks;
    const int squares = squareRemoveNumber;
    const int lines = lineRemoveNumber;
    if (isMagnetActive) {
        const int run = levelRun;
        PlayMagnetEff();
        co_await Seconds(0.5);
        if (run != levelRun) co_return;
    }
    // The coins are booked before the first removal: a removal may win the level, and the
    // finish reports and then resets the level's coin tally at once.
    BookCoins(squares + lines);
    Vec3 coinPosition{0, 0, 0};
    const int n = kills.empty() ? 0 : Engine::Current().random.Range(0, static_cast<int>(kills.size()));
    for (size_t k = 0; k < kills.size(); ++k) {
        if (static_cast<int>(k) == n)
            if (Node* cellNode = kills[k]->sceneNode()) coinPosition = cellNode->position();
        KillBlock(kills[k], false);
    }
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

void Board::KillBlock(const BlockPtr& mapBlock, bool removeAllIce) {
    const BlockPtr b = mapBlock->targetBlock;
    if (!b) {
        log::Error("发生了什么吗,消除targetblock为空的");
        return;
    }
    LevelMgr& levels = LevelMgr::Instance();
    GameResponse& events = GameResponse::Instance();
    ItemType t = b->GetItemType();
    if (removeAllIce && LevelMgr::IsIceType(t)) {
        t = LevelMgr::ForceRemoveIce(t);
        levels.SetRunTimeTarget(ItemType::NormalIce2, -1);
        levels.OnGainTarget(ItemType::NormalIce2, 1);
        events.OnRefreshItem.Raise();
    }
    bool counted = false;
    ItemType fallback = t;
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
        counted = !(LevelMgr::IsBoomType(t) && levels.CheckBoomTargetStep(b) <= 0);
        ItemType targetType = t;
        BlockBehav* behav = b->behav();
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

void Board::CalculateCoin(int goldN, Vec3 coinPosition) {
    if (goldN * (goldN + 1) >= 2)
        GameResponse::Instance().OnMoveCoinToTargetPos.Raise(CoinsFor(goldN), coinPosition);
}

void Board::PlayMagnetEff() {
    for (auto& [i, list] : magnetLinkColDict) {
        if (list.size() <= 1) continue;
        const Block& a = *list[0];
        const Block& b = *list[1];
        for (int r = std::min(a.targetRow, b.targetRow); r <= std::max(a.targetRow, b.targetRow); ++r)
            if (const BlockPtr& cell = Cell(r, a.targetCol))
                if (Node* n = cell->sceneNode())
                    EffFlyMgr::PlayEff(EffFlyMgr::MagnetEffPoolName2, n->position(), 2);
    }
    for (auto& [i, list] : magnetLinkRowDict) {
        if (list.size() <= 1) continue;
        const Block& a = *list[0];
        const Block& b = *list[1];
        for (int c = std::min(a.targetCol, b.targetCol); c <= std::max(a.targetCol, b.targetCol); ++c)
            if (const BlockPtr& cell = Cell(a.targetRow, c))
                if (Node* n = cell->sceneNode())
                    EffFlyMgr::PlayEff(EffFlyMgr::MagnetEffPoolName, n->position(), 2);
    }
}

bool Board::BoomBlocks(int row, int col, bool removeIce) {
    if (!Cell(row, col)) {
        log::Info("{},{}位置不满足", row, col);
        return false;
    }
    for (int r = row - 1; r <= row + 1; ++r)
        for (int c = col - 1; c <= col + 1; ++c)
            if (const BlockPtr& cell = Cell(r, c); cell && cell->targetBlock) KillBlock(cell, removeIce);
    return true;
}

bool Board::HammerBlocks(Vec3 worldPos) {
    if (gameFinished) return false;
    const auto [row, col] = locatePosition(worldPos.xy());
    if (!BoomBlocks(row, col, true)) return false;
    PreCheckShapeMatch();
    return true;
}

void Board::TryShowHammerBlocks(Vec3 worldPos) {
    const auto [row, col] = locatePosition(worldPos.xy());
    if (!Cell(row, col)) return;
    for (int r = row - 1; r <= row + 1; ++r)
        for (int c = col - 1; c <= col + 1; ++c)
            if (const BlockPtr& cell = Cell(r, c))
                if (BlockBehav* b = cell->behav()) {
                    b->ShowPreview(true);
                    b->SetLayer(kHammerPreviewLayer);
                }
}

}  // namespace qd
