#include "gameplay/board.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "context/context.h"
#include "context/game_response.h"
#include "data/excel_config.h"
#include "data/map_file_mgr.h"
#include "data/player_data_mgr.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefab.h"
#include "framework/resources/resource_manager.h"
#include "framework/ui/ui_manager.h"
#include "gameplay/board_snapshot.h"
#include "gameplay/level_mgr.h"
#include "gameplay/tutorial_mgr.h"

namespace qd {

// Cell returns a reference, so it needs a lasting null to refer to when the position is off the
// board.
const BlockPtr Board::kNoCell;

// The board is looked up in the current context on each call and is null without a context or
// before a board has woken.
Board* Board::instance() {
    GameContext* c = GameContext::CurrentOrNull();
    return c ? static_cast<Board*>(c->FindSceneSingleton(typeid(Board))) : nullptr;
}

void Board::Load(const nlohmann::json& f) {
    settings_ = std::make_shared<const nlohmann::json>(f);
    int type = static_cast<int>(boardType);
    prefab::Read(f, "boardType", type);
    boardType = static_cast<BoardType>(type);
    prefab::Read(f, "boardConfig88", boardConfig88);
    prefab::Read(f, "boardConfig99", boardConfig99);
    prefab::Read(f, "boardConfig1010", boardConfig1010);
    prefab::Read(f, "itemConfig", itemConfigPath);
    prefab::Read(f, "cellPreview", cellPreviewPath);
    prefab::Read(f, "gridPreview", gridPreviewPath);
    prefab::Read(f, "chessBoardSp", chessBoardPath);
    prefab::Read(f, "shapeDownScale", shapeDownScale);
    prefab::Read(f, "trayPieceBox", trayPieceBox);
    prefab::Read(f, "totalBlockNum", totalBlockNum);
    prefab::Read(f, "debug", debug);
    if (auto it = f.find("shapeContaints"); it != f.end() && it->is_array())
        for (auto& p : *it)
            if (p.is_string()) shapeContaintPaths.push_back(p.get<std::string>());
    if (auto it = f.find("debugShapeIDs"); it != f.end() && it->is_array())
        for (auto& id : *it)
            if (id.is_number_integer()) debugShapeIDs.push_back(id.get<int>());
}

std::unique_ptr<Component> Board::Clone() const {
    // A copy is the same prefab entry read again; its grid is made when it wakes.
    auto b = std::make_unique<Board>();
    if (settings_) b->Load(*settings_);
    return b;
}

void Board::Awake() {
    if (GameContext* c = GameContext::CurrentOrNull()) {
        if (!c->FindSceneSingleton(typeid(Board))) c->RegisterSceneSingleton(typeid(Board), this);
    }
    ResourceManager& res = ResourceManager::Instance();
    itemConfig = ItemConfig::Load(itemConfigPath);
    cellPreview = res.Load<Node>(cellPreviewPath);
    gridPreview = res.Load<Node>(gridPreviewPath);
    if (Node* bg = node()->Find(chessBoardPath)) chessBoardSp = bg->GetComponent<SpriteRenderer>();
    shapeContaints.clear();
    for (auto& p : shapeContaintPaths) {
        Node* slot = node()->Find(p);
        if (!slot) log::Error("board: tray slot \"{}\" is missing", p);
        shapeContaints.push_back(slot);
    }

    const std::string& layout = boardType == BoardType::_99   ? boardConfig99
                                : boardType == BoardType::_88 ? boardConfig88
                                                              : boardConfig1010;
    if (auto cfg = BoardConfig::Load(layout)) {
        currentBoardConfig = *cfg;
        hasBoardConfig = true;
    } else {
        log::Error("board: layout \"{}\" could not be loaded; using the defaults", layout);
    }
    pixelCellSize = currentBoardConfig.pixelCellSize;
    pixelCellOffset = currentBoardConfig.pixelCellOffset;
    rowSize = currentBoardConfig.rowSize;
    colSize = currentBoardConfig.colSize;
    const Vec3 lp = node()->localPosition();
    node()->SetLocalPosition({currentBoardConfig.startOffset.x, currentBoardConfig.startOffset.y, lp.z});
    gridPixelPerUnit = currentBoardConfig.pixelPerUnit;
    if (chessBoardSp) chessBoardSp->sprite.Set(currentBoardConfig.ChessBoard);
    boardScale = currentBoardConfig.BoardScale;
    // The layout decides where the grid starts; the background sits on the grid's centre and the
    // tray keeps its place on the screen whatever the layout.
    const float pitch = Pitch();
    if (chessBoardSp)
        chessBoardSp->node()->SetLocalPosition({(colSize - 1) * pitch / 2, (rowSize - 1) * pitch / 2, 1});
    if (Node* tray = node()->Find("ShapeContainer"))
        tray->SetLocalPosition({-currentBoardConfig.startOffset.x, -currentBoardConfig.startOffset.y, 0});

    model_ = BoardModel(rowSize, colSize, boardType == BoardType::_99);
    mapDatas.assign(static_cast<size_t>(rowSize * colSize), nullptr);
    for (int i = 0; i < rowSize; ++i)
        for (int j = 0; j < colSize; ++j)
            mapDatas[static_cast<size_t>(i * colSize + j)] = CreateBlock(
                i, j, node(), gridPreview, GameLayer::shadowLayer, static_cast<int>(ItemType::Empty));
    m_killBlocks.reserve(static_cast<size_t>(rowSize * colSize));
}

void Board::OnDestroy() {
    if (GameContext* c = GameContext::CurrentOrNull()) c->UnregisterSceneSingleton(typeid(Board), this);
}

// A position off the board gives a null block, not an error, so callers test the result and need
// no range check of their own. Without this test a column past the edge would reach into the next
// row.
const BlockPtr& Board::Cell(int row, int col) const {
    if (row < 0 || col < 0 || row >= rowSize || col >= colSize) return kNoCell;
    return mapDatas[static_cast<size_t>(row * colSize + col)];
}

float Board::TrayScale(int cols, int rows) const {
    // A piece of n cells spans n cells and the n - 1 gaps between them.
    auto span = [this](int n) { return (pixelCellSize * n + pixelCellOffset * (n - 1)) / 100 * boardScale; };
    float s = shapeDownScale;
    if (cols > 0 && trayPieceBox.x > 0) s = std::min(s, trayPieceBox.x / span(cols));
    if (rows > 0 && trayPieceBox.y > 0) s = std::min(s, trayPieceBox.y / span(rows));
    return s;
}

// Makes a node and its record at row i, column j, with x from the column and y from the row. It
// does not put the block on the grid: targetRow and targetCol are still 0, and the caller sets
// them before PutBlock.
BlockPtr Board::CreateBlock(int i, int j, Node* parent, const Node* prefab, GameLayer layer, int itemType) {
    Engine& e = Engine::Current();
    Node* n = prefab ? e.Instantiate(*prefab, parent) : e.scene.CreateNode("Block", parent);
    n->SetActive(true);
    n->name = std::to_string(i) + "," + std::to_string(j);
    const float pitch = Pitch();
    n->SetLocalPosition({pitch * static_cast<float>(j), pitch * static_cast<float>(i), 0});
    n->SetLocalScale({boardScale, boardScale, boardScale});
    BlockBehav* behav = n->GetOrAddComponent<BlockBehav>();
    behav->SetLayer(layer);
    auto block = std::make_shared<Block>();
    block->boomStep = 5;
    block->node = NodeRef(n);
    block->m_blockBehav = behav;
    block->m_itemType = static_cast<ItemType>(itemType);
    block->col = j;
    block->row = i;
    block->localPos = n->localPosition();
    // The way back from the component to the record is a weak pointer, so a node does not keep its
    // record alive.
    behav->m_block = block;
    return block;
}

namespace {
// Where any point farther out (or no point at all, NaN) lands: off every board, on its own side,
// and far enough from the int limits that callers may step around it.
constexpr double kFarOff = 1 << 20;

// A cell index from a position in pitches. World points carry float noise, so a point within
// 1/5000 of a pitch of a cell border counts as lying on it; nearbyint then sends the exact half to
// the even neighbour (the default rounding mode).
int CellIndex(float pitches) {
    // NaN would pass through clamp unchanged, and converting it to int is undefined, so it is sent
    // off the board first.
    if (std::isnan(pitches)) return static_cast<int>(-kFarOff);
    // Doubling puts the cell borders, which lie at halves, on whole numbers, where one rounding
    // finds the nearest. The clamp bounds the final index to 1048576 either way.
    const double twice = std::clamp(2.0 * static_cast<double>(pitches), -2 * kFarOff, 2 * kFarOff);
    const double border = std::nearbyint(twice);
    // 4e-4 in doubled units is the 1/5000 of a pitch. 2.4999 doubles to 4.9998, is taken as 5 and
    // so as 2.5, and rounds to cell 2; 3.5001 becomes 3.5 and rounds to 4. 2.6 doubles to 5.2, too
    // far from 5, and rounds to 3 as usual.
    const double q = std::abs(twice - border) < 4e-4 ? border / 2 : twice / 2;
    return static_cast<int>(std::nearbyint(q));
}
}  // namespace

std::pair<int, int> Board::locatePosition(Vec2 worldPos) const {
    return locatePosition(worldPos, WorldToBoard());
}

// Takes the transform ready made, so a caller with several points can compute it once. The row
// comes first in the result, from y, and the column second, from x; both may lie off the board,
// which Cell answers with null.
std::pair<int, int> Board::locatePosition(Vec2 worldPos, const Affine& worldToBoard) const {
    const Vec3 local = worldToBoard.Apply({worldPos.x, worldPos.y, 0});
    const float pitch = Pitch();
    return {CellIndex(local.y / pitch), CellIndex(local.x / pitch)};
}

void Board::ConfineCell(int row, int col, bool filled) {
    const BlockPtr& cell = Cell(row, col);
    if (!cell || cell->targetBlock) return;
    cell->isFill = filled;
    if (filled)
        model_.Fill(row, col);
    else
        model_.Clear(row, col);
}

bool Board::CanMatch(int row, int col) const {
    static const Piece kOneCell = [] {
        const std::pair<int, int> origin{0, 0};
        return Piece::FromCells({&origin, 1});
    }();
    return model_.Fits(kOneCell, row, col);
}

void Board::PutBlock(const BlockPtr& block, bool action, int bombStep) {
    const BlockPtr& cell = Cell(block->targetRow, block->targetCol);
    if (!cell) {
        log::Error("board: a block was put off the board at {},{}", block->targetRow, block->targetCol);
        return;
    }
    cell->isFill = true;
    cell->targetBlock = block;
    const ItemType t = block->GetItemType();
    model_.Lay(block->targetRow, block->targetCol, t == ItemType::Empty ? ItemType::Normal : t, bombStep);
    Node* n = block->sceneNode();
    if (n && cell->sceneNode()) {
        const Vec3 to = cell->sceneNode()->position();
        if (action) {
            Engine::Current().tweens.Play(tween::Move(n, to, 0.1));
        } else {
            n->SetPosition(to);
        }
    }
    if (BlockBehav* b = block->behav()) b->SetLayer(GameLayer::lockShapeLayer);
}

void Board::ShowPreview(int row, int col) {
    if (const BlockPtr& cell = Cell(row, col))
        if (BlockBehav* b = cell->behav()) b->ShowPreview(true);
}

void Board::ShowDropPreview(const Shape& s) {
    if (s.m_blocks.empty()) return;
    const Block& first = *s.m_blocks.front();
    const int originRow = first.targetRow - first.row, originCol = first.targetCol - first.col;
    const KillSet kills = model_.Kills(PieceOfShape(s), originRow, originCol);
    for (const BlockPtr& b : s.m_blocks) {
        ShowPreview(b->targetRow, b->targetCol);
        if (kills.cells & model_.Bit(b->targetRow, b->targetCol))
            if (BlockBehav* behav = b->behav()) behav->SetHighLit(true);
    }
    if (!kills.cells) return;
    for (int i = 0; i < rowSize * colSize; ++i)
        if (kills.cells >> i & 1u)
            if (const BlockPtr& on = mapDatas[static_cast<size_t>(i)]->targetBlock)
                if (BlockBehav* behav = on->behav()) behav->SetHighLit(true);
}

// Hides the preview sprite of each grid cell and takes the highlight off the blocks lying there.
// Dimmed blocks are left as they are by SetHighLit.
void Board::ResetPreview() {
    for (auto& cell : mapDatas) {
        if (BlockBehav* b = cell->behav()) b->ShowPreview(false);
        if (cell->targetBlock)
            if (BlockBehav* b = cell->targetBlock->behav()) b->SetHighLit(false);
    }
}

void Board::ChangeSkin(int skinID) {
    if (!hasBoardConfig || !chessBoardSp) return;
    // Skin 0 has the first board picture; any other skin gets the second.
    chessBoardSp->sprite.Set(skinID == 0 ? currentBoardConfig.ChessBoard : currentBoardConfig.ChessBoard2);
}

float Board::CheckFillRate() const {
    int filled = 0;
    // Counts isFill, so cells marked without a block are included. The result runs from 0 to 1: 27
    // filled cells of 81 give a third.
    for (auto& cell : mapDatas)
        if (cell->isFill) ++filled;
    return mapDatas.empty() ? 0.0f : static_cast<float>(filled) / static_cast<float>(rowSize * colSize);
}

// Pieces already destroyed are skipped. The pointers are plain, so use them at once and do not
// keep them past the pieces' lives.
std::vector<Shape*> Board::FreeShapes() const {
    std::vector<Shape*> out;
    for (auto& s : m_freeShapes)
        if (Shape* shape = s.get()) out.push_back(shape);
    return out;
}

// The number is stored first because ReStart takes the level from it, which also lets ReStart
// alone play the same level again.
void Board::StartLevel(int levelID) {
    currentLevelID = levelID;
    ReStart();
}

void Board::ReStart() {
    UIManager::Instance().ShowWindow(kLevelIntroWindow);
    PlayerDataMgr::Instance().EnterLevel(currentLevelID);
    LevelMgr& levels = LevelMgr::Instance();
    levels.LoadLevelTarget(currentLevelID);
    auto data = levels.CurrentLevelData().find(currentLevelID);
    currentLevelShapeK =
        data != levels.CurrentLevelData().end() ? data->second.m_levelDataDefine.Difficulty_K : 1.0f;
    GameResponse::Instance().OnLoadLevel.Raise();
    gameFinished = false;
    ++levelRun;
    for (auto& s : m_freeShapes)
        if (Shape* shapeNow = s.get()) shapeNow->node()->Destroy();
    for (auto& s : m_lockShapes)
        if (Shape* shapeNow = s.get()) shapeNow->node()->Destroy();
    for (auto& cell : mapDatas) {
        if (cell->targetBlock)
            if (Node* n = cell->targetBlock->sceneNode()) n->Destroy();
        cell->targetBlock = nullptr;
        cell->isFill = false;
    }
    model_ = BoardModel(rowSize, colSize, boardType == BoardType::_99);
    if (levels.colorSorts) model_.SetColourOrder(*levels.colorSorts);
    if (const Table* tables = ExcelConfig::Instance().Config())
        model_.SetStreakBonus(tables->GetGoldData().Gold_Streak);
    currentBlockNum = totalBlockNum;
    placements_ = 0;
    m_lockShapes.clear();
    restoredShapes_.clear();
    const LevelFile* file = MapFileMgr<LevelFile>::Instance().GetFile(std::to_string(currentLevelID));
    if (!file) {
        log::Error("没有该关卡{}", currentLevelID);
        return;
    }
    LoadBoard(*file);
    GameResponse::Instance().OnInitItem.Raise();
    TutorialMgr::Instance().BeforeCheckTutorial(currentLevelID);
}

void Board::LoadBoard(const LevelFile& levelFile) {
    const Player& record = PlayerDataMgr::Instance().UserData();
    const bool fromRecord =
        record.m_levelFile && record.m_levelFile->levelID == std::to_string(currentLevelID);
    // A copy: laying the board may not change the record it came from.
    const LevelFile source = fromRecord ? *record.m_levelFile : levelFile;
    const int cols = source.chessBoardSize;
    const int rows = source.GetTotalRow();
    if (rows > rowSize || cols > colSize)
        log::Error("level {} is {}x{}, larger than the {}x{} board; the rest is left out", source.levelID,
                   rows, cols, rowSize, colSize);
    for (int r = 0; r < std::min(rows, rowSize); ++r) {
        for (int c = 0; c < std::min(cols, colSize); ++c) {
            const int type = source.GetMap(r, c);
            if (type <= 0) continue;
            if (!IsValidItemType(type)) {
                log::Error("level {}: cell {},{} holds {}, which is no item type", source.levelID, r, c,
                           type);
                continue;
            }
            BlockPtr block = CreateBlock(r, c, node(), cellPreview, GameLayer::lockShapeLayer, type);
            const auto t = static_cast<ItemType>(type);
            if (t == ItemType::Boom)
                if (const LevelAttribute* a = source.mapAttribute.GetAttribute(r, c))
                    block->boomStep = a->value;
            block->InitSprite(itemConfig.GetSprite(t));
            block->targetRow = r;
            block->targetCol = c;
            // Every bomb of the level counts down, ice-bound ones once they are free.
            PutBlock(block, false, IsBomb(t) ? block->boomStep : BoardModel::kUnregistered);
            if (IsBomb(t)) block->SetBoomStep(block->boomStep);
        }
    }
    if (!fromRecord) {
        GenerateShape(false, false, true);
        return;
    }
    if (GenerateShapeForRecord()) {
        PreCheckShapeMatch();
    } else {
        log::Error("level {}: the saved tray holds no piece; a new tray is dealt", currentLevelID);
        GenerateShape(false, false, true);
    }
    // A resumed level's stars count every placement made on it, before the pause too.
    placements_ = std::clamp(record.m_levelPlacements, 0, kMaxSavedPlacements);
    auto& fixed = LevelMgr::Instance().CurrentFixedTarget();
    for (auto& [key, value] : record.m_fixedLevelTarget) {
        auto type = ParseItemType(key);
        if (type && fixed.Contains(*type)) fixed[*type] = value;
    }
}

}  // namespace qd

QD_REGISTER_COMPONENT(qd::Board)
