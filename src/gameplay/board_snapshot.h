// The live board and tray read into the plain board model, for searches and checks over it.
#pragma once

#include "gameplay/board_model.h"

namespace qd {

class Board;
class Shape;

// The board's cells, items and bomb countdowns, with the running level's colour order.
BoardModel ModelOfBoard(const Board& board);
// A tray piece's cells and the item it carries.
Piece PieceOfShape(const Shape& shape);
// The cells of a library shape, as the piece built from it would have them.
Piece PieceOfShapeFile(const ShapeFile& file);

}  // namespace qd
