// Map file records: grid access, the shape caches, and reading and writing their JSON.
#include "data/map_file.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace qd {

using nlohmann::json;

std::string_view MapFileTypeName(MapFileType type) {
    return type == MapFileType::Data ? "Data" : "ShapeData";
}

// ---- attributes

std::string LevelMapAttribute::CellKey(int row, int col) {
    // The one place that spells a cell key: row 2, column 5 gives "2,5". Lookup and storing both
    // go through it, so a change here would orphan the keys in files already written.
    return std::to_string(row) + "," + std::to_string(col);
}

// Does not check the cell against a grid; a row or column outside it simply finds nothing.
const LevelAttribute* LevelMapAttribute::GetAttribute(int row, int col) const {
    auto it = mapAttribute.find(CellKey(row, col));
    return it == mapAttribute.end() ? nullptr : &it->second;
}

void LevelMapAttribute::SetAttribute(int row, int col, LevelAttribute info) {
    mapAttribute[CellKey(row, col)] = info;
}

int IntGrid::at(int row, int col) const {
    // The column needs its own check because the flat index would hide a mistake: in a grid 4
    // columns wide, (0, 4) would give index 4, which is really cell (1, 0).
    if (row < 0 || col < 0 || row >= rows || col >= cols)
        throw std::out_of_range("grid cell outside the grid");
    return cells[static_cast<size_t>(row * cols + col)];
}

// ---- BaseMapFile

int BaseMapFile::GetTotalRow() const {
    // The guard prevents a division by zero. The division rounds down, so 10 entries at width 4
    // count as 2 rows and the last 2 entries cannot be reached.
    return chessBoardSize < 1 ? 0 : static_cast<int>(map.size() / static_cast<size_t>(chessBoardSize));
}

bool BaseMapFile::HasValidGrid() const {
    // The width is tested first so that the remainder is never taken by zero. An empty map with a
    // positive width passes as a grid of 0 rows.
    return chessBoardSize >= 1 && map.size() % static_cast<size_t>(chessBoardSize) == 0;
}

size_t BaseMapFile::Index(int x, int y) const {
    if (x < 0 || y < 0 || x >= GetTotalRow() || y >= chessBoardSize)
        throw std::out_of_range("map cell (" + std::to_string(x) + ", " + std::to_string(y) +
                                ") outside the grid of " + levelID);
    // With width 8, row 2, column 3 gives 3 + 2 * 8 = 19.
    return static_cast<size_t>(y) + static_cast<size_t>(x) * static_cast<size_t>(chessBoardSize);
}

int BaseMapFile::GetMap(int x, int y) const { return map[Index(x, y)]; }

void BaseMapFile::SetMap(int x, int y, int value) { map[Index(x, y)] = value; }

// ---- ShapeFile

const IntGrid& ShapeFile::getRunTimeMap() const {
    // The returned reference points into this record, so it must not outlive it. Copying a record
    // copies a cache already built.
    if (!runTimeMap) {
        IntGrid g{GetTotalRow(), GetTotalCol(), {}};
        // Copies whole rows only, so the range stays inside map even when its length is not a
        // multiple of the width.
        g.cells.assign(map.begin(), map.begin() + static_cast<long>(g.rows * g.cols));
        runTimeMap = std::move(g);
    }
    return *runTimeMap;
}

const IntGrid& ShapeFile::getRevertRunTimeMap() const {
    if (!runTimeRevertMap) {
        IntGrid g{GetTotalRow(), GetTotalCol(), {}};
        g.cells.resize(static_cast<size_t>(g.rows * g.cols));
        // In a piece of 3 rows, row 0 lands in row 2, row 1 stays and row 2 lands in row 0;
        // columns keep their order.
        for (int i = 0; i < g.rows; ++i)
            for (int j = 0; j < g.cols; ++j)
                g.cells[static_cast<size_t>((g.rows - 1 - i) * g.cols + j)] = GetMap(i, j);
        runTimeRevertMap = std::move(g);
    }
    return *runTimeRevertMap;
}

bool ShapeFile::operator==(const ShapeFile& o) const {
    // The cast selects the base record's comparison; without it this operator would call itself
    // without end.
    return static_cast<const BaseMapFile&>(*this) == o && n1 == o.n1 && n2 == o.n2 && n3 == o.n3 &&
           mapAttribute == o.mapAttribute;
}

// ---- JSON

namespace {

void ReadBase(const json& j, BaseMapFile& out, std::string_view kind) {
    json_fields::RequireObject(j, kind);
    json_fields::Read(j, "levelID", out.levelID);
    json_fields::Read(j, "chessBoardSize", out.chessBoardSize);
    json_fields::Read(j, "map", out.map);
    // Tested after the reads because it needs both width and map. A new record whose text lacks
    // chessBoardSize still has width 0 and is refused here. By then the fields of out have already
    // been overwritten.
    if (!out.HasValidGrid())
        throw RecordFormatError(std::string(kind) + " \"" + out.levelID + "\": chessBoardSize " +
                                std::to_string(out.chessBoardSize) + " does not divide a map of " +
                                std::to_string(out.map.size()) + " entries");
}

// Reads "mapAttribute": {"mapAttribute": {"r,c": {"value": n}}} when present.
std::optional<LevelMapAttribute> ReadAttributes(const json& j) {
    const json* outer = json_fields::Member(j, "mapAttribute");
    // No outer member gives no attribute map at all, while an outer object without the inner
    // member gives an empty one.
    if (!outer) return std::nullopt;
    json_fields::RequireObject(*outer, "member \"mapAttribute\"");
    LevelMapAttribute attributes;
    if (const json* cells = json_fields::Member(*outer, "mapAttribute")) {
        json_fields::RequireObject(*cells, "member \"mapAttribute.mapAttribute\"");
        for (const auto& [key, cell] : cells->items()) {
            json_fields::RequireObject(cell, "attribute \"" + key + "\"");
            LevelAttribute a;
            json_fields::Read(cell, "value", a.value);
            // The key is stored as written, without parsing: "02,5" would be kept, but
            // GetAttribute(2, 5) looks for "2,5" and would miss it.
            attributes.mapAttribute.emplace(key, a);
        }
    }
    return attributes;
}

json BaseJson(const BaseMapFile& f) {
    return json{{"levelID", f.levelID}, {"chessBoardSize", f.chessBoardSize}, {"map", f.map}};
}

json AttributesJson(const LevelMapAttribute& a) {
    // Starts as an object so that an empty attribute map is written as {} and not as null.
    json cells = json::object();
    for (const auto& [key, attribute] : a.mapAttribute) cells[key] = json{{"value", attribute.value}};
    return json{{"mapAttribute", std::move(cells)}};
}

}  // namespace

void FromJson(const json& j, LevelFile& out) {
    ReadBase(j, out, "level file");
    // A level without the member keeps the attributes out already had; for a shape the assignment
    // clears them.
    if (auto a = ReadAttributes(j)) out.mapAttribute = std::move(*a);
}

void FromJson(const json& j, ShapeFile& out) {
    ReadBase(j, out, "shape file");
    json_fields::Read(j, "n1", out.n1);
    json_fields::Read(j, "n2", out.n2);
    json_fields::Read(j, "n3", out.n3);
    out.mapAttribute = ReadAttributes(j);
}

json ToJson(const LevelFile& file) {
    json j = BaseJson(file);
    j["mapAttribute"] = AttributesJson(file.mapAttribute);
    return j;
}

json ToJson(const ShapeFile& file) {
    json j = BaseJson(file);
    j["n1"] = file.n1;
    j["n2"] = file.n2;
    j["n3"] = file.n3;
    j["mapAttribute"] = file.mapAttribute ? AttributesJson(*file.mapAttribute) : json(nullptr);
    return j;
}

}  // namespace qd
