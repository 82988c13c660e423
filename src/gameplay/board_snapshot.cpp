#include "gameplay/board_snapshot.h"

#include <utility>
#include <vector>

#include "gameplay/board.h"
#include "gameplay/level_mgr.h"
#include "gameplay/shape.h"

namespace qd {

BoardModel ModelOfBoard(const Board& board) {
    BoardModel m(board.rowSize, board.colSize, board.boardType == BoardType::_99);
    LevelMgr& levels = LevelMgr::Instance();
    if (levels.colorSorts) m.SetColourOrder(*levels.colorSorts);
    for (int r = 0; r < board.rowSize; ++r)
        for (int c = 0; c < board.colSize; ++c) {
            const BlockPtr& cell = board.Cell(r, c);
            if (const BlockPtr& b = cell->targetBlock) {
                const int step = levels.CheckBoomTargetStep(b);
                m.Lay(r, c, b->GetItemType(),
                      step == -1 ? BoardModel::kUnregistered : static_cast<int16_t>(step));
            } else if (cell->isFill) {
                m.Fill(r, c);
            }
        }
    return m;
}

Piece PieceOfShape(const Shape& shape) {
    std::vector<std::pair<int, int>> cells;
    for (auto& [pos, block] : shape.BlockDict()) cells.push_back(pos);
    Piece p = Piece::FromCells(cells);
    if (const BlockPtr item = shape.GetItemBlock()) p.Carry(item->row, item->col, item->GetItemType());
    return p;
}

}  // namespace qd
