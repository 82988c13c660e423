// Reading and writing the table file's body by the column layout, and the list-cell readers.
#include "data/config_tables.h"

#include <charconv>
#include <stdexcept>

#include "data/config_schema.h"
#include "engine/log.h"

namespace qd {

namespace {

using config_schema::Column;

// Looks for the column whose type and position make up the tag and reads one value of that type
// into the row. ReadConfigFile passes it to ReadStruct as the handler for field tags, so columns
// may arrive in another order than the layout's, and a column without a tag keeps the row's
// default.
template <class Row, size_t N>
void ReadColumn(TableReader& r, int32_t tag, Row& row, const std::array<Column<Row>, N>& columns) {
    for (size_t i = 0; i < N; ++i) {
        const Column<Row>& c = columns[i];
        // Type and position must both match. In LevelData, Difficulty_K answers to
        // MakeTag(FieldType::Float, 4); an Int32 tag with index 4 matches no column, so no value
        // is read for it.
        if (tag != MakeTag(c.type(), static_cast<int>(i))) continue;
        std::visit(
            [&](auto member) {
                using Field = std::remove_reference_t<decltype(row.*member)>;
                if constexpr (std::is_same_v<Field, int>)
                    row.*member = r.ReadInt32();
                else if constexpr (std::is_same_v<Field, float>)
                    row.*member = r.ReadFloat();
                else
                    row.*member = r.ReadText();
            },
            c.field);
        return;
    }
    // Not a column of this row: the tag is passed over as a bare word.
}

// The counterpart of ReadColumn: every column is written, even one that holds its default. Moving
// a column in the layout changes its index and so its tag, and files written before no longer
// match.
template <class Row, size_t N>
void WriteRow(TableWriter& w, const Row& row, const std::array<Column<Row>, N>& columns) {
    for (size_t i = 0; i < N; ++i) {
        // The tag goes out before its value because the reader chooses how to read the value from
        // the tag.
        w.Tag(columns[i].type(), static_cast<int>(i));
        std::visit(
            [&](auto member) {
                using Field = std::remove_cvref_t<decltype(row.*member)>;
                if constexpr (std::is_same_v<Field, int>)
                    w.Int32(row.*member);
                else if constexpr (std::is_same_v<Field, float>)
                    w.Float(row.*member);
                else
                    w.Text(row.*member);
            },
            columns[i].field);
    }
}

// All or nothing: "1,2,x" gives none, not the two numbers already read. An empty cell gives none
// as well, since SplitCell returns one empty piece and that is not a number. `what` only labels
// the error line.
std::optional<std::vector<int>> ParseIntList(std::string_view cell, std::string_view what) {
    std::vector<int> out;
    for (const std::string& piece : SplitCell(cell)) {
        auto v = ParseDecimalInt(piece);
        if (!v) {
            log::Error("{} \"{}\": \"{}\" is not a decimal int", what, cell, piece);
            return std::nullopt;
        }
        out.push_back(*v);
    }
    return out;
}

}  // namespace

HeaderCheck ReadConfigFile(std::span<const uint8_t> bytes, Table& tables, std::string_view expectedBuildID) {
    TableReader reader(bytes);
    const HeaderCheck check = reader.CheckHeader(expectedBuildID);
    // Returns before `tables` is touched, so the caller's rows stay as they were.
    if (check != HeaderCheck::Passed) return check;
    for (int32_t tag = reader.ReadTag(); tag != -1; tag = reader.ReadTag()) {
        config_schema::ForEachTable([&](int index, const auto& layout) {
            // Leaves only this call of the lambda; ForEachTable still goes on to the other tables.
            if (tag != MakeTag(FieldType::TableRow, index)) return;
            auto& list = tables.*layout.rows;
            using Record = typename std::remove_reference_t<decltype(list)>::value_type;
            // The row is appended after ReadStruct has returned. If reading throws halfway, the
            // list keeps the complete rows before it and no partial one.
            list.push_back(reader.ReadStruct<Record>([&](TableReader& r, int32_t fieldTag, Record& row) {
                ReadColumn(r, fieldTag, row, layout.columns);
            }));
        });
        // Any other tag is a bare word: reading goes on with the next one.
    }
    return HeaderCheck::Passed;
}

std::vector<uint8_t> WriteConfigFile(const Table& tables, std::string_view buildID) {
    TableWriter body;
    // A table without rows adds nothing to the body, so it reads back as an empty list.
    config_schema::ForEachTable([&](int index, const auto& layout) {
        for (const auto& row : tables.*layout.rows) {
            body.Tag(FieldType::TableRow, index);
            body.Struct([&](TableWriter& w) { WriteRow(w, row, layout.columns); });
        }
    });
    return AssembleConfigFile(body.bytes(), buildID);
}

const globalDefine& Table::Getglobal() const {
    // front() on an empty vector is undefined, hence the check. The reference returned points into
    // the list and lasts only until the list changes.
    if (global.empty()) throw std::out_of_range("the global table has no row");
    return global.front();
}

const GoldDataDefine& Table::GetGoldData() const {
    if (GoldData.empty()) throw std::out_of_range("the GoldData table has no row");
    return GoldData.front();
}

// ---- cells

std::vector<std::string> SplitCell(std::string_view cell) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        const size_t comma = cell.find(',', start);
        pieces.emplace_back(
            cell.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        // The piece after the last comma is added before the loop ends, so "a,b," gives "a", "b"
        // and "", and an empty cell gives one "".
        if (comma == std::string_view::npos) return pieces;
        // After a trailing comma this equals cell.size(), a position that both find and substr
        // accept.
        start = comma + 1;
    }
}

std::optional<int> ParseDecimalInt(std::string_view piece) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!piece.empty() && blank(piece.front())) piece.remove_prefix(1);
    while (!piece.empty() && blank(piece.back())) piece.remove_suffix(1);
    // from_chars takes a minus but no plus, so one leading plus is dropped: "+5" reads as 5. "+-5"
    // and a lone "+" keep theirs and fail below.
    if (piece.size() > 1 && piece.front() == '+' && piece[1] != '-') piece.remove_prefix(1);
    int v = 0;
    auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), v);
    // The end check rejects "12a", where from_chars stops after 12; ec rejects a value that does
    // not fit, such as 2147483648.
    if (piece.empty() || ec != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
    return v;
}

std::vector<std::string> globalDefine::SimpleStep() const { return SplitCell(simpleStep); }

std::optional<std::vector<int>> globalDefine::SimpleList() const {
    return ParseIntList(simpleList, "simpleList");
}

std::optional<std::vector<int>> GuideDataDefine::GuideList() const {
    return ParseIntList(Guide_List, "Guide_List");
}

std::optional<int> GuideDataDefine::PropsID() const {
    // Must come before the parse, which would report an empty cell as an error. A cell of blanks
    // is not empty and does get the error line.
    if (Props_ID.empty()) return 0;
    auto v = ParseDecimalInt(Props_ID);
    if (!v) log::Error("guide {}: Props_ID \"{}\" is not a decimal int", ID, Props_ID);
    return v;
}

std::optional<PropsPosition> GuideDataDefine::PropsPos() const {
    // Counting first lets an empty cell, which is one piece, give none without an error line. It
    // also makes the three indexes below valid, as ParseIntList keeps one number per piece.
    if (SplitCell(Props_Pos).size() != 3) return std::nullopt;
    auto v = ParseIntList(Props_Pos, "Props_Pos");
    if (!v) return std::nullopt;
    return PropsPosition{(*v)[0], (*v)[1], (*v)[2]};
}

std::vector<std::pair<int, int>> LevelDataDefine::SuccessCondition() const {
    std::vector<std::pair<int, int>> pairs;
    // Without this, an empty cell would count as one piece and be logged as an odd list.
    if (Success_condition.empty()) return pairs;
    const std::vector<std::string> pieces = SplitCell(Success_condition);
    auto read = [&](const std::string& piece) {
        if (auto v = ParseDecimalInt(piece)) return *v;
        log::Error("level {}: Success_condition piece \"{}\" is not a decimal int; read as 1", ID, piece);
        return 1;
    };
    if (pieces.size() % 2 != 0)
        log::Error("level {}: Success_condition \"{}\" has an odd number of pieces; the last is ignored", ID,
                   Success_condition);
    // Stops before a last piece without a partner: "1,10,2" gives the pair (1, 10), and the 2 is
    // never read.
    for (size_t i = 0; i + 1 < pieces.size(); i += 2)
        pairs.emplace_back(read(pieces[i]), read(pieces[i + 1]));
    return pairs;
}

std::vector<int> LevelDataDefine::DiscolorDeploy() const {
    std::vector<int> colours;
    // Without this, the single empty piece of an empty cell would be read as 14.
    if (Discolor_deploy.empty()) return colours;
    for (const std::string& piece : SplitCell(Discolor_deploy)) {
        if (auto v = ParseDecimalInt(piece)) {
            colours.push_back(*v);
        } else {
            log::Error("level {}: Discolor_deploy piece \"{}\" is not a decimal int; read as 14", ID, piece);
            colours.push_back(14);
        }
    }
    return colours;
}

}  // namespace qd
