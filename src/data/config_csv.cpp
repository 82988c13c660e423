// CSV reading and writing for the configuration tables, walking the shared column layout.
#include "data/config_csv.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "data/config_schema.h"
#include "data/utf8.h"

namespace qd {

namespace fs = std::filesystem;

namespace {

// Never returns, so callers use their values after a failed check without a further branch.
[[noreturn]] void Fail(std::string_view source, size_t line, const std::string& what) {
    throw CsvError(std::string(source) + ":" + std::to_string(line) + ": " + what);
}

std::string FloatText(float v) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    (void)ec;  // 32 characters hold any float
    // to_chars without a precision picks the shortest text that reads back to the same float: 0.1f
    // gives "0.1". It writes no terminator, hence the explicit end.
    return std::string(buf, end);
}

int ParseIntCell(std::string_view cell, std::string_view source, size_t line, std::string_view column) {
    int v = 0;
    auto [end, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), v);
    // The whole cell must be consumed: "12x" stops at the x and fails. from_chars skips no blanks
    // and takes no plus sign, so " 5" and "+5" fail too, and a number beyond int reports an error
    // code.
    if (cell.empty() || ec != std::errc() || end != cell.data() + cell.size())
        Fail(source, line,
             "column " + std::string(column) + ": \"" + std::string(cell) + "\" is not a decimal int32");
    return v;
}

float ParseFloatCell(std::string_view cell, std::string_view source, size_t line, std::string_view column) {
    float v = 0;
    auto [end, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), v);
    // from_chars also accepts "inf" and "nan", so finiteness needs its own test.
    if (cell.empty() || ec != std::errc() || end != cell.data() + cell.size() || !std::isfinite(v))
        Fail(source, line,
             "column " + std::string(column) + ": \"" + std::string(cell) + "\" is not a finite number");
    return v;
}

template <class Layout>
void ReadLayout(const Layout& layout, std::string_view source, std::string_view text, Table& tables) {
    if (auto bad = FindInvalidUtf8(text))
        Fail(source,
             static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<long>(*bad), '\n')) + 1,
             "not valid UTF-8");
    std::vector<CsvRecord> records = ParseCsv(text, source);
    if (records.empty()) Fail(source, 1, "no header row");
    const CsvRecord& header = records.front();
    // cellOf[column index] = position of that column in the file's rows
    std::vector<size_t> cellOf(layout.columns.size(), SIZE_MAX);
    for (size_t pos = 0; pos < header.cells.size(); ++pos) {
        size_t i = 0;
        while (i < layout.columns.size() && layout.columns[i].name != header.cells[pos]) ++i;
        if (i == layout.columns.size())
            Fail(source, header.line, "unknown column \"" + header.cells[pos] + "\"");
        if (cellOf[i] != SIZE_MAX)
            Fail(source, header.line, "column \"" + header.cells[pos] + "\" appears twice");
        cellOf[i] = pos;
    }
    for (size_t i = 0; i < cellOf.size(); ++i)
        if (cellOf[i] == SIZE_MAX && !layout.columns[i].optional)
            Fail(source, header.line, "missing column \"" + std::string(layout.columns[i].name) + "\"");

    auto& list = tables.*layout.rows;
    for (size_t r = 1; r < records.size(); ++r) {
        const CsvRecord& rec = records[r];
        if (rec.cells.size() != header.cells.size())
            Fail(source, rec.line,
                 "expected " + std::to_string(header.cells.size()) + " cells, found " +
                     std::to_string(rec.cells.size()));
        auto& row = list.emplace_back();
        for (size_t i = 0; i < layout.columns.size(); ++i) {
            if (cellOf[i] == SIZE_MAX) continue;  // an optional column the table lacks
            const std::string& cell = rec.cells[cellOf[i]];
            const std::string_view column = layout.columns[i].name;
            std::visit(
                [&](auto member) {
                    using Field = std::remove_reference_t<decltype(row.*member)>;
                    if constexpr (std::is_same_v<Field, int>)
                        row.*member = ParseIntCell(cell, source, rec.line, column);
                    else if constexpr (std::is_same_v<Field, float>)
                        row.*member = ParseFloatCell(cell, source, rec.line, column);
                    else
                        row.*member = cell;
                },
                layout.columns[i].field);
        }
    }
}

// The reverse of ReadLayout: the header and each row walk the same column list, so cells line up
// with their names.
template <class Layout>
std::string WriteLayout(const Layout& layout, const Table& tables) {
    std::vector<std::string> cells;
    for (const auto& c : layout.columns) cells.emplace_back(c.name);
    std::string out = WriteCsvLine(cells);
    for (const auto& row : tables.*layout.rows) {
        // The buffer is reused, so the previous record must be cleared out first.
        cells.clear();
        for (const auto& c : layout.columns)
            std::visit(
                [&](auto member) {
                    using Field = std::remove_cvref_t<decltype(row.*member)>;
                    if constexpr (std::is_same_v<Field, int>)
                        cells.push_back(std::to_string(row.*member));
                    else if constexpr (std::is_same_v<Field, float>)
                        cells.push_back(FloatText(row.*member));
                    else
                        cells.push_back(row.*member);
                },
                c.field);
        out += WriteCsvLine(cells);
    }
    return out;
}

std::string CsvName(std::string_view stem) { return std::string(stem) + ".csv"; }

}  // namespace

std::vector<CsvRecord> ParseCsv(std::string_view text, std::string_view source) {
    // The mark would otherwise become part of the first column's name and make it unknown.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<CsvRecord> records;
    size_t i = 0, line = 1;
    // A lone carriage return does not end a record; it counts only with a line feed after it. The
    // end of the text counts too, so the last record needs no line break.
    auto atLineEnd = [&](size_t k) {
        return k >= text.size() || text[k] == '\n' ||
               (text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n');
    };
    auto skipLineEnd = [&] {
        if (i < text.size() && text[i] == '\r') ++i;
        if (i < text.size() && text[i] == '\n') ++i;
        ++line;
    };
    while (i < text.size()) {
        if (atLineEnd(i)) {  // an empty line
            skipLineEnd();
            continue;
        }
        CsvRecord rec;
        // Kept from the start, since a quoted cell with line breaks moves line on before the
        // record is complete.
        rec.line = line;
        for (;;) {
            std::string cell;
            if (i < text.size() && text[i] == '"') {
                // Remembered because an unclosed quote swallows the rest of the text; the message
                // should point to where it opened.
                const size_t openLine = line;
                ++i;
                for (;;) {
                    if (i >= text.size()) Fail(source, openLine, "a quoted cell is not closed");
                    const char c = text[i++];
                    if (c == '"') {
                        // The character after a quote decides: a second quote stands for one
                        // literal quote, anything else closes the cell. So "a""b" in quotes reads
                        // as a"b.
                        if (i < text.size() && text[i] == '"') {
                            cell += '"';
                            ++i;
                        } else {
                            break;
                        }
                    } else {
                        // Line breaks inside quotes belong to the cell but still count for later
                        // messages; CRLF counts once, through its line feed.
                        if (c == '\n') ++line;
                        cell += c;
                    }
                }
                // After the closing quote only a comma, a line end or the end of the text may
                // follow.
                if (!atLineEnd(i) && text[i] != ',') Fail(source, line, "text after a closing quote");
            } else {
                while (!atLineEnd(i) && text[i] != ',') {
                    if (text[i] == '"') Fail(source, line, "a quote inside an unquoted cell");
                    cell += text[i++];
                }
            }
            rec.cells.push_back(std::move(cell));
            // A comma always promises another cell, even at the line's end: "a,b," gives three
            // cells, the last one empty.
            if (i < text.size() && text[i] == ',') {
                ++i;
                continue;
            }
            break;
        }
        records.push_back(std::move(rec));
        if (i < text.size()) skipLineEnd();
    }
    return records;
}

std::string WriteCsvLine(const std::vector<std::string>& cells) {
    // A record of one empty cell would be an empty line, which a reader skips.
    if (cells.size() == 1 && cells[0].empty()) return "\"\"\n";
    std::string out;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i) out += ',';
        const std::string& c = cells[i];
        if (c.find_first_of(",\"\r\n") == std::string::npos) {
            out += c;
            continue;
        }
        out += '"';
        for (char ch : c) {
            if (ch == '"') out += '"';
            out += ch;
        }
        out += '"';
    }
    out += '\n';
    return out;
}

std::vector<std::string> TableCsvNames() {
    std::vector<std::string> names;
    config_schema::ForEachTable([&](int, const auto& layout) { names.push_back(CsvName(layout.name)); });
    return names;
}

void ReadTableCsv(std::string_view name, std::string_view text, Table& tables) {
    bool known = false;
    config_schema::ForEachTable([&](int, const auto& layout) {
        // This return leaves only the lambda; the walk goes on to the next table.
        if (CsvName(layout.name) != name) return;
        known = true;
        ReadLayout(layout, name, text, tables);
    });
    // A name that matches no table is an error, so a misspelt file name isn't silently ignored.
    if (!known) throw CsvError(std::string(name) + ": not the CSV file of a table");
}

Table ReadTablesFromCsv(const fs::path& dir) {
    // Filled locally, so an exception from any file discards the partly read tables and the caller
    // gets all or nothing.
    Table tables;
    for (const std::string& name : TableCsvNames()) {
        // Binary mode keeps the bytes as stored; ParseCsv handles both line-end forms itself.
        std::ifstream in(dir / name, std::ios::binary);
        if (!in) throw CsvError((dir / name).string() + ":0: cannot be read");
        std::stringstream ss;
        ss << in.rdbuf();
        ReadTableCsv(name, ss.str(), tables);
    }
    return tables;
}

std::vector<std::pair<std::string, std::string>> TablesToCsv(const Table& tables) {
    std::vector<std::pair<std::string, std::string>> files;
    // The names come from CsvName as in TableCsvNames, so files written under them are the ones
    // ReadTablesFromCsv looks for.
    config_schema::ForEachTable([&](int, const auto& layout) {
        files.emplace_back(CsvName(layout.name), WriteLayout(layout, tables));
    });
    return files;
}

}  // namespace qd
