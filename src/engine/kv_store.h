// Persistent key-value store of text values, kept in one JSON file in the data folder.
//
// Writes are crash-safe: Save() writes a temporary file, fsyncs it, keeps the current good file
// as "<file>.bak" (a hard link, so a good main file exists at every instant), renames the
// temporary file over the main file and fsyncs the folder. Load() falls back to the backup when
// the main file is missing or unreadable. Set*/Delete* only change memory until Save().
//
// Nothing on disk is lost to a save: a main file that cannot be read (not JSON, not an object, a
// value that is not a string) never becomes the backup, and before it is replaced it is kept as
// "<file>.unreadable-<unix seconds>" (".2", ".3", ... appended when that name is taken), with an
// error line naming the copy. A caller that finds the main file's content unfit although the file
// reads (a value inside it is damaged) says so with KeepBackupAtNextSave().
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
    // Returns false, logs the reason and leaves the old file in place when the write failed, or
    // when an unreadable main file could not be kept aside.
    bool Save();
    // The next successful Save() leaves the backup as it is instead of making the current main
    // file the backup; later saves rotate as usual.
    void KeepBackupAtNextSave() { keepBackup_ = true; }
    // The value under `key` in the backup file as it is on disk now; none when the backup is
    // missing or unreadable or has no such key. The store's own values are not changed.
    std::optional<std::string> BackupString(const std::string& key) const;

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
    bool KeepUnreadableMainFile() const;
    std::filesystem::path file_;
    std::map<std::string, std::string> values_;
    bool keepBackup_ = false;
};

}  // namespace qd
