// Loading the table file and registering its localized texts.
#include "data/excel_config.h"

#include <stdexcept>

#include "data/localization.h"
#include "engine/log.h"

namespace qd {

namespace {
// Picks the column of a row that belongs to a language. English leaves the switch and shares the
// final return with any value outside the enum.
const std::string& TextIn(const languageDefine& row, LanguageName language) {
    switch (language) {
        case LanguageName::c_chs: return row.c_chs;
        case LanguageName::c_portuguese: return row.c_portuguese;
        case LanguageName::c_russian: return row.c_russian;
        case LanguageName::c_english: break;
    }
    return row.c_english;
}
}  // namespace

Task ExcelConfig::InitData() {
    // Runs to its end without suspending; the co_return below makes this a coroutine, so an
    // exception ends up in the Task.
    LoadResource();
    co_return;
}

HeaderCheck ExcelConfig::LoadResource() {
    auto bytes = Engine::Current().assets.Bytes("Config");
    if (!bytes) throw std::runtime_error("the table file \"Config\" is missing");
    return Load(*bytes);
}

HeaderCheck ExcelConfig::Load(std::span<const uint8_t> bytes) {
    // Replaces the old table before the check, so a failed load leaves empty tables, not the
    // previous ones. Pointers obtained earlier from Config() become invalid here.
    config = std::make_unique<Table>();
    const HeaderCheck check = ReadConfigFile(bytes, *config, Table::GetBuildID());
    if (check != HeaderCheck::Passed) {
        // Both at error level: the start-up's log filter keeps nothing lower.
        log::Error("combine file crack!");
        log::Error("the table file failed its header check: {}", HeaderCheckName(check));
        return check;
    }
    // Needs the rows just read, so it can only follow a passed check.
    ProcessLanguage();
    return check;
}

void ExcelConfig::ProcessLanguage() {
    if (!config) return;
    LocalizationMgr& texts = LocalizationMgr::Instance();
    for (const languageDefine& row : config->language)
        for (LanguageName language : kLanguageNames)
            texts.AddLanguage(std::string(LanguageNameText(language)), row.ID, TextIn(row, language));
}

}  // namespace qd
