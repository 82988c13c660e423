// Board models and pieces drawn as pictures, in the characters of the gameplay fixture
// (kItemChars; '?' is a cell filled without a block), top row first.
#pragma once

#include <string>
#include <vector>

#include "gameplay/board_model.h"
#include "gameplay/gameplay_fixture.h"

namespace qd::test {

// A model of rows x cols from a picture of up to `rows` lines (the missing top lines are empty).
// Bombs get `bombStep` as their countdown.
inline BoardModel ModelOf(int rows, int cols, bool squares, const std::vector<std::string>& topFirst,
                          int bombStep = 5) {
    BoardModel m(rows, cols, squares);
    const int lines = static_cast<int>(topFirst.size());
    for (int t = 0; t < lines; ++t) {
        const int r = lines - 1 - t;
        const std::string& line = topFirst[static_cast<size_t>(t)];
        for (int c = 0; c < static_cast<int>(line.size()); ++c) {
            if (line[static_cast<size_t>(c)] == '?') {
                m.Fill(r, c);
                continue;
            }
            const int type = ItemOfChar(line[static_cast<size_t>(c)]);
            if (type != 0) m.Lay(r, c, static_cast<ItemType>(type), bombStep);
        }
    }
    return m;
}

inline BoardModel ModelOf(BoardType layout, const std::vector<std::string>& topFirst, int bombStep = 5) {
    const BoardModel empty = BoardModel::ForLayout(layout);
    return ModelOf(empty.Rows(), empty.Cols(), empty.HasSquares(), topFirst, bombStep);
}

inline std::vector<std::string> Picture(const BoardModel& m) {
    std::vector<std::string> out;
    for (int r = m.Rows() - 1; r >= 0; --r) {
        std::string line;
        for (int c = 0; c < m.Cols(); ++c) {
            const ItemType t = m.Type(r, c);
            line += t != ItemType::Empty ? kItemChars[static_cast<size_t>(t)] : (m.Filled(r, c) ? '?' : '.');
        }
        out.push_back(line);
    }
    return out;
}

// A piece from a picture, top row first: '.' no cell, '#' a block, any other item character a
// block carrying that item.
inline Piece PieceOf(const std::vector<std::string>& topFirst) {
    std::vector<std::pair<int, int>> cells;
    int itemRow = -1, itemCol = -1;
    ItemType item = ItemType::Empty;
    const int lines = static_cast<int>(topFirst.size());
    for (int t = 0; t < lines; ++t)
        for (int c = 0; c < static_cast<int>(topFirst[static_cast<size_t>(t)].size()); ++c) {
            const char ch = topFirst[static_cast<size_t>(t)][static_cast<size_t>(c)];
            if (ch == '.') continue;
            cells.emplace_back(lines - 1 - t, c);
            if (ch != '#') {
                itemRow = lines - 1 - t;
                itemCol = c;
                item = static_cast<ItemType>(ItemOfChar(ch));
            }
        }
    // Cells in the order the shape builder lists blocks: bottom row first, each from the left.
    std::sort(cells.begin(), cells.end());
    Piece p = Piece::FromCells(cells);
    if (item != ItemType::Empty) p.Carry(itemRow, itemCol, item);
    return p;
}

}  // namespace qd::test
