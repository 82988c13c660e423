// The board: the square grid every level is played on, its blocks and its tray of shapes.
// One Board per game context (Board::instance()); it sets itself up as soon as its node is
// active. Its work is split by topic:
//   board.cpp         grid, blocks, level start, previews, skins
//   board_input.cpp   the per-frame drag input and the drop
//   board_kill.cpp    laying the model's clearings, hammer blows, bombs and colours onto the nodes
//   board_flow.cpp    the post-placement sequence, move availability, next level, revival
//   board_supply.cpp  which shapes come into the tray, and building them
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "context/execution_order.h"
#include "context/types.h"
#include "data/map_file.h"
#include "engine/components.h"
#include "engine/scheduler.h"
#include "gameplay/block.h"
#include "gameplay/board_config.h"
#include "gameplay/board_model.h"
#include "gameplay/shape.h"

namespace qd {

struct GuideRuntimeData;

class Board : public ComponentOf<Board> {
public:
    const char* TypeName() const override { return "Board"; }
    void Load(const nlohmann::json& f) override;
    std::unique_ptr<Component> Clone() const override;
    void Awake() override;
    void OnDestroy() override;
    void Update() override;
    int ExecutionOrder() const override { return execution_order::kBoardInput; }

    // The current context's board, or null before one was made.
    static Board* instance();
    // The level intro's window, which every restart shows first (known by its layout).
    static constexpr const char* kLevelIntroWindow = "UIPrefabs/Panel_GameStart/Panel_GameStart";

    // ---- grid and level start
    void StartLevel(int levelID);
    void ReStart();
    void LoadBoard(const LevelFile& levelFile);
    BlockPtr CreateBlock(int i, int j, Node* parent, const Node* prefab, GameLayer layer, int itemType);
    // The cell under a world position (row, col), not checked against the board; halves round to even.
    // Points beyond 2^20 cells give ±2^20 on their side, a NaN coordinate -2^20: off every board,
    // and never near the int limits.
    std::pair<int, int> locatePosition(Vec2 worldPos) const;
    // The same with the world-to-board transform (WorldToBoard) already at hand, for loops.
    std::pair<int, int> locatePosition(Vec2 worldPos, const Affine& worldToBoard) const;
    Affine WorldToBoard() const { return node()->WorldMatrix().Inverse(); }
    bool CanMatch(int row, int col) const;
    // Lays a block on its target cell, for the rules and the picture alike (a bomb counts down
    // from bombStep when one is given); action: it slides there.
    void PutBlock(const BlockPtr& block, bool action, int bombStep = BoardModel::kUnregistered);
    // The tutorial confines a placement by filling cells that hold no block (filled false frees them).
    void ConfineCell(int row, int col, bool filled);
    void ShowPreview(int row, int col);
    // The preview of a drop at the cells the shape's blocks now target: those cells, and the
    // blocks of every line and square it would clear lit. Changes no cell.
    void ShowDropPreview(const Shape& shape);
    void ResetPreview();
    void ChangeSkin(int skinID);
    float CheckFillRate() const;
    float Pitch() const { return (pixelCellSize + pixelCellOffset) / 100.0f; }
    // The board cell (row, col); null off the board.
    const BlockPtr& Cell(int row, int col) const;

    // ---- shapes and placement
    void PutShape(Shape* shape);
    bool CanShapeFileMatch(const ShapeFile& m_shapeFile, int mapRow, int mapCol) const;

    // ---- clearing, hammer, bombs: the model decides, the board shows
    // The kill set of the board as it is (PendingKills), its cells in clearing order (KillBlocks).
    void PreCheckKill();
    void CheckKill();
    Task CheckKillTask();
    // Lays logged changes onto the nodes, books the targets they met and plays their effects.
    void Apply(const CellChanges& changes);
    // The bombs' and colours' turn after a placement that did not win.
    void Settle();
    // Pays a clearing's coins into the record and the level's tally.
    void BookCoins(int coins);
    // Shows the coins of a clearing (already paid) flying from coinPosition, when there are any.
    void CalculateCoin(int coins, Vec3 coinPosition);
    // The second and later clearing placements in a row: their sound and a "Combo ×N" over the
    // cleared cells.
    void ShowStreak(int streak, const std::vector<BlockPtr>& cells);
    void PlayMagnetEff();
    bool HammerBlocks(Vec3 worldPos);
    void TryShowHammerBlocks(Vec3 worldPos);
    // A block lying on (row, col) becomes a bomb that counts down from its step.
    void PlantBomb(int row, int col);
    const std::vector<BlockPtr>& KillBlocks() const { return m_killBlocks; }

    // ---- availability, end, next level, revival
    void ConsumeShape();
    // The post-placement sequence of the latest drop is still under way (a magnet pause).
    bool PlacementRunning() const;
    bool PreCheckShapeMatch();
    void OnGameFinished() { gameFinished = true; }
    void NextLevel();
    void ContinueLevel();

    // ---- shape supply
    void GenerateShape(bool relieve, bool useProp, bool firstRound);
    // A fresh tray; false once the level has finished.
    bool ReGenereShape(bool useProp);
    // The saved tray of the record's snapshot; false (and nothing dealt) when it holds no piece.
    bool GenerateShapeForRecord();
    // One shape in the tray slot node target: from a library file, or from a grid whose row 0 is
    // the top row.
    Shape* GenerateShape(Node* target, const ShapeFile& file);
    Shape* GenerateShape(Node* target, const IntGrid& data);
    void GenerateShapeFile();
    void GenerateShapeForRelieve();
    // One relief candidate; forceMatch puts the first simple shape in slot 2.
    void GenerateShapeForRelieve(bool forceMatch);
    bool PreCheckShapeFileMatch() const;
    void GenerateShapeForTutorial(const GuideRuntimeData& guide);
    void GenerateShapeForDebug();

    // ---- read-only views other parts use
    const std::vector<BlockPtr>& MapDatas() const { return mapDatas; }
    std::vector<Shape*> FreeShapes() const;
    bool GameFinished() const { return gameFinished; }
    int CurrentLevelID() const { return currentLevelID; }
    BoardType Layout() const { return boardType; }
    int Rows() const { return rowSize; }
    int Cols() const { return colSize; }
    const ItemConfig& Items() const { return itemConfig; }
    // The tray's three slot nodes, where each dealt piece rests.
    const std::vector<Node*>& TraySlots() const { return shapeContaints; }
    // A tray piece is in the finger (picked up and not yet let go).
    bool IsDragging() const { return isDrag; }
    // The scale of a piece resting in the tray.
    float ShapeDownScale() const { return shapeDownScale; }
    // The scale a tray piece of cols x rows cells rests at: ShapeDownScale, or less for a piece
    // too long for its slot's box (TrayPieceBox), so neighbouring pieces keep a gap and a tall one
    // stays clear of the buttons below the tray.
    float TrayScale(int cols, int rows) const;
    Vec2 TrayPieceBox() const { return trayPieceBox; }
    // Pieces of the current tray still to be put down before the next tray comes.
    int PiecesLeft() const { return currentBlockNum; }
    // Pieces put down since the level started (a revival goes on counting).
    int Placements() const { return placements_; }
    // The template of an item cell (a block lying on the board).
    const Node* CellPreview() const { return cellPreview; }
    // What the latest PreCheckKill found: lines, squares, magnet lines and their cells.
    const KillSet& PendingKills() const { return kills_; }

    // The rules' view of the board: every cell with its item and bomb countdown, and the level's
    // colour order. The nodes show it; nothing else decides a rule.
    const BoardModel& Cells() const { return model_; }
    BoardModel Model() const { return model_; }

    // ---- developer trays: every tray dealt from the list, three numbers at a time
    bool DebugTrays() const { return debug; }
    const std::vector<int>& DebugShapeIDs() const { return debugShapeIDs; }
    void SetDebugTrays(bool on, std::vector<int> shapeIDs) {
        debug = on;
        debugShapeIDs = std::move(shapeIDs);
    }

private:
    static const BlockPtr kNoCell;
    Task ConsumeShapeSequence();

    // ---- settings (from the board prefab)
    int currentLevelID = 0;
    BoardType boardType = BoardType::_99;
    std::string boardConfig88, boardConfig99, boardConfig1010;  // resource paths of the layouts
    std::string itemConfigPath;
    std::string cellPreviewPath, gridPreviewPath;  // item-cell and grid-cell templates
    std::string chessBoardPath = "ChessBoard";     // child with the background sprite
    std::vector<std::string> shapeContaintPaths;   // the three tray slots
    float shapeDownScale = 0.65f;
    Vec2 trayPieceBox{3.0f, 2.9f};  // world units a resting tray piece may cover at most
    int totalBlockNum = 3;

    // ---- state
    ItemConfig itemConfig;
    BoardConfig currentBoardConfig;
    bool hasBoardConfig = false;
    float pixelCellSize = 100, pixelCellOffset = 10;
    int rowSize = 8, colSize = 8;
    float gridPixelPerUnit = 100;
    float boardScale = 1;
    int currentBlockNum = 3;
    int placements_ = 0;
    // A saved count past this is damage: no level takes a million placements.
    static constexpr int kMaxSavedPlacements = 1'000'000;
    const Node* cellPreview = nullptr;
    const Node* gridPreview = nullptr;
    SpriteRenderer* chessBoardSp = nullptr;
    std::vector<Node*> shapeContaints;
    BoardModel model_ = BoardModel(8, 8, false);
    CellChanges changes_;            // reused by every clearing, hammer blow and settling
    std::vector<BlockPtr> mapDatas;  // [row * colSize + col]: the nodes that show model_
    std::vector<CompRef<Shape>> m_freeShapes;
    std::vector<CompRef<Shape>> m_lockShapes;
    bool gameFinished = false;
    float currentLevelShapeK = 1;
    // Counts level starts; a clearing paused for magnets drops its work when a restart came in
    // between, since its kill set and the steps after it belong to the board that was left.
    int levelRun = 0;

    // input
    bool isDrag = false;
    CompRef<Shape> shape;

    // clearing (rebuilt by every PreCheckKill, reused in place)
    KillSet kills_;
    std::vector<BlockPtr> m_killBlocks;

    // supply
    std::vector<const ShapeFile*> m_readyFreeShapes;
    // Saved tray pieces the shape library lacks, which the tray's pieces point into.
    std::vector<std::shared_ptr<const ShapeFile>> restoredShapes_;
    bool isTutorial = false;
    bool debug = false;
    std::vector<int> debugShapeIDs;

    TaskId placementTask_ = 0;
    std::shared_ptr<const nlohmann::json> settings_;  // the prefab entry this board was read from
};

}  // namespace qd
