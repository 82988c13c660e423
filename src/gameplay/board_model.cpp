#include "gameplay/board_model.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace qd {

namespace {

// Shifts need a 128-bit one: cell indices reach 99, and shifting a plain int that far is
// undefined.
constexpr CellMask kOne = 1;

// The masks of one rows x cols layout: each row, each column, each aligned 3x3 square that lies
// wholly on the board (zero for one that does not).
struct LayoutMasks {
    // Bits depend on the column count, so each layout needs its own masks. Row 1 is bits 8 to 15
    // on 8 columns but bits 9 to 17 on 9.
    std::array<CellMask, BoardModel::kMaxSide> row{};
    std::array<CellMask, BoardModel::kMaxSide> col{};
    std::array<CellMask, 9> square{};
    // The rows below k, the columns left of k.
    std::array<CellMask, BoardModel::kMaxSide + 1> rowsBelow{};
    // Entry 0 is empty, and entries beyond the board's width repeat the whole board, so a count
    // from 0 to 10 can be used as an index directly.
    std::array<CellMask, BoardModel::kMaxSide + 1> colsBelow{};
};

// The table for all layouts is built on the first call and lives until the program ends, so the
// returned reference stays valid. Both arguments must lie in 0 to 10, which the BoardModel
// constructor ensures by clamping.
const LayoutMasks& MasksFor(int rows, int cols) {
    static const auto table = [] {
        std::array<LayoutMasks, (BoardModel::kMaxSide + 1) * (BoardModel::kMaxSide + 1)> t{};
        for (int rs = 1; rs <= BoardModel::kMaxSide; ++rs)
            for (int cs = 1; cs <= BoardModel::kMaxSide; ++cs) {
                LayoutMasks& m = t[static_cast<size_t>(rs * (BoardModel::kMaxSide + 1) + cs)];
                for (int r = 0; r < rs; ++r)
                    for (int c = 0; c < cs; ++c) {
                        const CellMask bit = kOne << (r * cs + c);
                        m.row[static_cast<size_t>(r)] |= bit;
                        m.col[static_cast<size_t>(c)] |= bit;
                    }
                for (int k = 1; k <= BoardModel::kMaxSide; ++k) {
                    m.rowsBelow[static_cast<size_t>(k)] = m.rowsBelow[static_cast<size_t>(k - 1)] |
                                                          (k <= rs ? m.row[static_cast<size_t>(k - 1)] : 0);
                    m.colsBelow[static_cast<size_t>(k)] = m.colsBelow[static_cast<size_t>(k - 1)] |
                                                          (k <= cs ? m.col[static_cast<size_t>(k - 1)] : 0);
                }
                for (int s = 0; s < 9; ++s) {
                    const int r0 = 3 * (s / 3), c0 = 3 * (s % 3);
                    // A square that would cross the edge keeps a zero mask. An 8x8 layout
                    // therefore has squares 0, 1, 3 and 4 only.
                    if (r0 + 3 > rs || c0 + 3 > cs) continue;
                    for (int r = r0; r < r0 + 3; ++r)
                        for (int c = c0; c < c0 + 3; ++c)
                            m.square[static_cast<size_t>(s)] |= kOne << (r * cs + c);
                }
            }
        return t;
    }();
    return table[static_cast<size_t>(rows * (BoardModel::kMaxSide + 1) + cols)];
}

// Visits set bits from lowest to highest; part & (part - 1) drops the lowest one, so 10100 in
// binary gives 2, then 4. The mask is a copy, so the callback may change the board's own masks. It
// is split in halves because std::countr_zero is used on 64-bit values.
template <typename F>
void ForEachBit(CellMask m, F&& f) {
    for (uint64_t part = static_cast<uint64_t>(m); part; part &= part - 1) f(std::countr_zero(part));
    for (uint64_t part = static_cast<uint64_t>(m >> 64); part; part &= part - 1)
        f(64 + std::countr_zero(part));
}

}  // namespace

// ---- Piece

Piece Piece::FromGrid(const IntGrid& topRowFirst) {
    Piece p;
    for (int r = 0; r < topRowFirst.rows; ++r)
        for (int c = 0; c < topRowFirst.cols; ++c) {
            // Flips the map so that row 0 becomes the bottom: in a map of 3 rows, r = 0 reads
            // stored row 2. Values other than 1 are treated as gaps.
            if (topRowFirst.cells[static_cast<size_t>((topRowFirst.rows - 1 - r) * topRowFirst.cols + c)] !=
                1)
                continue;
            // Cells beyond the 25-cell limit or the 10x10 range are dropped silently; the rest of
            // the piece is kept.
            if (p.count_ == kMaxCells || r >= kMaxStride || c >= kMaxStride) continue;
            p.rows_[static_cast<size_t>(p.count_)] = static_cast<int8_t>(r);
            p.cols_[static_cast<size_t>(p.count_)] = static_cast<int8_t>(c);
            ++p.count_;
        }
    p.Finish();
    return p;
}

// Keeps the cells in the order given, which operator== depends on. Cells out of range are skipped
// rather than failing the whole piece.
Piece Piece::FromCells(std::span<const std::pair<int, int>> cells) {
    Piece p;
    for (auto [r, c] : cells) {
        if (p.count_ == kMaxCells || r < 0 || c < 0 || r >= kMaxStride || c >= kMaxStride) continue;
        p.rows_[static_cast<size_t>(p.count_)] = static_cast<int8_t>(r);
        p.cols_[static_cast<size_t>(p.count_)] = static_cast<int8_t>(c);
        ++p.count_;
    }
    p.Finish();
    return p;
}

// Must run after the last cell is added, since the box and the masks are derived from the cells. A
// piece without cells keeps its zero box and masks.
void Piece::Finish() {
    if (count_ == 0) return;
    int minR = kMaxStride, minC = kMaxStride, maxR = -1, maxC = -1;
    for (int i = 0; i < count_; ++i) {
        minR = std::min(minR, Row(i));
        minC = std::min(minC, Col(i));
        maxR = std::max(maxR, Row(i));
        maxC = std::max(maxC, Col(i));
    }
    minRow_ = static_cast<int8_t>(minR);
    minCol_ = static_cast<int8_t>(minC);
    height_ = static_cast<int8_t>(maxR - minR + 1);
    width_ = static_cast<int8_t>(maxC - minC + 1);
    // Cells (0,1), (1,1) and (1,2) have their box corner at (0,1), so at stride 9 they become bits
    // 0, 9 and 10. At strides narrower than the piece the rows overlap, so a mask is meaningful
    // only on boards at least as wide as the piece.
    for (int stride = kMinStride; stride <= kMaxStride; ++stride) {
        CellMask m = 0;
        for (int i = 0; i < count_; ++i) m |= kOne << ((Row(i) - minR) * stride + (Col(i) - minC));
        masks_[static_cast<size_t>(stride - kMinStride)] = m;
    }
}

// A piece holds one item at most, so a second successful call replaces the first. When no cell
// matches, the carried item stays as it was.
bool Piece::Carry(int row, int col, ItemType item) {
    for (int i = 0; i < count_; ++i)
        if (Row(i) == row && Col(i) == col) {
            itemIndex_ = static_cast<int8_t>(i);
            item_ = item;
            return true;
        }
    return false;
}

// Measured from the same box corner as Mask, so one shift moves both to their place on the board.
CellMask Piece::ItemMask(int stride) const {
    if (itemIndex_ < 0) return 0;
    return kOne << ((Row(itemIndex_) - minRow_) * stride + (Col(itemIndex_) - minCol_));
}

// Compares cells by position in the list: the same shape built in a different cell order is not
// equal.
bool Piece::operator==(const Piece& o) const {
    if (count_ != o.count_ || itemIndex_ != o.itemIndex_ || item_ != o.item_) return false;
    for (int i = 0; i < count_; ++i)
        if (Row(i) != o.Row(i) || Col(i) != o.Col(i)) return false;
    return true;
}

// ---- KillSet, Outcome

namespace {
// Set bits of a line set, counted in place for the reason PopCount is.
int CountLines(uint32_t x) {
    x -= (x >> 1) & 0x5555u;
    x = (x & 0x3333u) + ((x >> 2) & 0x3333u);
    x = (x + (x >> 4)) & 0x0f0fu;
    return static_cast<int>((x + (x >> 8)) & 0x1fu);
}
}  // namespace

int KillSet::Lines() const { return CountLines(rows) + CountLines(cols); }
int KillSet::Squares() const { return CountLines(squares); }

// Sums the counters but leaves kills as it is, so a total does not describe the clearing of the
// outcome added to it.
void Outcome::Add(const Outcome& o) {
    coins += o.coins;
    blocksRemoved += o.blocksRemoved;
    iceLayers += o.iceLayers;
    bombsExploded += o.bombsExploded;
    for (size_t i = 0; i < gained.size(); ++i) gained[i] = static_cast<int16_t>(gained[i] + o.gained[i]);
}

bool Outcome::AnyGained() const {
    // The counts only ever go up from zero, so any set bit is a gain; read as words, the search's
    // many outcomes with nothing gained cost a handful of instructions.
    static_assert(sizeof(gained) % sizeof(uint32_t) == 0);
    uint32_t any = 0;
    for (size_t at = 0; at < sizeof(gained); at += sizeof(uint32_t)) {
        uint32_t word;
        std::memcpy(&word, reinterpret_cast<const char*>(gained.data()) + at, sizeof word);
        any |= word;
    }
    return any != 0;
}

// ---- BoardModel: cells

BoardModel::BoardModel(int rows, int cols, bool squares)
    : rows_(static_cast<int8_t>(std::clamp(rows, 1, kMaxSide))),
      cols_(static_cast<int8_t>(std::clamp(cols, 1, kMaxSide))),
      squares_(squares) {}

BoardModel BoardModel::ForLayout(BoardType type) {
    switch (type) {
        case BoardType::_88: return BoardModel(8, 8, false);
        case BoardType::_99: return BoardModel(9, 9, true);
        default: return BoardModel(10, 10, false);
    }
}

// Returning zero off the board lets Area3x3 clip simply by OR-ing neighbours together.
CellMask BoardModel::Bit(int row, int col) const { return OnBoard(row, col) ? kOne << Index(row, col) : 0; }

// The 128 case avoids a shift by the full width, which is undefined. With sides up to 10, n is at
// most 100; for 8x8 the result is the low 64 bits.
CellMask BoardModel::All() const {
    const int n = rows_ * cols_;
    return n == 128 ? ~CellMask{0} : (kOne << n) - 1;
}

void BoardModel::SetType(int i, ItemType t) {
    At(i).type = static_cast<uint8_t>(t);
    const CellMask bit = kOne << i;
    blocks_ = t == ItemType::Empty ? blocks_ & ~bit : blocks_ | bit;
    specials_ = static_cast<int>(t) > static_cast<int>(ItemType::Normal) ? specials_ | bit : specials_ & ~bit;
    magnets_ = t == ItemType::Magnet ? magnets_ | bit : magnets_ & ~bit;
    settlers_ = t == ItemType::Boom || IsColour(t) ? settlers_ | bit : settlers_ & ~bit;
}

void BoardModel::Lay(int row, int col, ItemType type, int bombStep) {
    if (!OnBoard(row, col) || type == ItemType::Empty) return;
    const int i = Index(row, col);
    SetType(i, type);
    At(i).filled = true;
    filled_ |= kOne << i;
    // Only bomb types keep a countdown. The lower clamp bound equals kUnregistered, so that value
    // passes through unchanged.
    At(i).bombStep = IsBomb(type) ? static_cast<int16_t>(std::clamp(bombStep, -32768, 32767)) : kUnregistered;
}

// Such a cell helps to complete a line but is absent from blocks_, so the clearing never removes
// it and it stays filled afterwards.
void BoardModel::Fill(int row, int col) {
    if (!OnBoard(row, col)) return;
    At(Index(row, col)).filled = true;
    filled_ |= kOne << Index(row, col);
}

// Does not touch specials_, magnets_ or countdowns, which is why the board must be empty
// beforehand. Bits off the board, and blocks outside filled, are trimmed.
void BoardModel::LayPlain(CellMask filled, CellMask blocks) {
    filled &= All();
    blocks &= filled;
    ForEachBit(filled, [&](int i) { At(i).filled = true; });
    ForEachBit(blocks, [&](int i) { At(i).type = static_cast<uint8_t>(ItemType::Normal); });
    filled_ |= filled;
    blocks_ |= blocks;
}

void BoardModel::Clear(int row, int col) {
    if (!OnBoard(row, col)) return;
    const int i = Index(row, col);
    SetType(i, ItemType::Empty);
    At(i) = Cell{};
    filled_ &= ~(kOne << i);
}

void BoardModel::SetColourOrder(std::span<const ItemType> order) {
    colourCount_ = static_cast<int8_t>(std::min<size_t>(order.size(), kMaxColours));
    for (int i = 0; i < colourCount_; ++i)
        colours_[static_cast<size_t>(i)] = static_cast<uint8_t>(order[static_cast<size_t>(i)]);
}

ItemType BoardModel::Type(int row, int col) const {
    return OnBoard(row, col) ? static_cast<ItemType>(At(Index(row, col)).type) : ItemType::Empty;
}

bool BoardModel::Filled(int row, int col) const { return OnBoard(row, col) && At(Index(row, col)).filled; }

int BoardModel::BombStep(int row, int col) const {
    return OnBoard(row, col) ? At(Index(row, col)).bombStep : kUnregistered;
}

bool BoardModel::operator==(const BoardModel& o) const {
    if (rows_ != o.rows_ || cols_ != o.cols_ || squares_ != o.squares_ || colourCount_ != o.colourCount_ ||
        streak_ != o.streak_ || streakBonus_ != o.streakBonus_)
        return false;
    if (!std::equal(colours_.begin(), colours_.begin() + colourCount_, o.colours_.begin())) return false;
    for (int i = 0; i < rows_ * cols_; ++i)
        if (At(i).type != o.At(i).type || At(i).filled != o.At(i).filled ||
            At(i).bombStep != o.At(i).bombStep)
            return false;
    return true;
}

// ---- fit test

bool BoardModel::Fits(const Piece& piece, int row, int col) const {
    if (piece.Count() == 0) return true;
    // An origin off the board can be valid: a piece with MinCol 1 placed at column -1 has its box
    // at column 0.
    const int r0 = row + piece.MinRow(), c0 = col + piece.MinCol();
    // Has to come before the shift: a negative shift is undefined, and a box past the right edge
    // would wrap its bits into the next row.
    if (r0 < 0 || c0 < 0 || r0 + piece.Height() > rows_ || c0 + piece.Width() > cols_) return false;
    return ((piece.Mask(cols_) << (r0 * cols_ + c0)) & filled_) == 0;
}

bool BoardModel::FitsByCells(const Piece& piece, int row, int col) const {
    for (int i = 0; i < piece.Count(); ++i) {
        const int r = row + piece.Row(i), c = col + piece.Col(i);
        if (!OnBoard(r, c) || At(Index(r, c)).filled) return false;
    }
    return true;
}

// Starts from each corner where the box stays on the board, then lets every cell of the piece
// strike out corners. On 9 rows a piece of height 3 leaves corner rows 0 to 6.
CellMask BoardModel::FitMask(const Piece& piece) const {
    if (piece.Count() == 0 || piece.Height() > rows_ || piece.Width() > cols_) return 0;
    const LayoutMasks& m = MasksFor(rows_, cols_);
    const CellMask empty = All() & ~filled_;
    CellMask fits = m.rowsBelow[static_cast<size_t>(rows_ - piece.Height() + 1)] &
                    m.colsBelow[static_cast<size_t>(cols_ - piece.Width() + 1)];
    // Shifting the empty cells down by a cell's offset lines them up with the corner. On 9 columns
    // a cell one up and one right has offset 10, so corner 0 survives only if bit 10 is empty.
    for (int i = 0; i < piece.Count() && fits; ++i)
        fits &= empty >> ((piece.Row(i) - piece.MinRow()) * cols_ + piece.Col(i) - piece.MinCol());
    return fits;
}

bool BoardModel::PlaceableSomewhere(const Piece& piece) const {
    return piece.Count() == 0 || PlaceableSomewhere(piece, FitMask(piece));
}

bool BoardModel::PlaceableSomewhere(const Piece& piece, CellMask fitMask) const {
    if (piece.Count() == 0) return true;
    // Origins on the board only: the box corner at least (MinRow, MinCol) from the edges.
    const LayoutMasks& m = MasksFor(rows_, cols_);
    const CellMask originOnBoard = ~m.rowsBelow[static_cast<size_t>(std::min<int>(piece.MinRow(), rows_))] &
                                   ~m.colsBelow[static_cast<size_t>(std::min<int>(piece.MinCol(), cols_))];
    return (fitMask & originOnBoard) != 0;
}

bool BoardModel::AnyPlaceable(std::span<const Piece> pieces) const {
    return std::any_of(pieces.begin(), pieces.end(), [&](const Piece& p) { return PlaceableSomewhere(p); });
}

// ---- kill set

namespace {

// Bit i set when bits i, i + step, ..., i + (n - 1) step of `m` all are: the AND of n shifted
// copies, built by doubling runs (n = 9 takes four folds instead of eight).
inline CellMask FoldedOnto(CellMask m, int n, int step) {
    CellMask run = m;  // covers `have` steps
    int have = 1;
    while (have * 2 <= n) {
        run &= run >> (have * step);
        have *= 2;
    }
    if (have < n) run &= run >> ((n - have) * step);
    return run;
}

// The kill set on a rows x cols board; with Rows and Cols given, the folds below shift by
// constants, several times cheaper on 128-bit masks than shifts by a variable.
template <int Rows, int Cols>
KillSet KillsOn(int rowsAtRun, int colsAtRun, bool squares, CellMask filled, CellMask blocks,
                CellMask magnets) {
    const int rows = Rows ? Rows : rowsAtRun, cols = Cols ? Cols : colsAtRun;
    const LayoutMasks& m = MasksFor(rows, cols);
    KillSet k;
    CellMask lines = 0;
    // Every line at once: folding the board onto its first column (its first row) leaves a bit on
    // each row's (column's) first cell that is set when the whole line is filled.
    const CellMask fullRows = FoldedOnto(filled, cols, 1) & m.col[0];
    const CellMask fullCols = FoldedOnto(filled, rows, cols) & m.row[0];
    ForEachBit(fullRows, [&](int i) {
        const int r = i / cols;
        k.rows = static_cast<uint16_t>(k.rows | 1u << r);
        lines |= m.row[static_cast<size_t>(r)];
    });
    ForEachBit(fullCols, [&](int c) {
        k.cols = static_cast<uint16_t>(k.cols | 1u << c);
        lines |= m.col[static_cast<size_t>(c)];
    });
    if (magnets) {
        // More than one magnet in a line; magnet lines stop at index 8 whatever the board's size.
        auto linked = [&](CellMask line) {
            const CellMask in = magnets & line;
            return (in & (in - 1)) != 0;
        };
        for (int r = 0; r < std::min<int>(rows, 9); ++r)
            if (linked(m.row[static_cast<size_t>(r)])) {
                k.magnetActive = true;
                k.rows = static_cast<uint16_t>(k.rows | 1u << r);
                lines |= m.row[static_cast<size_t>(r)];
            }
        for (int c = 0; c < std::min<int>(cols, 9); ++c)
            if (linked(m.col[static_cast<size_t>(c)])) {
                k.magnetActive = true;
                k.cols = static_cast<uint16_t>(k.cols | 1u << c);
                lines |= m.col[static_cast<size_t>(c)];
            }
    }
    if (squares) {
        // Folded by three along rows, then columns: a bit left on a square's bottom-left cell
        // says the whole square is filled.
        const CellMask full = FoldedOnto(FoldedOnto(filled, 3, 1), 3, cols);
        for (int s = 0; s < 9; ++s) {
            const CellMask sq = m.square[static_cast<size_t>(s)];
            if (sq && (full & sq & (~sq + 1))) {
                k.squares = static_cast<uint16_t>(k.squares | 1u << s);
                lines |= sq;
            }
        }
    }
    k.cells = lines & blocks;
    return k;
}

}  // namespace

KillSet BoardModel::KillsOf(CellMask filled, CellMask blocks, CellMask magnets) const {
    // The three shipped layouts, square all of them.
    const int side = rows_ == cols_ ? rows_ : 0;
    if (side == 8) return KillsOn<8, 8>(8, 8, squares_, filled, blocks, magnets);
    if (side == 9) return KillsOn<9, 9>(9, 9, squares_, filled, blocks, magnets);
    if (side == 10) return KillsOn<10, 10>(10, 10, squares_, filled, blocks, magnets);
    return KillsOn<0, 0>(rows_, cols_, squares_, filled, blocks, magnets);
}

KillSet BoardModel::Kills() const { return KillsOf(filled_, blocks_, magnets_); }

// Lays the piece on copies of the masks, so the board stays unchanged. The shift is valid only for
// a placement that fits. Of the carried items only a plain magnet changes the result, since other
// items clear as any block does.
KillSet BoardModel::Kills(const Piece& piece, int row, int col) const {
    if (piece.Count() == 0) return Kills();
    const int shift = (row + piece.MinRow()) * cols_ + col + piece.MinCol();
    const CellMask p = piece.Mask(cols_) << shift;
    const CellMask magnet = piece.Item() == ItemType::Magnet ? piece.ItemMask(cols_) << shift : 0;
    return KillsOf(filled_ | p, blocks_ | p, magnets_ | magnet);
}

KillSet BoardModel::KillsByCells(const Piece& piece, int row, int col) const {
    // The game's loops, over the cells with the piece laid on them.
    std::array<Cell, kMaxSide* kMaxSide> cells = cells_;
    for (int i = 0; i < piece.Count(); ++i) {
        const int r = row + piece.Row(i), c = col + piece.Col(i);
        if (!OnBoard(r, c)) continue;
        Cell& cell = cells[static_cast<size_t>(Index(r, c))];
        cell.filled = true;
        cell.type = static_cast<uint8_t>(i == piece.ItemIndex() ? piece.Item() : ItemType::Normal);
    }
    auto at = [&](int r, int c) -> const Cell& { return cells[static_cast<size_t>(Index(r, c))]; };
    std::array<bool, kMaxSide> rowClears{}, colClears{};
    for (int r = 0; r < rows_; ++r) rowClears[static_cast<size_t>(r)] = true;
    for (int c = 0; c < cols_; ++c) colClears[static_cast<size_t>(c)] = true;
    // Each line is assumed full until a gap is found; one unfilled cell rules out both its row and
    // its column. Magnet links may turn a line back on afterwards.
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < cols_; ++c)
            if (!at(r, c).filled)
                rowClears[static_cast<size_t>(r)] = colClears[static_cast<size_t>(c)] = false;
    KillSet k;
    // Indices run to 8 on any board. On 8x8 the last one matches no cell, so its counts stay at
    // zero.
    for (int i = 0; i <= 8; ++i) {
        int inCol = 0, inRow = 0;
        for (int r = 0; r < rows_; ++r)
            for (int c = 0; c < cols_; ++c)
                if (static_cast<ItemType>(at(r, c).type) == ItemType::Magnet) {
                    if (c == i) ++inCol;
                    if (r == i) ++inRow;
                }
        if (inRow > 1 && i < rows_) rowClears[static_cast<size_t>(i)] = true;
        if (inCol > 1 && i < cols_) colClears[static_cast<size_t>(i)] = true;
        if (inRow > 1 || inCol > 1) k.magnetActive = true;
    }
    // Setting a bit twice changes nothing, so cells shared by rows, columns and squares need no
    // check for repeats.
    auto take = [&](int r, int c) {
        if (at(r, c).type != 0) k.cells |= kOne << Index(r, c);
    };
    for (int r = 0; r < rows_; ++r)
        if (rowClears[static_cast<size_t>(r)]) {
            k.rows = static_cast<uint16_t>(k.rows | 1u << r);
            for (int c = 0; c < cols_; ++c) take(r, c);
        }
    for (int c = 0; c < cols_; ++c)
        if (colClears[static_cast<size_t>(c)]) {
            k.cols = static_cast<uint16_t>(k.cols | 1u << c);
            for (int r = 0; r < rows_; ++r) take(r, c);
        }
    if (!squares_) return k;
    for (int s = 0; s < 9; ++s) {
        const int r0 = 3 * (s / 3), c0 = 3 * (s % 3);
        bool full = true;
        for (int r = r0; r < r0 + 3; ++r)
            for (int c = c0; c < c0 + 3; ++c)
                if (!OnBoard(r, c) || !at(r, c).filled) full = false;
        if (!full) continue;
        k.squares = static_cast<uint16_t>(k.squares | 1u << s);
        for (int r = r0; r < r0 + 3; ++r)
            for (int c = c0; c < c0 + 3; ++c) take(r, c);
    }
    return k;
}

// At a corner such as (0, 0) only four of the nine cells remain.
CellMask BoardModel::Area3x3(int row, int col) const {
    if (!OnBoard(row, col)) return 0;
    CellMask m = 0;
    for (int r = row - 1; r <= row + 1; ++r)
        for (int c = col - 1; c <= col + 1; ++c) m |= Bit(r, c);
    return m;
}

// ---- clearing and what follows

ItemType BoardModel::NextColour(ItemType type) const {
    const ItemType first = colourCount_ ? static_cast<ItemType>(colours_[0]) : ItemType::Empty;
    if (type == ItemType::Color) return first;
    if (!IsColour(type)) return ItemType::Empty;
    // Searches from the end, so when a colour occurs twice in the order its last position decides.
    // The last colour wraps to the first: with three colours, index 2 leads to index 0. A colour
    // missing from the order also goes to the first.
    for (int i = colourCount_; i-- > 0;)
        if (static_cast<ItemType>(colours_[static_cast<size_t>(i)]) == type)
            return static_cast<ItemType>(colours_[static_cast<size_t>(i + 1 < colourCount_ ? i + 1 : 0)]);
    return first;
}

// Any iced type counts as NormalIce2, whatever lies beneath. A specific colour counts as itself,
// without stepping on.
ItemType BoardModel::TargetOf(ItemType type) const {
    if (IsIce(type)) return ItemType::NormalIce2;
    if (type == ItemType::Color) return NextColour(type);
    return static_cast<int>(type) > static_cast<int>(ItemType::Normal) ? type : ItemType::Empty;
}

void BoardModel::KillBlock(int i, bool removeAllIce, Outcome& out, CellChanges* log) {
    Cell& cell = At(i);
    ItemType t = static_cast<ItemType>(cell.type);
    if (t == ItemType::Empty) return;
    auto gain = [&](ItemType target) {
        if (IsValidItemType(static_cast<int>(target)) && target != ItemType::Empty)
            ++out.gained[static_cast<size_t>(target)];
    };
    auto note = [&](CellChange::Kind kind, ItemType before, ItemType after, bool counted) {
        if (log) log->push_back({kind, static_cast<int8_t>(i), before, after, cell.bombStep, counted});
    };
    if (removeAllIce && IsIce(t)) {
        out.iceLayers += static_cast<int>(t) - static_cast<int>(WithoutIce(t));
        note(CellChange::Kind::Thawed, t, WithoutIce(t), true);
        t = WithoutIce(t);
        gain(ItemType::NormalIce2);
    }
    if (IsIce(t)) {
        const auto peeled = static_cast<ItemType>(static_cast<int>(t) - 1);
        SetType(i, peeled);
        ++out.iceLayers;
        if (!IsIce(peeled)) {
            gain(ItemType::NormalIce2);
            // A bomb freed from its ice starts again from 6.
            if (cell.bombStep != kUnregistered) cell.bombStep = 6;
        }
        note(CellChange::Kind::Peeled, t, peeled, !IsIce(peeled));
        return;
    }
    // A bomb counts only while it still counts down; one that has gone off never does.
    const bool counted = !(IsBomb(t) && (cell.bombStep == kUnregistered || cell.bombStep <= 0));
    note(CellChange::Kind::Removed, t, ItemType::Empty, counted);
    SetType(i, ItemType::Empty);
    cell = Cell{};
    filled_ &= ~(kOne << i);
    ++out.blocksRemoved;
    if (counted && IsItem(t)) gain(TargetOf(t));
}

void BoardModel::KillCells(CellMask cells, bool removeAllIce, Outcome& out, CellChanges* log) {
    ForEachBit(cells, [&](int i) { KillBlock(i, removeAllIce, out, log); });
}

KillSet BoardModel::Put(const Piece& piece, int row, int col) {
    const int r0 = row + piece.MinRow(), c0 = col + piece.MinCol();
    if (piece.Count() > 0 && r0 >= 0 && c0 >= 0 && r0 + piece.Height() <= rows_ &&
        c0 + piece.Width() <= cols_) {
        // The whole piece on the board: its plain blocks laid as one mask (what SetType does for
        // each), then the cell with the item, if any, on its own.
        const int shift = r0 * cols_ + c0;
        const CellMask p = piece.Mask(cols_) << shift;
        filled_ |= p;
        blocks_ |= p;
        specials_ &= ~p;
        magnets_ &= ~p;
        settlers_ &= ~p;
        for (int i = 0; i < piece.Count(); ++i)
            At(Index(row + piece.Row(i), col + piece.Col(i))) =
                Cell{static_cast<uint8_t>(ItemType::Normal), true, kUnregistered};
        if (piece.ItemIndex() >= 0)
            SetType(Index(row + piece.Row(piece.ItemIndex()), col + piece.Col(piece.ItemIndex())),
                    piece.Item());
    } else {
        PlaceCells(piece, row, col);
    }
    return Kills();
}

Outcome BoardModel::Place(const Piece& piece, int row, int col) {
    Outcome out;
    out.kills = Put(piece, row, col);
    KillCells(out.kills.cells, false, out, nullptr);
    out.coins = PayPlacement(out.kills);
    return out;
}

int BoardModel::CoinsFor(const KillSet& kills) const {
    const int goldN = kills.GoldN();
    return goldN > 0 ? CoinsForClear(goldN) + StreakBonus(streak_ + 1, streakBonus_) : 0;
}

int BoardModel::PayPlacement(const KillSet& kills) {
    const int coins = CoinsFor(kills);
    streak_ = kills.GoldN() > 0 ? static_cast<int16_t>(std::min(streak_ + 1, 10000)) : int16_t{0};
    return coins;
}

int BoardModel::ClearOrder(const KillSet& kills, std::array<int8_t, kMaxSide * kMaxSide>& order) const {
    CellMask left = kills.cells;
    int n = 0;
    auto take = [&](int r, int c) {
        const int i = Index(r, c);
        if (!(left >> i & 1u)) return;
        left &= ~(kOne << i);
        order[static_cast<size_t>(n++)] = static_cast<int8_t>(i);
    };
    for (int r = 0; r < rows_; ++r)
        if (kills.rows >> r & 1u)
            for (int c = 0; c < cols_; ++c) take(r, c);
    for (int c = 0; c < cols_; ++c)
        if (kills.cols >> c & 1u)
            for (int r = 0; r < rows_; ++r) take(r, c);
    for (int sq = 0; sq < 9; ++sq)
        if (kills.squares >> sq & 1u)
            for (int r = 3 * (sq / 3); r < 3 * (sq / 3) + 3; ++r)
                for (int c = 3 * (sq % 3); c < 3 * (sq % 3) + 3; ++c)
                    if (OnBoard(r, c)) take(r, c);
    return n;
}

Outcome BoardModel::Clear(const KillSet& kills, CellChanges* log) {
    Outcome out;
    out.kills = kills;
    if (log) {
        std::array<int8_t, kMaxSide * kMaxSide> order;
        const int n = ClearOrder(kills, order);
        for (int k = 0; k < n; ++k) KillBlock(order[static_cast<size_t>(k)], false, out, log);
    } else {
        KillCells(kills.cells & All(), false, out, nullptr);
    }
    out.coins = PayPlacement(kills);
    return out;
}

int BoardModel::Tally(ItemType key) const {
    int n = 0;
    ForEachBit(specials_, [&](int i) {
        const auto t = static_cast<ItemType>(At(i).type);
        if (key == ItemType::NormalIce2 ? IsIce(t) : TallyKey(WithoutIce(t)) == key) ++n;
    });
    return n;
}

void BoardModel::PlaceCells(const Piece& piece, int row, int col) {
    for (int i = 0; i < piece.Count(); ++i) {
        const int r = row + piece.Row(i), c = col + piece.Col(i);
        if (!OnBoard(r, c)) continue;
        const int k = Index(r, c);
        SetType(k, i == piece.ItemIndex() ? piece.Item() : ItemType::Normal);
        At(k).filled = true;
        At(k).bombStep = kUnregistered;
        filled_ |= kOne << k;
    }
}

Outcome BoardModel::Settle(CellChanges* log) {
    Outcome out;
    CellMask exploding = 0;
    ForEachBit(settlers_, [&](int i) {
        Cell& cell = At(i);
        if (static_cast<ItemType>(cell.type) != ItemType::Boom || cell.bombStep == kUnregistered) return;
        if (cell.bombStep <= 1) {
            cell.bombStep = 0;
            exploding |= kOne << i;
        } else {
            --cell.bombStep;
        }
        if (log)
            log->push_back({CellChange::Kind::Countdown, static_cast<int8_t>(i), ItemType::Boom,
                            ItemType::Boom, cell.bombStep, true});
    });
    ForEachBit(exploding, [&](int i) {
        ++out.bombsExploded;
        KillCells(Area3x3(i / cols_, i % cols_) & blocks_, false, out, log);
        if (log)
            log->push_back({CellChange::Kind::Exploded, static_cast<int8_t>(i), ItemType::Boom,
                            ItemType::Empty, 0, false});
    });
    ForEachBit(settlers_, [&](int i) {
        const auto t = static_cast<ItemType>(At(i).type);
        if (!IsColour(t)) return;
        if (const ItemType next = NextColour(t); next != ItemType::Empty) {
            SetType(i, next);
            if (log)
                log->push_back({CellChange::Kind::Recoloured, static_cast<int8_t>(i), t, next, 0, false});
        }
    });
    return out;
}

std::optional<Outcome> BoardModel::Hammer(int row, int col, CellChanges* log) {
    if (!OnBoard(row, col)) return std::nullopt;
    Outcome out;
    KillCells(Area3x3(row, col) & blocks_, true, out, log);
    return out;
}

}  // namespace qd
