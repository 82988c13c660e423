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
// reads (a value inside it is damaged) says so with KeepBackupAtNextSave(). A file over kMaxFileBytes
// is unreadable without being read, and a file that cannot be reached at all (a folder the user may
// not enter, a path too long) is reported as unreadable, never thrown at the caller. A save reads
// the main file only when it changed on disk since this store last read or wrote it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace qd {

// Files in the data folder are written without following a link: a link planted there never makes
// the game write through it to the file it points at.
namespace files {
// Writes `data` to a new file at `path` and syncs it. Whatever is there is removed first (a link
// goes, the file it points at stays as it is). False with the reason in `err`.
bool WriteNewFile(const std::filesystem::path& path, std::string_view data, std::string* err);
// Appends `data` to the regular file at `path` (made when missing); a link is refused. All or
// nothing: a short write (a full disk) is cut back off.
bool AppendToFile(const std::filesystem::path& path, std::string_view data, std::string* err);
// The whole regular file at `path` when it holds at most `maxBytes`; none, with the reason in
// `err`, when it cannot be read, is larger, or (unless `followLink`) is a link.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, size_t maxBytes, bool followLink,
                                         std::string* err);
}  // namespace files

class KeyValueStore {
public:
    static constexpr size_t kMaxFileBytes = 16 * 1024 * 1024;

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
    struct Read {
        std::optional<std::map<std::string, std::string>> values;
        bool absent = false;  // no such file (nor folder): nothing to keep
        std::string why;      // when neither
    };
    // What identifies one version of a file on disk.
    struct Stamp {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        bool operator==(const Stamp& o) const;
    };
    static Read ReadFile(const std::filesystem::path& path);
    static std::optional<Stamp> StampOf(const std::filesystem::path& path);
    bool KeepUnreadableMainFile() const;
    std::filesystem::path file_;
    std::map<std::string, std::string> values_;
    bool keepBackup_ = false;
    // The main file as this store last read or wrote it, and whether it was readable then.
    std::optional<Stamp> mainStamp_;
    bool mainReadable_ = false;
};

}  // namespace qd
