// Clearing, the hammer and the bombs' and colours' turn: the board model decides each, and the
// board lays the changes it logs onto the nodes, books the targets and coins, and plays the effects.
#include <algorithm>

#include "context/game_flow.h"
#include "context/game_response.h"
#include "data/localization.h"
#include "data/player_data_mgr.h"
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

void Board::PreCheckKill() {
    kills_ = model_.Kills();
    m_killBlocks.clear();
    if (!kills_.cells) return;
    std::array<int8_t, BoardModel::kMaxSide * BoardModel::kMaxSide> order;
    const int n = model_.ClearOrder(kills_, order);
    for (int k = 0; k < n; ++k)
        m_killBlocks.push_back(mapDatas[static_cast<size_t>(order[static_cast<size_t>(k)])]);
}

void Board::CheckKill() { Engine::Current().scheduler.Start(CheckKillTask(), "clearing", node()); }

Task Board::CheckKillTask() {
    PreCheckKill();
    // The sequence keeps its own kill set: previews during the magnet pause read the model again.
    const KillSet kills = kills_;
    const std::vector<BlockPtr> cells = m_killBlocks;
    if (kills.magnetActive) {
        const int run = levelRun;
        PlayMagnetEff();
        co_await Seconds(0.5);
        if (run != levelRun) co_return;
    }
    // The coins are paid before the first removal: a removal may win the level, and the finish
    // reports the level's coins at once. The streak counts this placement.
    BookCoins(model_.CoinsFor(kills));
    Vec3 coinPosition{0, 0, 0};
    if (!cells.empty()) {
        const int n = Engine::Current().random.Range(0, static_cast<int>(cells.size()));
        if (Node* cellNode = cells[static_cast<size_t>(n)]->sceneNode()) coinPosition = cellNode->position();
    }
    for (const BlockPtr& cell : cells)
        if (Node* at = cell->sceneNode(); at && cell->targetBlock)
            EffFlyMgr::PlayEff(EffFlyMgr::ClearEffPoolName, at->position(), 0.8f);
    changes_.clear();
    const int coins = model_.Clear(kills, &changes_).coins;
    Apply(changes_);
    SoundManager& sound = SoundManager::Instance();
    if (kills.Squares() > 0) sound.PlaySound2D("RemoveBlocks_squre", 1);
    if (kills.Lines() > 0) sound.PlaySound2D("RemoveBlocks_line", 1);
    if (const int streak = model_.Streak(); streak >= 2) ShowStreak(streak, cells);
    CalculateCoin(coins, coinPosition);
}

void Board::ShowStreak(int streak, const std::vector<BlockPtr>& cells) {
    static constexpr const char* kSounds[] = {"Streak_0", "Streak_1", "Streak_2", "Streak_3"};
    SoundManager::Instance().PlaySound2D(kSounds[std::min(streak - 2, 3)], 1);
    // Over the middle of the cleared cells, rising and fading.
    Vec3 centre{0, 0, 0};
    int n = 0;
    for (const BlockPtr& cell : cells)
        if (Node* at = cell->sceneNode()) {
            centre = centre + at->localPosition();
            ++n;
        }
    if (n == 0) return;
    centre = centre * (1.0f / static_cast<float>(n));
    Engine& e = Engine::Current();
    Node* label = e.scene.CreateNode("Combo", node());
    label->SetLocalPosition({centre.x, centre.y, -0.5f});
    Text* text = label->AddComponent<Text>();
    const std::optional<std::string> combo = LocalizationMgr::Instance().GetString("Combo");
    text->text = combo.value_or("×") + std::to_string(streak);
    text->fontSize = 64;
    text->color = {1.0f, 0.95f, 0.69f, 1};         // warm cream
    text->outlineColor = {0.54f, 0.24f, 0.0f, 1};  // burnt orange
    text->outlineWidth = 4;
    text->sortingOrder = 20;
    label->SetLocalScale({0.6f, 0.6f, 0.6f});
    NodeRef ref(label);
    Sequence pop(label);
    pop.Append(tween::Scale(label, 1.0f, 0.15).SetEase(Ease::OutBack))
        .Append(tween::LocalMove(label, {centre.x, centre.y + 0.8f, -0.5f}, 0.6).SetEase(Ease::OutQuad))
        .Join(tween::Fade(label, 0, 0.6))
        .AppendCallback([ref] {
            if (Node* gone = ref.get()) gone->Destroy();
        });
    e.tweens.Play(std::move(pop));
}

void Board::Apply(const CellChanges& changes) {
    LevelMgr& levels = LevelMgr::Instance();
    GameResponse& events = GameResponse::Instance();
    for (const CellChange& change : changes) {
        const BlockPtr& cell = mapDatas[static_cast<size_t>(change.index)];
        const BlockPtr b = cell->targetBlock;
        switch (change.kind) {
            case CellChange::Kind::Thawed:
                levels.GainTarget(ItemType::NormalIce2, 1);
                events.OnRefreshItem.Raise();
                break;
            case CellChange::Kind::Peeled:
                if (b) b->SwitchItem(itemConfig.GetSprite(change.after), change.after);
                if (change.counted) {
                    levels.GainTarget(ItemType::NormalIce2, 1);
                    events.OnRefreshItem.Raise();
                }
                if (Node* n = b ? b->sceneNode() : nullptr)
                    EffFlyMgr::PlayEff(EffFlyMgr::IceEffPoolName, n->position(), 2);
                break;
            case CellChange::Kind::Removed: {
                cell->isFill = false;
                cell->targetBlock = nullptr;
                if (!b) {
                    log::Error("board: cell {} was cleared with no block on it",
                               static_cast<int>(change.index));
                    break;
                }
                const bool item = IsItem(change.before) && change.counted;
                const ItemType target = item ? model_.TargetOf(change.before) : ItemType::Empty;
                if (item && levels.HasTarget(target)) {
                    // The screens fly a copy into the target's counter; the board's own node goes now.
                    if (Node* n = b->sceneNode()) {
                        if (BlockBehav* behav = b->behav()) {
                            behav->SetLayer(GameLayer::topLayer);
                            behav->SetHighLit(false);
                        }
                        events.OnMoveItemToTargetPos.Raise(target, *n);
                        n->Destroy();
                    }
                } else if (BlockBehav* behav = b->behav()) {
                    behav->SetBlack();
                    behav->Kill();
                }
                if (item) levels.GainTarget(target, 1);
                break;
            }
            case CellChange::Kind::Countdown:
                if (b) {
                    if (change.bombStep > 0)
                        if (Node* n = b->sceneNode())
                            EffFlyMgr::PlayEff(EffFlyMgr::BoomEffPoolName, n->position(), 2);
                    b->SetBoomStep(change.bombStep);
                }
                break;
            case CellChange::Kind::Exploded:
                if (Node* n = cell->sceneNode())
                    EffFlyMgr::PlayEff(EffFlyMgr::BoomOverEffPoolName, n->position(), 2);
                break;
            case CellChange::Kind::Recoloured:
                if (b) b->SwitchItem(itemConfig.GetSprite(change.after), change.after);
                break;
        }
    }
}

void Board::Settle() {
    changes_.clear();
    model_.Settle(&changes_);
    Apply(changes_);
}

void Board::BookCoins(int coins) {
    if (coins <= 0) return;
    PlayerDataMgr::Instance().EarnCoins(coins);
    if (IGameFlow* flow = GameFlow()) flow->BookCoinsEarned(coins);
}

void Board::CalculateCoin(int coins, Vec3 coinPosition) {
    if (coins > 0) GameResponse::Instance().OnMoveCoinToTargetPos.Raise(coins, coinPosition);
}

void Board::PlayMagnetEff() {
    // The sparks run between the first two magnets (from the bottom-left) of each linked line:
    // every column's, then every row's.
    const CellMask magnets = model_.MagnetMask();
    auto spark = [&](bool column, int line) {
        int first = -1, second = -1;
        const int length = column ? rowSize : colSize;
        for (int k = 0; k < length && second < 0; ++k) {
            const int r = column ? k : line, c = column ? line : k;
            if (magnets >> (r * colSize + c) & 1u) (first < 0 ? first : second) = k;
        }
        if (second < 0) return;
        for (int k = first; k <= second; ++k)
            if (const BlockPtr& cell = column ? Cell(k, line) : Cell(line, k))
                if (Node* n = cell->sceneNode())
                    EffFlyMgr::PlayEff(column ? EffFlyMgr::MagnetEffPoolName2 : EffFlyMgr::MagnetEffPoolName,
                                       n->position(), 2);
    };
    for (const bool column : {true, false})
        for (int i = 0; i <= 8 && i < (column ? colSize : rowSize); ++i) spark(column, i);
}

bool Board::HammerBlocks(Vec3 worldPos) {
    if (gameFinished) return false;
    const auto [row, col] = locatePosition(worldPos.xy());
    changes_.clear();
    if (!model_.Hammer(row, col, &changes_)) {
        log::Info("{},{}位置不满足", row, col);
        return false;
    }
    Apply(changes_);
    PreCheckShapeMatch();
    return true;
}

void Board::TryShowHammerBlocks(Vec3 worldPos) {
    const auto [row, col] = locatePosition(worldPos.xy());
    ForEachCell(model_.HammerArea(row, col), rowSize, colSize, [&](int r, int c) {
        if (BlockBehav* b = Cell(r, c)->behav()) {
            b->ShowPreview(true);
            b->SetLayer(kHammerPreviewLayer);
        }
    });
}

void Board::PlantBomb(int row, int col) {
    const BlockPtr& cell = Cell(row, col);
    if (!cell || !cell->targetBlock) {
        log::Error("board: no block at {},{} to turn into a bomb", row, col);
        return;
    }
    const BlockPtr& b = cell->targetBlock;
    b->SwitchItem(itemConfig.GetSprite(ItemType::Boom), ItemType::Boom);
    model_.Lay(row, col, ItemType::Boom, b->boomStep);
    b->SetBoomStep(b->boomStep);
}

}  // namespace qd
