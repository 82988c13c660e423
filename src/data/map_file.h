// Level and shape map files: the grids of a level's starting board and of a shape piece, their
// per-cell attributes, and their JSON form.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/json_fields.h"

namespace qd {

// The kinds of map file; the names are the resource folders that hold them.
enum class MapFileType : int { Data = 1, ShapeData = 2 };
std::string_view MapFileTypeName(MapFileType type);  // "Data", "ShapeData"

// A cell's attribute: a bomb's countdown on a board, the ItemType carried by a tray piece's block.
struct LevelAttribute {
    int value = 0;
    bool operator==(const LevelAttribute&) const = default;
};

// Attributes by cell key "row,col" (decimal, no spaces).
struct LevelMapAttribute {
    std::map<std::string, LevelAttribute> mapAttribute;

    static std::string CellKey(int row, int col);
    // The attribute of the cell, or null. The pointer lives until the map is changed.
    const LevelAttribute* GetAttribute(int row, int col) const;
    // Stores info under the cell's key, replacing an earlier one.
    void SetAttribute(int row, int col, LevelAttribute info);
    void Clear() { mapAttribute.clear(); }
    bool operator==(const LevelMapAttribute&) const = default;
};

// A grid by [row, column], as the shape caches hand it out.
struct IntGrid {
    int rows = 0, cols = 0;
    std::vector<int> cells;  // row-major
    // Throws std::out_of_range outside the grid.
    int at(int row, int col) const;
    bool operator==(const IntGrid&) const = default;
};

// The part both kinds share: an id and a row-major grid chessBoardSize cells wide.
struct BaseMapFile {
    std::string levelID;     // the key under which the record is held: the decimal level or shape number
    int chessBoardSize = 0;  // columns
    std::vector<int> map;    // entry (row x, column y) at map[y + x * chessBoardSize]

    // The entry at row x, column y; throws std::out_of_range outside the grid.
    int GetMap(int x, int y) const;
    void SetMap(int x, int y, int value);
    // map.size() / chessBoardSize (0 when chessBoardSize < 1).
    int GetTotalRow() const;
    int GetTotalCol() const { return chessBoardSize; }
    // chessBoardSize >= 1 and the map's length a multiple of it: the only records that may exist.
    bool HasValidGrid() const;

    // A new record of kind T with that id and a row x col grid of zeros.
    template <class T>
    static T Create(std::string levelID, int row, int col) {
        T file;
        file.levelID = std::move(levelID);
        file.chessBoardSize = col;
        file.map.assign(static_cast<size_t>(row > 0 && col > 0 ? row * col : 0), 0);
        return file;
    }
    bool operator==(const BaseMapFile&) const = default;

private:
    size_t Index(int x, int y) const;
};

// A level's starting board: ItemType values, stored row 0 = the board's bottom row; the attribute
// of a Boom cell is its countdown.
struct LevelFile : BaseMapFile {
    LevelMapAttribute mapAttribute;
    bool operator==(const LevelFile&) const = default;
};

// A shape piece: 1 = a cell of the piece, stored row 0 = the piece's top row; n1..n3 are its supply
// weights per phase. Only a tray snapshot gives it an attribute map.
struct ShapeFile : BaseMapFile {
    float n1 = 0, n2 = 0, n3 = 0;
    std::optional<LevelMapAttribute> mapAttribute;

    // [i, j] = GetMap(i, j): row 0 is the piece's top row. Built on the first call and kept: later
    // changes to `map` do not reach it.
    const IntGrid& getRunTimeMap() const;
    // The same grid upside down ([rows - 1 - i, j] = GetMap(i, j)): row 0 is the piece's bottom
    // row, as on the board. Built once and kept, like getRunTimeMap.
    const IntGrid& getRevertRunTimeMap() const;

    // Compares the stored fields only; the cached grids are derived.
    bool operator==(const ShapeFile& o) const;

private:
    mutable std::optional<IntGrid> runTimeMap;
    mutable std::optional<IntGrid> runTimeRevertMap;
};

// JSON form. FromJson throws RecordFormatError when `j` is not an object, a member has the wrong
// type, or the grid is not a valid one; absent (or null) members keep their defaults.
void FromJson(const nlohmann::json& j, LevelFile& out);
void FromJson(const nlohmann::json& j, ShapeFile& out);
nlohmann::json ToJson(const LevelFile& file);
// A shape without an attribute map writes "mapAttribute": null.
nlohmann::json ToJson(const ShapeFile& file);

// A map file's text as a record: none when the text holds no record (empty, blanks only, or
// null); throws RecordFormatError when it is not JSON or not a valid record, and no other
// exception of the JSON library.
template <class T>
std::optional<T> ParseMapFileText(std::string_view text, std::string_view source);

}  // namespace qd
