// Level and shape map files. A text is read as both kinds; a record that reads is written to JSON
// and read back equal, its grids answer as the map does, and a shape's piece is the same whether
// the board's tray or the rules build it.
#include <nlohmann/json.hpp>

#include "data/json_fields.h"
#include "data/map_file.h"
#include "fuzz_support.h"
#include "gameplay/board_model.h"
#include "gameplay/board_snapshot.h"

namespace {

using namespace qd;

template <class T>
std::optional<T> Read(std::string_view text) {
    try {
        return ParseMapFileText<T>(text, "fuzz");
    } catch (const RecordFormatError&) {
        return std::nullopt;
    }
}

template <class T>
void CheckRoundTrip(const T& record) {
    FUZZ_CHECK(record.HasValidGrid());
    const std::string written = json_fields::Dump(ToJson(record));
    std::optional<T> back;
    try {
        back = ParseMapFileText<T>(written, "written");
    } catch (const RecordFormatError& e) {
        FUZZ_CHECK(false, "a written record does not read back: %s", e.what());
    }
    FUZZ_CHECK(back.has_value());
    FUZZ_CHECK(*back == record, "%s", written.c_str());
    FUZZ_CHECK(json_fields::Dump(ToJson(*back)) == written);
}

void CheckGrids(const ShapeFile& shape) {
    const IntGrid& top = shape.getRunTimeMap();
    const IntGrid& bottom = shape.getRevertRunTimeMap();
    FUZZ_CHECK(top.rows == shape.GetTotalRow() && top.cols == shape.GetTotalCol());
    FUZZ_CHECK(bottom.rows == top.rows && bottom.cols == top.cols);
    bool plain = top.rows <= 10 && top.cols <= 10;
    for (int i = 0; i < top.rows; ++i)
        for (int j = 0; j < top.cols; ++j) {
            const int v = shape.GetMap(i, j);
            FUZZ_CHECK(top.at(i, j) == v && bottom.at(top.rows - 1 - i, j) == v);
            plain = plain && (v == 0 || v == 1);
        }
    const Piece tray = PieceOfShapeFile(shape);
    FUZZ_CHECK(tray.Count() <= Piece::kMaxCells);
    if (plain) FUZZ_CHECK(tray == Piece::FromGrid(top), "the tray's piece is not the rules' piece");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qd::fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = qd::fuzz::Text(data, size);
    if (auto level = Read<LevelFile>(text)) CheckRoundTrip(*level);
    if (auto shape = Read<ShapeFile>(text)) {
        CheckRoundTrip(*shape);
        CheckGrids(*shape);
    }
    return 0;
}
