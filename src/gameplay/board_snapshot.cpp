/*
 * Copies the cells of tray shapes and library shape files into plain Piece values, so that fit
 * checks need only the board model.
 */
#include "gameplay/board_snapshot.h"

#include <array>
#include <utility>

#include "gameplay/board.h"
#include "gameplay/shape.h"

namespace qd {

BoardModel ModelOfBoard(const Board& board) { return board.Model(); }

Piece PieceOfShape(const Shape& shape) {
    // On the stack: the availability check reads every tray piece after every drop.
    std::array<std::pair<int, int>, Piece::kMaxCells> cells;
    // Counts the cells stored; any past kMaxCells are dropped, and only the first n reach
    // FromCells.
    size_t n = 0;
    for (auto& [pos, block] : shape.BlockDict())
        if (n < cells.size()) cells[n++] = pos;
    Piece p = Piece::FromCells({cells.data(), n});
    if (const BlockPtr item = shape.GetItemBlock()) p.Carry(item->row, item->col, item->GetItemType());
    return p;
}

Piece PieceOfShapeFile(const ShapeFile& file) {
    // Rows are taken as this grid orders them, whereas Board::GenerateShape flips those of
    // getRunTimeMap() itself.
    const IntGrid& grid = file.getRevertRunTimeMap();
    std::array<std::pair<int, int>, Piece::kMaxCells> cells;
    size_t n = 0;
    for (int r = 0; r < grid.rows; ++r)
        for (int c = 0; c < grid.cols; ++c)
            if (grid.cells[static_cast<size_t>(r * grid.cols + c)] > 0 && n < cells.size())
                cells[n++] = {r, c};
    return Piece::FromCells({cells.data(), n});
}

}  // namespace qd
