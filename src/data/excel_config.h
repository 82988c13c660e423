// ExcelConfig: loads the table file "Config" once at start-up and hands its texts to the
// localization.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "context/context.h"
#include "data/config_tables.h"
#include "engine/scheduler.h"

namespace qd {

class ExcelConfig : public Singleton<ExcelConfig> {
public:
    // Loads the resource "Config" (LoadResource); start-up co_awaits it. The task ends with the
    // load's exception, if any.
    Task InitData();
    // The synchronous load: reads "Config" from the asset store and Load()s it. Throws
    // std::runtime_error when the resource is missing, TableBoundError when the file is cut short.
    HeaderCheck LoadResource();
    // Makes a new, empty Table the current one, checks the header and, when it passes, reads the
    // rows and registers the localized texts. On any other answer "combine file crack!" is logged (as an
    // error) and the tables stay empty. Throws TableBoundError (the tables then hold what was read).
    HeaderCheck Load(std::span<const uint8_t> bytes);
    // Registers every row of the language table with the localization, in table order, each in
    // the LanguageName order.
    void ProcessLanguage();

    // The loaded tables; null before the first load.
    const Table* Config() const { return config.get(); }

private:
    std::unique_ptr<Table> config;
};

}  // namespace qd
