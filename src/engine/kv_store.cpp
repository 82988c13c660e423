/*
 * Keeps text values in memory and moves them to and from a JSON file that has a backup beside it.
 * Load fills the map from the main file, or from the backup when the main one gives nothing
 * usable. Save writes the whole map to a temporary file, turns the current main file into the
 * backup or sets it aside, then renames the temporary file into place. ReadFile alone decides what
 * counts as readable, so loading, saving and backup lookups agree on it.
 */
#include "engine/kv_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/log.h"

namespace qd {

namespace fs = std::filesystem;

KeyValueStore::KeyValueStore(fs::path file) : file_(std::move(file)) {}

fs::path KeyValueStore::BackupFile() const { return fs::path(file_.string() + ".bak"); }
fs::path KeyValueStore::TempFile() const { return fs::path(file_.string() + ".tmp"); }

// All or nothing: one value that is not a string rejects the whole file. An empty object is
// readable and gives an empty map, which differs from nullopt.
std::optional<std::map<std::string, std::string>> KeyValueStore::ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    // With exceptions off, broken text parses to a discarded value, which is not an object, so the
    // next check catches bad syntax and a wrong top level alike.
    auto doc = nlohmann::json::parse(ss.str(), nullptr, /*allow_exceptions=*/false);
    if (!doc.is_object()) return std::nullopt;
    std::map<std::string, std::string> values;
    for (auto& [k, v] : doc.items()) {
        if (!v.is_string()) return std::nullopt;
        values[k] = v.get<std::string>();
    }
    return values;
}

bool KeyValueStore::Load() {
    values_.clear();
    if (file_.empty()) return true;
    if (auto v = ReadFile(file_)) {
        values_ = std::move(*v);
        return true;
    }
    const bool mainExists = fs::exists(file_);
    if (auto v = ReadFile(BackupFile())) {
        if (mainExists) log::Error("preferences file {} is unreadable; using its backup", file_.string());
        values_ = std::move(*v);
        return true;
    }
    if (mainExists)
        log::Error("preferences file {} is unreadable and has no readable backup", file_.string());
    // With no main file and no usable backup the store starts empty and this counts as success, so
    // a first run is not an error.
    return !mainExists;
}

std::optional<std::string> KeyValueStore::BackupString(const std::string& key) const {
    if (file_.empty()) return std::nullopt;
    auto values = ReadFile(BackupFile());
    if (!values) return std::nullopt;
    auto it = values->find(key);
    if (it == values->end()) return std::nullopt;
    return it->second;
}

namespace {
bool WriteAllAndSync(const fs::path& path, const std::string& data, std::string* err) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *err = std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < data.size()) {
        // One call may take fewer bytes than asked. If 4096 of 10000 go out, the next round starts
        // at offset 4096 with 5904 left.
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            *err = std::strerror(errno);
            ::close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // The bytes must reach the disk before Save renames the file; otherwise a power loss could
    // leave the new name on an incomplete file.
    if (::fsync(fd) != 0) {
        *err = std::strerror(errno);
        ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

// A rename is a change to the folder, so the folder needs its own fsync to make it last. Failures
// are ignored, since the new file is already in place by then. An empty path means the current
// folder.
void SyncFolder(const fs::path& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
}  // namespace

bool KeyValueStore::KeepUnreadableMainFile() const {
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    const std::string base = file_.string() + ".unreadable-" + std::to_string(now);
    // Both the link and the copy refuse an existing target, so an earlier kept file is not
    // overwritten; a taken name moves on to the next suffix, ".2" after the bare name.
    for (int n = 1;; ++n) {
        const fs::path keep = n == 1 ? fs::path(base) : fs::path(base + "." + std::to_string(n));
        // A link keeps the bytes without reading them; a copy is the fallback where links fail.
        if (::link(file_.c_str(), keep.c_str()) != 0) {
            if (errno == EEXIST) continue;
            std::error_code ec;
            if (!fs::copy_file(file_, keep, fs::copy_options::none, ec)) {
                if (ec == std::errc::file_exists) continue;
                log::Error("could not keep the unreadable preferences file {} as {}: {}", file_.string(),
                           keep.string(), ec.message());
                // Clears away a partial copy. The error is logged first because this call
                // overwrites ec.
                fs::remove(keep, ec);
                return false;
            }
        }
        log::Error("preferences file {} could not be read; kept as {} before replacing it", file_.string(),
                   keep.string());
        return true;
    }
}

bool KeyValueStore::Save() {
    if (file_.empty()) return true;
    std::error_code ec;
    // An error here is not checked: if the folder is missing, opening the temporary file fails
    // below and is reported there.
    fs::create_directories(file_.parent_path(), ec);
    nlohmann::json doc = nlohmann::json::object();
    for (auto& [k, v] : values_) doc[k] = v;
    std::string err;
    const fs::path tmp = TempFile();
    // Bytes that are not UTF-8 are written as U+FFFD rather than failing the whole save.
    if (!WriteAllAndSync(tmp, doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace), &err)) {
        log::Error("could not write preferences to {}: {}", tmp.string(), err);
        fs::remove(tmp, ec);
        return false;
    }
    if (simulateCrashBeforeRename) return false;
    // Keep the current good file as the backup before replacing it; a broken main file must not
    // overwrite a good backup, and is kept aside instead.
    const bool mainReadable = ReadFile(file_).has_value();
    if (!mainReadable && fs::exists(file_) && !KeepUnreadableMainFile()) {
        fs::remove(tmp, ec);
        return false;
    }
    if (mainReadable && !keepBackup_) {
        // A link cannot replace an existing name, so it is made under a second temporary name and
        // renamed over the old backup. The old backup stays in place until that rename.
        const fs::path bakTmp = fs::path(BackupFile().string() + ".tmp");
        fs::remove(bakTmp, ec);
        if (::link(file_.c_str(), bakTmp.c_str()) == 0) {
            if (::rename(bakTmp.c_str(), BackupFile().c_str()) != 0) fs::remove(bakTmp, ec);
        } else {
            fs::copy_file(file_, BackupFile(), fs::copy_options::overwrite_existing, ec);
        }
    }
    if (::rename(tmp.c_str(), file_.c_str()) != 0) {
        log::Error("could not replace preferences file {}: {}", file_.string(), std::strerror(errno));
        fs::remove(tmp, ec);
        return false;
    }
    SyncFolder(file_.parent_path());
    // Cleared only after a full success, so a failed save leaves the request standing for the next
    // one.
    keepBackup_ = false;
    return true;
}

bool KeyValueStore::HasKey(const std::string& key) const { return values_.count(key) != 0; }

std::string KeyValueStore::GetString(const std::string& key, const std::string& fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

void KeyValueStore::SetString(const std::string& key, std::string value) { values_[key] = std::move(value); }

void KeyValueStore::DeleteKey(const std::string& key) { values_.erase(key); }

}  // namespace qd
