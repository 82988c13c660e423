// Persistent key-value store of text values, kept in one JSON file in the data folder.
//
// Writes are crash-safe: Save() writes a temporary file, fsyncs it, keeps the current good file
// as "<file>.bak" (a hard link, so a good main file exists at every instant), renames the
// temporary file over the main file and fsyncs the folder. Load() falls back to the backup when
// the main file is missing or unreadable. Set*/Delete* only change memory until Save().
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace qd {

class KeyValueStore {
public:
    // An empty path gives a store that lives in memory only (Save() then succeeds and writes nothing).
    explicit KeyValueStore(std::filesystem::path file = {});

    // Reads the file (or its backup). Returns false when neither could be read; the store is then empty.
    bool Load();
    // Returns false, logs the reason and leaves the old file in place when the write failed.
    bool Save();

    bool HasKey(const std::string& key) const;
    std::string GetString(const std::string& key, const std::string& fallback = {}) const;
    void SetString(const std::string& key, std::string value);
    void DeleteKey(const std::string& key);

    const std::filesystem::path& file() const { return file_; }
    std::filesystem::path BackupFile() const;
    std::filesystem::path TempFile() const;

    // Test seam: when set, Save() stops right after the temporary file is complete, as if the
    // process died before the rename.
    bool simulateCrashBeforeRename = false;

private:
    static std::optional<std::map<std::string, std::string>> ReadFile(const std::filesystem::path& path);
    std::filesystem::path file_;
    std::map<std::string, std::string> values_;
};

}  // namespace qd
