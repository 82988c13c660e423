// The key-value store with its main file and backup. The input is the main file, then (after
// kBackup) the backup file; a part that is exactly kAbsent is no file. The store must load the
// main file's values when it reads, else the backup's, else nothing; a save must keep the bytes of
// every file it could not read, make the readable main file the backup, leave the backup alone
// when the main file was not readable, and write what the store holds.
#include <nlohmann/json.hpp>

#include <map>
#include <optional>

#include "engine/kv_store.h"
#include "fuzz_support.h"

namespace {

using namespace qd;
namespace fs = std::filesystem;

constexpr std::string_view kBackup = "\n--backup--\n";
constexpr std::string_view kAbsent = "<absent>";

using Values = std::map<std::string, std::string>;

// What a file holds as the store's format defines it: a JSON object of texts.
std::optional<Values> Oracle(std::optional<std::string_view> file) {
    if (!file) return std::nullopt;
    const auto doc = nlohmann::json::parse(*file, nullptr, false);
    if (!doc.is_object()) return std::nullopt;
    Values values;
    for (const auto& [k, v] : doc.items()) {
        if (!v.is_string()) return std::nullopt;
        values[k] = v.get<std::string>();
    }
    return values;
}

std::vector<fs::path> Unreadable(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().starts_with("prefs.json.unreadable-")) out.push_back(e.path());
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qd::fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto parts = fuzz::Split(fuzz::Text(data, size), kBackup);
    auto part = [&](size_t i) -> std::optional<std::string_view> {
        if (i >= parts.size() || parts[i] == kAbsent) return std::nullopt;
        return parts[i];
    };
    const std::optional<std::string_view> main = part(0), backup = part(1);

    fuzz::ScratchDir dir;
    const fs::path file = dir.path() / "prefs.json";
    if (main) fuzz::WriteFile(file, *main);
    if (backup) fuzz::WriteFile(dir.path() / "prefs.json.bak", *backup);
    const std::optional<Values> mainValues = Oracle(main), backupValues = Oracle(backup);

    KeyValueStore store(file);
    const bool loaded = store.Load();
    const Values* expected = mainValues ? &*mainValues : backupValues ? &*backupValues : nullptr;
    FUZZ_CHECK(loaded == (expected != nullptr || !main));
    if (expected)
        for (const auto& [k, v] : *expected)
            FUZZ_CHECK(store.GetString(k, "\x01missing") == v, "%s", k.c_str());
    if (backupValues)
        for (const auto& [k, v] : *backupValues) FUZZ_CHECK(store.BackupString(k) == v);

    store.SetString("fuzz.saved", "yes");
    FUZZ_CHECK(store.Save(), "a save to a writable folder failed");
    Values written = expected ? *expected : Values{};
    written["fuzz.saved"] = "yes";
    FUZZ_CHECK(Oracle(fuzz::ReadFile(file)) == written, "the main file is not what the store holds");

    const std::vector<fs::path> kept = Unreadable(dir.path());
    if (main && !mainValues) {
        FUZZ_CHECK(kept.size() == 1, "an unreadable main file was not kept aside");
        FUZZ_CHECK(fuzz::ReadFile(kept[0]) == *main, "the kept main file lost bytes");
    } else {
        FUZZ_CHECK(kept.empty());
    }
    const fs::path bak = dir.path() / "prefs.json.bak";
    if (mainValues) {
        FUZZ_CHECK(fuzz::ReadFile(bak) == *main, "the readable main file did not become the backup");
    } else if (backup) {
        FUZZ_CHECK(fuzz::ReadFile(bak) == *backup, "the backup changed though the main file was unreadable");
    } else {
        FUZZ_CHECK(!fs::exists(bak));
    }

    KeyValueStore again(file);
    FUZZ_CHECK(again.Load());
    for (const auto& [k, v] : written) FUZZ_CHECK(again.GetString(k, "\x01missing") == v);
    return 0;
}
