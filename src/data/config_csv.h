// The designers' form of the configuration tables: one CSV file per table (UTF-8, a header row
// with the column names, RFC 4180 quoting), read into a `Table` and written back from one.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/config_tables.h"

namespace qd {

// A CSV text or table that cannot be exported; the message starts with "<file>:<line>:".
class CsvError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CsvRecord {
    size_t line = 0;  // 1-based line of the record's first character
    std::vector<std::string> cells;
};

// Splits a CSV text into records: "," between cells; a cell in double quotes may hold ",", line
// breaks and "" for one quote; LF or CRLF ends a record; a leading UTF-8 byte order mark and empty
// lines are skipped. A stray quote in an unquoted cell or text after a closing quote is an error.
std::vector<CsvRecord> ParseCsv(std::string_view text, std::string_view source);

// One CSV record line, "\n"-terminated; a cell is quoted only when it needs to be.
std::string WriteCsvLine(const std::vector<std::string>& cells);

// The file name of a table's CSV ("LevelData.csv"), for the five tables in index order.
std::vector<std::string> TableCsvNames();

// Reads the five "<dir>/<table>.csv" files. Every column must appear once in the header (in any
// order), every row must have as many cells as the header, int cells must be decimal int32, float
// cells finite decimal numbers, and text must be valid UTF-8; otherwise CsvError.
Table ReadTablesFromCsv(const std::filesystem::path& dir);
// Parses one table's CSV text into `tables`; `name` is the file name, e.g. "global.csv".
void ReadTableCsv(std::string_view name, std::string_view text, Table& tables);

// The five tables as (file name, CSV text), columns in index order; a float is written with the
// fewest digits that read back to the same bits.
std::vector<std::pair<std::string, std::string>> TablesToCsv(const Table& tables);

}  // namespace qd
