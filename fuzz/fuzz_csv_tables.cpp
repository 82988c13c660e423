// The designers' CSV tables. Any text is split into records, which are written and split again to
// the same cells; a text that reads as one of the five tables is written back and read to the same
// rows, and goes through the table file (the build's export) unchanged. The language table's texts
// reach the localization with the first row of a key winning.
#include <span>

#include "context/context.h"
#include "data/config_csv.h"
#include "data/config_tables.h"
#include "data/excel_config.h"
#include "data/localization.h"
#include "fuzz_support.h"

namespace {

using namespace qd;

void CheckRecords(std::string_view text) {
    std::vector<CsvRecord> records;
    try {
        records = ParseCsv(text, "fuzz.csv");
    } catch (const CsvError&) {
        return;
    }
    std::string written;
    for (const CsvRecord& r : records) {
        FUZZ_CHECK(!r.cells.empty());
        written += WriteCsvLine(r.cells);
    }
    // A first cell that starts with a byte order mark reads as one; the tables begin with their
    // header, whose names have none.
    if (!records.empty() && records[0].cells[0].starts_with("\xEF\xBB\xBF")) return;
    std::vector<CsvRecord> back;
    try {
        back = ParseCsv(written, "written.csv");
    } catch (const CsvError& e) {
        FUZZ_CHECK(false, "written records do not split again: %s", e.what());
    }
    FUZZ_CHECK(back.size() == records.size());
    for (size_t i = 0; i < records.size(); ++i)
        FUZZ_CHECK(back[i].cells == records[i].cells, "record %zu", i);
}

void CheckTable(const std::string& name, std::string_view text) {
    Table tables;
    try {
        ReadTableCsv(name, text, tables);
    } catch (const CsvError&) {
        return;
    }
    Table back;
    for (const auto& [file, csv] : TablesToCsv(tables)) {
        try {
            ReadTableCsv(file, csv, back);
        } catch (const CsvError& e) {
            FUZZ_CHECK(false, "a written table does not read back: %s", e.what());
        }
    }
    FUZZ_CHECK(back == tables, "%s", name.c_str());

    const std::vector<uint8_t> file = WriteConfigFile(tables);
    Table exported;
    FUZZ_CHECK(ReadConfigFile(file, exported) == HeaderCheck::Passed);
    FUZZ_CHECK(exported == tables, "the table file changed the rows of %s", name.c_str());

    if (tables.language.empty()) return;
    GameContext context;
    FUZZ_CHECK(ExcelConfig::Instance().Load(file) == HeaderCheck::Passed);
    const auto& all = LocalizationMgr::Instance().m_AllLanguage;
    std::map<std::string, const languageDefine*> first;
    for (const languageDefine& row : tables.language) first.emplace(row.ID, &row);
    for (const auto& [id, row] : first) {
        FUZZ_CHECK(all.at("c_english").at(id) == row->c_english);
        FUZZ_CHECK(all.at("c_chs").at(id) == row->c_chs);
        FUZZ_CHECK(all.at("c_portuguese").at(id) == row->c_portuguese);
        FUZZ_CHECK(all.at("c_russian").at(id) == row->c_russian);
    }
    for (const auto& [language, texts] : all)
        FUZZ_CHECK(texts.size() == first.size(), "%s", language.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qd::fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz::Text(data, size);
    CheckRecords(text);
    static const std::vector<std::string> names = TableCsvNames();
    for (const std::string& name : names) CheckTable(name, text);
    return 0;
}
