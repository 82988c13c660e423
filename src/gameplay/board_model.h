// The board's placement rules as a plain value: the grid's cells (item type, fill, bomb
// countdown), and what a piece does when it is put down (fit, kill set, clearing, coins, targets,
// then bombs and colours), with no nodes, no singletons and no scene. A copy is a few hundred
// bytes, so a search may copy it freely.
//
// It gives the answers the board component gives for the same cells:
//   - a piece fits when each of its cells lands on the board on a cell that is not filled; its
//     origin is its map's bottom-left cell, which may itself lie off the board when it is empty;
//   - the move-availability check tries only origins on the board (AnyPlaceable);
//   - a row or column clears when it is full (filled, a block or not), or when two or more plain
//     magnets (no ice) lie in it; magnet lines exist only for the line indices 0 to 8;
//   - on the 9x9 layout only, a full aligned 3x3 square clears too;
//   - the kill set holds the cleared lines' and squares' cells that carry a block, each once;
//   - coins for n lines and squares at once are n (n + 1) / 2.
// Magnets and colour blocks count as registered by their type alone; a bomb counts as registered
// when its countdown is not kUnregistered (a bomb carried in by a piece never is).
//
// The board component keeps one model as the truth of its cells and asks it for every rule: it
// lays the changes the model logs (CellChange) onto its nodes and animates them, and books the
// outcome's coins and targets; the bot searches copies.
//
// Two forms of the fit test and the kill set live side by side: the bit masks (Fits, Kills),
// which the search uses because they are several times faster, and plain loops over the cells
// (FitsByCells, KillsByCells) that read like the game's rules; tests hold them equal.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "context/types.h"
#include "data/map_file.h"

namespace qd {

// One bit per cell, row-major from the bottom-left, `cols` bits per row (at most 10 x 10 cells).
__extension__ typedef unsigned __int128 CellMask;

// Set cells. Counted in place: without a popcount instruction in the target's baseline the
// library's call costs more than the search around it.
inline int PopCount(CellMask m) {
    auto count = [](uint64_t x) {
        x -= (x >> 1) & 0x5555555555555555ULL;
        x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
        x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
        return static_cast<int>((x * 0x0101010101010101ULL) >> 56);
    };
    return count(static_cast<uint64_t>(m)) + count(static_cast<uint64_t>(m >> 64));
}

// A piece as the rules see it: its cells relative to the bottom-left cell of its map (row 0 is
// the bottom row), and the one cell that may carry an item; every other cell is a plain block.
class Piece {
public:
    static constexpr int kMaxCells = 25;

    Piece() = default;
    // The piece of a shape map stored top row first (a shape file's run-time map); cells holding 1
    // become blocks, as the shape builder makes them.
    static Piece FromGrid(const IntGrid& topRowFirst);
    // A piece from its cells, (row, col) with row 0 at the bottom; at most kMaxCells, each in 0..9.
    static Piece FromCells(std::span<const std::pair<int, int>> cells);

    // Lets the cell at (row, col) of the piece carry an item; false when the piece has no such cell.
    bool Carry(int row, int col, ItemType item);

    int Count() const { return count_; }
    int Row(int i) const { return rows_[static_cast<size_t>(i)]; }
    int Col(int i) const { return cols_[static_cast<size_t>(i)]; }
    // The tight box of the cells, relative to the origin.
    int MinRow() const { return minRow_; }
    int MinCol() const { return minCol_; }
    int Height() const { return height_; }
    int Width() const { return width_; }
    // The item carried (Empty for none) and the index of its cell (-1 for none).
    ItemType Item() const { return item_; }
    int ItemIndex() const { return itemIndex_; }
    // The cells as a mask with the tight box's bottom-left at bit 0, rows `stride` bits apart.
    CellMask Mask(int stride) const { return masks_[static_cast<size_t>(stride - kMinStride)]; }
    CellMask ItemMask(int stride) const;

    // Same cells and same carried item.
    bool operator==(const Piece& o) const;

private:
    static constexpr int kMinStride = 1;
    static constexpr int kMaxStride = 10;
    void Finish();

    std::array<int8_t, kMaxCells> rows_{};
    std::array<int8_t, kMaxCells> cols_{};
    int8_t count_ = 0;
    int8_t minRow_ = 0, minCol_ = 0, height_ = 0, width_ = 0;
    int8_t itemIndex_ = -1;
    ItemType item_ = ItemType::Empty;
    std::array<CellMask, kMaxStride - kMinStride + 1> masks_{};
};

// The item families.
constexpr bool IsIce(ItemType t) {
    switch (t) {
        case ItemType::NormalIce:
        case ItemType::NormalIce2:
        case ItemType::StarIce:
        case ItemType::StarIce2:
        case ItemType::MagnetIce:
        case ItemType::MagnetIce2:
        case ItemType::BoomIce:
        case ItemType::BoomIce2: return true;
        default: return false;
    }
}
// The item under all its ice (StarIce2 -> Star).
constexpr ItemType WithoutIce(ItemType t) {
    while (IsIce(t)) t = static_cast<ItemType>(static_cast<int>(t) - 1);
    return t;
}
constexpr bool IsBomb(ItemType t) {
    return t == ItemType::Boom || t == ItemType::BoomIce || t == ItemType::BoomIce2;
}
constexpr bool IsColour(ItemType t) {
    return static_cast<int>(t) >= static_cast<int>(ItemType::Color) &&
           static_cast<int>(t) <= static_cast<int>(ItemType::ColorRed);
}
// Anything but an empty cell or a plain block.
constexpr bool IsItem(ItemType t) { return static_cast<int>(t) > static_cast<int>(ItemType::Normal); }
// The key under which items lying on the board are counted: every ice cell under NormalIce2,
// every colour under Color, the rest under their type.
constexpr ItemType TallyKey(ItemType t) {
    if (IsIce(t)) return ItemType::NormalIce2;
    if (IsColour(t)) return ItemType::Color;
    return t;
}

// One step of a clearing, a hammer blow or the bombs' and colours' turn, in the order the board
// shows them; the board lays each onto its nodes.
struct CellChange {
    enum class Kind : uint8_t {
        Removed,     // the block left the board; counted: it counts for TargetOf(before)
        Peeled,      // one layer of ice went; after is what is left
        Thawed,      // the hammer took every layer of ice at once; a Removed follows
        Countdown,   // a plain bomb counted down to bombStep (0: it goes off)
        Exploded,    // a bomb at 0 blew up its 3x3 area (the area's changes came just before)
        Recoloured,  // a colour block turned to after
    };
    Kind kind = Kind::Removed;
    int8_t index = 0;  // row * cols + col
    ItemType before = ItemType::Empty;
    ItemType after = ItemType::Empty;
    int16_t bombStep = 0;
    bool counted = false;
    bool operator==(const CellChange&) const = default;
};
using CellChanges = std::vector<CellChange>;

// Which lines and squares a placement clears, and the cells whose blocks go.
struct KillSet {
    CellMask cells = 0;         // cells of the cleared lines and squares that carry a block
    uint16_t rows = 0;          // bit r: row r clears (full or magnet-linked)
    uint16_t cols = 0;          // bit c: column c clears
    uint16_t squares = 0;       // bit 3 * squareRow + squareCol: that square clears (9x9 only)
    bool magnetActive = false;  // some row or column clears because of magnets (the clearing pauses)

    int Lines() const;
    int Squares() const;
    // Lines and squares cleared at once: the coins' multiplier.
    int GoldN() const { return Lines() + Squares(); }
    bool operator==(const KillSet&) const = default;
};

// Coins for goldN lines and squares cleared at once: 1, 3, 6, 10, 15 for 1 to 5.
constexpr int CoinsForClear(int goldN) { return goldN * (goldN + 1) / 2; }
// The bonus of the streak-th clearing placement in a row (the first pays none).
constexpr int StreakBonus(int streak, int coinsPerStep) {
    return streak > 1 ? (streak - 1) * coinsPerStep : 0;
}

// What a placement, a hammer blow or the bombs' step did.
struct Outcome {
    KillSet kills;          // the clearing's (empty for the bombs' step)
    int coins = 0;          // the clearing's, its streak bonus included
    int blocksRemoved = 0;  // blocks that left the board
    int iceLayers = 0;      // ice layers peeled, the last ones included
    int bombsExploded = 0;
    // Items that count for a target, by the target they count for: NormalIce2 for each item that
    // lost its last ice, Star, Magnet, Boom (a bomb still counting down) and the colour a colour
    // block showed (a Color block counts for the first colour of the level's order).
    std::array<int16_t, kItemTypeCount> gained{};

    void Add(const Outcome& o);
    // Some item counted for a target.
    bool AnyGained() const;
};

class BoardModel {
public:
    static constexpr int kMaxSide = 10;
    static constexpr int kMaxColours = 16;
    // The registered countdown of a bomb that is not registered (for cells without a bomb too).
    static constexpr int16_t kUnregistered = INT16_MIN;

    // An empty board of rows x cols (1 to 10 each); squares: whether full 3x3 squares clear.
    BoardModel(int rows, int cols, bool squares);
    // The empty board of a layout: 8x8, 9x9 with squares, 10x10.
    static BoardModel ForLayout(BoardType type);

    int Rows() const { return rows_; }
    int Cols() const { return cols_; }
    bool HasSquares() const { return squares_; }
    bool OnBoard(int row, int col) const { return row >= 0 && col >= 0 && row < rows_ && col < cols_; }
    // The bit of a cell on the board.
    CellMask Bit(int row, int col) const;
    // Every cell of the board.
    CellMask All() const;

    // Lays a block of `type` (not Empty) on a cell, filling it. A bomb type takes `bombStep` as
    // its registered countdown; pass kUnregistered for a bomb the level does not count down.
    void Lay(int row, int col, ItemType type, int bombStep = 5);
    // Fills a cell without a block (the tutorial confines the first placement this way).
    void Fill(int row, int col);
    // On an empty board: plain blocks on the cells of `blocks`, and every cell of `filled` (which
    // holds them) filled, in one step.
    void LayPlain(CellMask filled, CellMask blocks);
    void Clear(int row, int col);
    // The colour order of the level (Discolor_deploy); at most kMaxColours, the rest is ignored.
    void SetColourOrder(std::span<const ItemType> order);
    // Coins each step of a streak adds (Gold_Streak): the n-th clearing placement in a row pays
    // (n - 1) times as much on top of its clearing.
    void SetStreakBonus(int coinsPerStep) {
        streakBonus_ = static_cast<int16_t>(std::clamp(coinsPerStep, 0, 1000));
    }
    // Clearing placements in a row, counted from 1 at the first; a placement that clears nothing
    // sets it to 0 (the hammer and the bombs leave it).
    int Streak() const { return streak_; }
    // What clearing the kill set now would pay: its lines and squares, and its streak bonus.
    int CoinsFor(const KillSet& kills) const;

    // Off the board: Empty, not filled, kUnregistered.
    ItemType Type(int row, int col) const;
    bool Filled(int row, int col) const;
    int BombStep(int row, int col) const;
    // The same by cell index (row * Cols() + col), which must lie on the board: for loops over a mask.
    ItemType TypeAt(int index) const { return static_cast<ItemType>(At(index).type); }
    int BombStepAt(int index) const { return At(index).bombStep; }
    CellMask FilledMask() const { return filled_; }
    CellMask BlockMask() const { return blocks_; }
    // Cells of plain magnets, the ones that link lines.
    CellMask MagnetMask() const { return magnets_; }
    // Cells holding anything but a plain block.
    CellMask SpecialMask() const { return specials_; }

    // The piece fits with its origin on (row, col), which may lie off the board.
    bool Fits(const Piece& piece, int row, int col) const;
    bool FitsByCells(const Piece& piece, int row, int col) const;
    // Every place the piece fits at once: bit (r, c) is set when the piece fits with the
    // bottom-left corner of its cells' box on (r, c), that is with its origin on
    // (r - MinRow(), c - MinCol()). Empty for a piece without cells.
    CellMask FitMask(const Piece& piece) const;
    // Some origin on the board fits the piece (the game's availability test for one shape).
    bool PlaceableSomewhere(const Piece& piece) const;
    // The same from the piece's FitMask, for a caller that has it already.
    bool PlaceableSomewhere(const Piece& piece, CellMask fitMask) const;
    // Some piece is placeable somewhere; false for none. A level fails when this is false.
    bool AnyPlaceable(std::span<const Piece> pieces) const;

    // The kill set of the board as it is, and as if the piece were put at (row, col), which must fit.
    KillSet Kills() const;
    KillSet Kills(const Piece& piece, int row, int col) const;
    KillSet KillsByCells(const Piece& piece, int row, int col) const;

    // The 3x3 area around a cell, clipped to the board; empty when the centre is off the board.
    CellMask Area3x3(int row, int col) const;
    CellMask HammerArea(int row, int col) const { return Area3x3(row, col); }
    CellMask BombArea(int row, int col) const { return Area3x3(row, col); }

    // Puts the piece down at (row, col), which must fit, and runs the clearing: full lines and
    // squares and magnet lines go, ice peels by one layer, coins are paid. The same as Put, then
    // Clear of the kill set Put returned.
    Outcome Place(const Piece& piece, int row, int col);
    // Lays the piece's cells (its item registered as it lies: a bomb never counts down) without
    // clearing anything, and returns the kill set of the board as it now is.
    KillSet Put(const Piece& piece, int row, int col);
    // The clearing of a kill set found earlier (the board waits for its magnets in between):
    // cells that were emptied meanwhile are passed over. With a log, every change is appended in
    // the order the game shows them: rows from the bottom, then columns, then squares.
    Outcome Clear(const KillSet& kills, CellChanges* log = nullptr);
    // What follows a placement that did not win the level: plain bombs count down and those at 1
    // or less blow up their 3x3 area; then every colour block steps to the next colour.
    Outcome Settle(CellChanges* log = nullptr);
    // The hammer on (row, col): every block of the area goes, ice and all. None off the board.
    std::optional<Outcome> Hammer(int row, int col, CellChanges* log = nullptr);

    // The kill set's cells in the order the clearing takes them (see Clear); returns the count.
    int ClearOrder(const KillSet& kills, std::array<int8_t, kMaxSide * kMaxSide>& order) const;
    // Items lying on the board under a tally key (see TallyKey).
    int Tally(ItemType key) const;

    // The target an item of `type` counts for when it leaves the board; Empty for none.
    ItemType TargetOf(ItemType type) const;
    ItemType NextColour(ItemType type) const;

    // Same cells, layout and colour order.
    bool operator==(const BoardModel& o) const;

private:
    struct Cell {
        uint8_t type = 0;
        bool filled = false;
        int16_t bombStep = kUnregistered;
    };
    int Index(int row, int col) const { return row * cols_ + col; }
    const Cell& At(int i) const { return cells_[static_cast<size_t>(i)]; }
    Cell& At(int i) { return cells_[static_cast<size_t>(i)]; }
    void SetType(int i, ItemType t);
    void KillBlock(int i, bool removeAllIce, Outcome& out, CellChanges* log);
    void KillCells(CellMask cells, bool removeAllIce, Outcome& out, CellChanges* log);
    // Lays the piece's cells one by one, those off the board skipped.
    void PlaceCells(const Piece& piece, int row, int col);
    KillSet KillsOf(CellMask filled, CellMask blocks, CellMask magnets) const;

    std::array<Cell, kMaxSide * kMaxSide> cells_{};
    CellMask filled_ = 0;
    CellMask blocks_ = 0;
    CellMask magnets_ = 0;
    CellMask specials_ = 0;
    CellMask settlers_ = 0;  // plain bombs and colour blocks: the cells Settle steps
    int8_t rows_ = 0, cols_ = 0;
    bool squares_ = false;
    int8_t colourCount_ = 0;
    int16_t streak_ = 0;
    int16_t streakBonus_ = 0;
    std::array<uint8_t, kMaxColours> colours_{};
    // Counts the streak for a placement's kill set and returns its coins.
    int PayPlacement(const KillSet& kills);
};

}  // namespace qd
