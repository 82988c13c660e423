// Which shapes come into the tray (normal, relief, tutorial, developer, restored) and building
// their nodes, with the item a tray piece may carry.
#include <algorithm>

#include "data/map_file_mgr.h"
#include "data/player_data_mgr.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "gameplay/board.h"
#include "gameplay/board_snapshot.h"
#include "gameplay/level_mgr.h"
#include "gameplay/shape_mgr.h"
#include "gameplay/tutorial_mgr.h"

namespace qd {

namespace {
// The library is keyed by decimal text, so 12 is looked up as "12"; callers test the result for
// null.
const ShapeFile* LibraryShape(int id) {
    return MapFileMgr<ShapeFile>::Instance().GetFile(std::to_string(id));
}
}  // namespace

// A failed draw returns at once, so the list may hold fewer than three shapes, and GenerateShape
// then builds only that many pieces.
void Board::GenerateShapeFile() {
    m_readyFreeShapes.clear();
    ShapeMgr& shapes = ShapeMgr::Instance();
    const RefreshShpeN phase = LevelMgr::Instance().RefreshShapeN();
    for (int slot = 0; slot < 2; ++slot) {
        const ShapeFile* f = shapes.Ran(phase, currentLevelShapeK);
        if (!f) return;
        m_readyFreeShapes.push_back(f);
    }
    const ShapeFile* third = nullptr;
    // Redraws only the third shape while all three have equal cell maps; two alike are accepted.
    // The fifth draw is kept even if it is still equal, so the loop ends.
    for (int attempt = 1; attempt <= 5; ++attempt) {
        third = shapes.Ran(phase, currentLevelShapeK);
        if (!third) return;
        const bool threeAlike =
            m_readyFreeShapes[0]->getRunTimeMap() == m_readyFreeShapes[1]->getRunTimeMap() &&
            m_readyFreeShapes[0]->getRunTimeMap() == third->getRunTimeMap();
        if (!threeAlike) break;
    }
    m_readyFreeShapes.push_back(third);
}

void Board::GenerateShapeForRelieve(bool forceMatch) {
    m_readyFreeShapes.clear();
    ShapeMgr& shapes = ShapeMgr::Instance();
    const ShapeFile* picks[3] = {shapes.RanSimple(), shapes.RanSimple(),
                                 forceMatch ? shapes.GetOneSimple() : shapes.RanSimple()};
    // A null pick is skipped and later picks move up: with the first missing, the second becomes
    // entry 0.
    for (const ShapeFile* f : picks)
        if (f) m_readyFreeShapes.push_back(f);
}

// Each try replaces the whole list and tests it against the board; the first tray with a fitting
// piece stays. After five misses a sixth takes its third pick from GetOneSimple() and is not
// tested.
void Board::GenerateShapeForRelieve() {
    for (int attempt = 0; attempt < 5; ++attempt) {
        GenerateShapeForRelieve(false);
        if (PreCheckShapeFileMatch()) return;
    }
    GenerateShapeForRelieve(true);
}

bool Board::PreCheckShapeFileMatch() const {
    const BoardModel& grid = model_;
    return std::any_of(m_readyFreeShapes.begin(), m_readyFreeShapes.end(),
                       [&](const ShapeFile* f) { return grid.PlaceableSomewhere(PieceOfShapeFile(*f)); });
}

// Appends without clearing, so the caller must have emptied the list first.
void Board::GenerateShapeForTutorial(const GuideRuntimeData& guide) {
    for (int i = 0; i < 3 && i < static_cast<int>(guide.m_shpeIDs.size()); ++i)
        if (const ShapeFile* f = LibraryShape(guide.m_shpeIDs[static_cast<size_t>(i)]))
            m_readyFreeShapes.push_back(f);
}

// Reads the first three numbers without removing them: the caller has checked that three exist and
// erases them once the pieces are built. A number that is not loaded is used up too.
void Board::GenerateShapeForDebug() {
    m_readyFreeShapes.clear();
    for (int i = 0; i < 3; ++i) {
        const ShapeFile* f = LibraryShape(debugShapeIDs[static_cast<size_t>(i)]);
        if (!f) {
            log::Error("developer tray: shape {} is not loaded", debugShapeIDs[static_cast<size_t>(i)]);
            continue;
        }
        m_readyFreeShapes.push_back(f);
    }
}

// Builds one tray and may put an item on one of its blocks. Developer mode takes precedence, then
// the tutorial's first round, then relief, then the normal draw.
void Board::GenerateShape(bool relieve, bool useProp, bool firstRound) {
    m_readyFreeShapes.clear();
    TutorialMgr& tutorial = TutorialMgr::Instance();
    isTutorial = tutorial.IsShouldShowTutorial(currentLevelID);
    const GuideRuntimeData* guide = isTutorial ? tutorial.GetItemTypeByLevel(currentLevelID) : nullptr;
    LevelMgr& levels = LevelMgr::Instance();
    if (!useProp) levels.OnStartRound();
    // Developer mode needs three numbers; with fewer left it ends, and this tray and every later
    // one are chosen as if it were off.
    if (debug && debugShapeIDs.size() < 3) {
        log::Error("developer tray: fewer than three shape numbers left; developer mode ends");
        debug = false;
    }
    if (debug)
        GenerateShapeForDebug();
    else if (isTutorial && firstRound && guide)
        GenerateShapeForTutorial(*guide);
    else if (relieve)
        GenerateShapeForRelieve();
    else
        GenerateShapeFile();

    m_freeShapes.clear();
    for (size_t i = 0; i < 3 && i < m_readyFreeShapes.size() && i < shapeContaints.size(); ++i) {
        // A null container leaves a gap: without container 1, a full tray yields two pieces, with
        // posIndex 0 and 2.
        if (!shapeContaints[i]) continue;
        Shape* s = GenerateShape(shapeContaints[i], *m_readyFreeShapes[i]);
        s->posIndex = static_cast<int>(i);
        m_freeShapes.emplace_back(s);
    }
    // Seven numbers serve two trays; the third finds one left and ends developer mode above.
    if (debug) debugShapeIDs.erase(debugShapeIDs.begin(), debugShapeIDs.begin() + 3);

    ItemType item = ItemType::Empty;
    BlockPtr carrier;
    if (isTutorial && guide) {
        item = guide->m_itemType;
        const size_t slot = static_cast<size_t>(guide->m_itemType2ShapePos);
        if (item != ItemType::Empty && slot < m_freeShapes.size())
            if (Shape* s = m_freeShapes[slot].get()) carrier = s->GetBlock(guide->m_itemTypePos);
        levels.CalculateRefreshItemRoundInfo();
        tutorial.DelayShowTutorial(currentLevelID);
    } else {
        if (!levels.CheckMatchRoundForRefreshItem() || m_freeShapes.empty()) return;
        Random& rnd = Engine::Current().random;
        // The modulo keeps the draw inside a short tray: with two pieces, 0 and 2 both give the
        // first.
        Shape* s = m_freeShapes[static_cast<size_t>(rnd.Range(0, 3)) % m_freeShapes.size()].get();
        if (s && !s->BlockDict().empty()) {
            auto it = s->BlockDict().begin();
            std::advance(it, rnd.Range(0, static_cast<int>(s->BlockDict().size())));
            carrier = it->second;
        }
        item = levels.RefreshItem();
    }
    if (item == ItemType::Empty) return;
    if (!carrier) {
        log::Error("怎么会没有呢");
        return;
    }
    carrier->SwitchItem(itemConfig.GetSprite(item), item);
    // The carrier is known only as a block, so the shape that owns it is searched for and told;
    // PieceOfShape reads the item through GetItemBlock().
    for (auto& ref : m_freeShapes)
        if (Shape* s = ref.get())
            for (auto& b : s->m_blocks)
                if (b == carrier) s->SetItemBlock(carrier);
}

bool Board::ReGenereShape(bool useProp) {
    if (gameFinished) return false;
    for (auto& ref : m_freeShapes)
        if (Shape* s = ref.get()) s->node()->Destroy();
    currentBlockNum = totalBlockNum;
    GenerateShape(true, useProp, false);
    PreCheckShapeMatch();
    return true;
}

bool Board::GenerateShapeForRecord() {
    const Player& record = PlayerDataMgr::Instance().UserData();
    // One piece a slot: a key that names no slot, or a slot a second key names ("0" and "00"), is
    // left out, so the tray holds what the board counts and the next tray comes when it empties.
    std::vector<std::pair<size_t, const ShapeFile*>> saved;
    std::vector<bool> filled(shapeContaints.size(), false);
    for (auto& [key, file] : record.m_shapeFileDict) {
        auto slot = ParseDecimalInt(key);
        if (!slot || *slot < 0 || static_cast<size_t>(*slot) >= shapeContaints.size() ||
            !shapeContaints[*slot]) {
            log::Error("saved tray: slot \"{}\" does not exist", key);
            continue;
        }
        if (filled[static_cast<size_t>(*slot)]) {
            log::Error("saved tray: slot \"{}\" holds a piece already; this one is left out", key);
            continue;
        }
        filled[static_cast<size_t>(*slot)] = true;
        saved.emplace_back(static_cast<size_t>(*slot), &file);
    }
    if (saved.empty()) return false;
    LevelMgr& levels = LevelMgr::Instance();
    levels.OnStartRound();
    m_readyFreeShapes.clear();
    m_freeShapes.clear();
    currentBlockNum = static_cast<int>(saved.size());
    for (const auto& [slot, piece] : saved) {
        const ShapeFile& file = *piece;
        // The piece is built from the library's record, so later snapshots never see a stale item;
        // one the library lacks from the board's own copy, since the next save replaces the record's.
        const ShapeFile* library = MapFileMgr<ShapeFile>::Instance().GetFile(file.levelID);
        if (!library) restoredShapes_.push_back(std::make_shared<const ShapeFile>(file));
        const ShapeFile& source = library ? *library : *restoredShapes_.back();
        m_readyFreeShapes.push_back(&source);
        Shape* s = GenerateShape(shapeContaints[slot], source);
        s->posIndex = static_cast<int>(slot);
        m_freeShapes.emplace_back(s);
        if (!file.mapAttribute) continue;
        for (auto& [cellKey, attribute] : file.mapAttribute->mapAttribute) {
            const size_t comma = cellKey.find(',');
            auto r = ParseDecimalInt(std::string_view(cellKey).substr(0, comma));
            auto c = comma == std::string::npos
                         ? std::nullopt
                         : ParseDecimalInt(std::string_view(cellKey).substr(comma + 1));
            BlockPtr block = r && c ? s->GetBlock({*r, *c}) : nullptr;
            if (!block || !IsValidItemType(attribute.value)) {
                log::Error("saved tray: slot {} has no block {} for its item", slot, cellKey);
                continue;
            }
            const auto item = static_cast<ItemType>(attribute.value);
            block->SwitchItem(itemConfig.GetSprite(item), item);
            s->SetItemBlock(block);
        }
    }
    levels.CalculateRefreshItemRoundInfo();
    return true;
}

// The shape keeps a pointer to the file, not a copy, so the file must outlive that use.
Shape* Board::GenerateShape(Node* target, const ShapeFile& file) {
    Shape* s = GenerateShape(target, file.getRunTimeMap());
    s->m_shapeFile = &file;
    return s;
}

Shape* Board::GenerateShape(Node* target, const IntGrid& data) {
    Engine& e = Engine::Current();
    Node* n = e.scene.CreateNode("freeShape", target);
    n->SetLocalPosition({0, 0, 0});
    n->SetLocalScale(Vec3::One());
    auto* box = n->AddComponent<BoxCollider2D>();
    box->size = {5, 5};
    const int rows = data.rows, cols = data.cols;
    auto half = [&](int count) {
        return pixelCellSize / 200 -
               (pixelCellSize * static_cast<float>(count) + pixelCellOffset * static_cast<float>(count - 1)) /
                   200;
    };
    const float l = half(cols), h = half(rows);
    const float down = TrayScale(cols, rows);
    n->SetLocalPosition({l * down, h * down, 0});
    box->offset = {-l, -h};
    Shape* s = n->AddComponent<Shape>();
    s->Init(cols, rows, data, n->position(), down, boardScale, {l, h});
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            if (data.cells[static_cast<size_t>((rows - 1 - r) * cols + c)] != 1) continue;
            BlockPtr block = CreateBlock(r, c, n, cellPreview, GameLayer::freeShapeLayer,
                                         static_cast<int>(ItemType::Normal));
            block->InitSprite(itemConfig.GetSprite(ItemType::Normal));
            s->AddBlock(block, r, c, block->sceneNode()->localPosition());
        }
    s->MakeFreeStateScale();
    return s;
}

}  // namespace qd
