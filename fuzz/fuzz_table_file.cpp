// The table file ("Config"). The input is read as a whole file (the header check, which a mutated
// byte fails at its digest), and its body once more under a header of its own, so the rows are
// reached. A file that reads is written again, read again and written the same; its tables go
// through the CSV tables and back unchanged (the designers' dump and build), and its texts reach
// the localization as the start-up hands them over.
#include <cmath>
#include <span>

#include "context/context.h"
#include "data/config_csv.h"
#include "data/config_tables.h"
#include "data/excel_config.h"
#include "data/localization.h"
#include "fuzz_support.h"

namespace {

using namespace qd;

bool AllFinite(const Table& t) {
    for (const LevelDataDefine& row : t.LevelData)
        if (!std::isfinite(row.Difficulty_K)) return false;
    return true;
}

// The list cells other parts of the game read; their answers are checked where they are simple.
void ReadCells(const Table& t) {
    for (const globalDefine& row : t.global) {
        FUZZ_CHECK(row.SimpleStep().size() == SplitCell(row.simpleStep).size());
        if (auto list = row.SimpleList()) FUZZ_CHECK(list->size() == SplitCell(row.simpleList).size());
    }
    for (const GuideDataDefine& row : t.GuideData) {
        (void)row.GuideList();
        (void)row.PropsID();
        (void)row.PropsPos();
    }
    for (const LevelDataDefine& row : t.LevelData) {
        FUZZ_CHECK(row.SuccessCondition().size() <= SplitCell(row.Success_condition).size() / 2);
        (void)row.DiscolorDeploy();
    }
}

void CheckRead(std::span<const uint8_t> file) {
    Table first;
    try {
        if (ReadConfigFile(file, first) != HeaderCheck::Passed) return;
    } catch (const TableBoundError&) {
        return;
    }
    ReadCells(first);
    const std::vector<uint8_t> written = WriteConfigFile(first);
    Table second;
    HeaderCheck check = HeaderCheck::WrongTag;
    try {
        check = ReadConfigFile(written, second);
    } catch (const TableBoundError&) {
        FUZZ_CHECK(false, "the file the writer made runs past its bound");
    }
    FUZZ_CHECK(check == HeaderCheck::Passed);
    FUZZ_CHECK(WriteConfigFile(second) == written);
    if (!AllFinite(first)) return;  // not a number equals nothing, and the CSV tables refuse it
    FUZZ_CHECK(second == first);

    Table fromCsv;
    for (const auto& [name, text] : TablesToCsv(first)) {
        try {
            ReadTableCsv(name, text, fromCsv);
        } catch (const CsvError& e) {
            FUZZ_CHECK(false, "the CSV the tables were dumped to does not read back: %s", e.what());
        }
    }
    FUZZ_CHECK(fromCsv == first);

    // The start-up's load: every language table row reaches the texts, the first of a key wins.
    GameContext context;
    FUZZ_CHECK(ExcelConfig::Instance().Load(written) == HeaderCheck::Passed);
    const LocalizationMgr& texts = LocalizationMgr::Instance();
    for (const languageDefine& row : first.language) {
        const auto english = texts.m_AllLanguage.find("c_english");
        FUZZ_CHECK(english != texts.m_AllLanguage.end());
        FUZZ_CHECK(english->second.count(row.ID) == 1);
    }
    if (!first.language.empty()) {
        const languageDefine& row = first.language.front();
        FUZZ_CHECK(texts.m_AllLanguage.at("c_russian").at(row.ID) == row.c_russian);
    }
}

// The body of a file: what follows its header when it has one, else all of it.
std::span<const uint8_t> Body(std::span<const uint8_t> file) {
    TableReader reader(file);
    try {
        reader.ReadText();
        reader.ReadInt32();
        reader.ReadText();
        reader.ReadText();
    } catch (const TableBoundError&) {
        return file;
    }
    return file.subspan(reader.position());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qd::fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> file(data, size);
    CheckRead(file);
    const std::vector<uint8_t> rebuilt = AssembleConfigFile(Body(file));
    CheckRead(rebuilt);
    return 0;
}
