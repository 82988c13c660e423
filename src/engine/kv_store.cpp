#include "engine/kv_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>

#include "engine/log.h"

namespace qd {

namespace fs = std::filesystem;

namespace files {

namespace {
bool WriteAll(int fd, std::string_view data, std::string* err) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            *err = std::strerror(errno);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}
}  // namespace

bool WriteNewFile(const fs::path& path, std::string_view data, std::string* err) {
    // O_EXCL never follows a link; what is in the way goes first (unlink takes a link, not its file).
    if (::unlink(path.c_str()) != 0 && errno != ENOENT && errno != EISDIR) {
        *err = std::strerror(errno);
        return false;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        *err = std::strerror(errno);
        return false;
    }
    bool ok = WriteAll(fd, data, err);
    if (ok && ::fsync(fd) != 0) {
        *err = std::strerror(errno);
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        *err = std::strerror(errno);
        ok = false;
    }
    return ok;
}

bool AppendToFile(const fs::path& path, std::string_view data, std::string* err) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        *err = errno == ELOOP ? "it is a link; the game does not write through links" : std::strerror(errno);
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok) *err = "not a regular file";
    if (ok && !WriteAll(fd, data, err)) {
        // A partial line would be read as a damaged one: the file goes back to what it was.
        if (::ftruncate(fd, st.st_size) != 0) *err += "; the partial write could not be cut back";
        ok = false;
    }
    ::close(fd);
    return ok;
}

std::optional<std::string> ReadWholeFile(const fs::path& path, size_t maxBytes, bool followLink,
                                         std::string* err) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        *err = errno == ELOOP && !followLink ? "it is a link" : std::strerror(errno);
        return std::nullopt;
    }
    std::optional<std::string> out;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        *err = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        *err = "not a regular file";
    } else if (static_cast<uint64_t>(st.st_size) > maxBytes) {
        *err = "larger than " + std::to_string(maxBytes) + " bytes";
    } else {
        std::string data;
        char buf[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                *err = std::strerror(errno);
                break;
            }
            if (n == 0) {
                out = std::move(data);
                break;
            }
            // A file that grows while it is read is held to the same limit.
            if (data.size() + static_cast<size_t>(n) > maxBytes) {
                *err = "larger than " + std::to_string(maxBytes) + " bytes";
                break;
            }
            data.append(buf, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    return out;
}

}  // namespace files

KeyValueStore::KeyValueStore(fs::path file) : file_(std::move(file)) {}

fs::path KeyValueStore::BackupFile() const { return fs::path(file_.string() + ".bak"); }
fs::path KeyValueStore::TempFile() const { return fs::path(file_.string() + ".tmp"); }

bool KeyValueStore::Stamp::operator==(const Stamp& o) const {
    return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec;
}

std::optional<KeyValueStore::Stamp> KeyValueStore::StampOf(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return Stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

KeyValueStore::Read KeyValueStore::ReadFile(const fs::path& path) {
    Read r;
    auto text = files::ReadWholeFile(path, kMaxFileBytes, /*followLink=*/true, &r.why);
    if (!text) {
        // A missing file, or a folder that is not there (or is a file): the first start's case.
        struct stat st {};
        r.absent = ::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
        return r;
    }
    auto doc = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
    if (!doc.is_object()) {
        r.why = "not a JSON object";
        return r;
    }
    std::map<std::string, std::string> values;
    for (auto& [k, v] : doc.items()) {
        if (!v.is_string()) {
            r.why = "the value of \"" + k + "\" is not a text";
            return r;
        }
        values[k] = v.get<std::string>();
    }
    r.values = std::move(values);
    return r;
}

bool KeyValueStore::Load() {
    values_.clear();
    mainStamp_.reset();
    if (file_.empty()) return true;
    const std::optional<Stamp> stamp = StampOf(file_);
    Read main = ReadFile(file_);
    mainStamp_ = stamp;
    mainReadable_ = main.values.has_value();
    if (main.values) {
        values_ = std::move(*main.values);
        return true;
    }
    if (Read backup = ReadFile(BackupFile()); backup.values) {
        if (!main.absent)
            log::Error("preferences file {} is unreadable ({}); using its backup", file_.string(), main.why);
        values_ = std::move(*backup.values);
        return true;
    }
    if (!main.absent)
        log::Error("preferences file {} is unreadable ({}) and has no readable backup", file_.string(),
                   main.why);
    return main.absent;
}

std::optional<std::string> KeyValueStore::BackupString(const std::string& key) const {
    if (file_.empty()) return std::nullopt;
    auto values = ReadFile(BackupFile()).values;
    if (!values) return std::nullopt;
    auto it = values->find(key);
    if (it == values->end()) return std::nullopt;
    return it->second;
}

namespace {
void SyncFolder(const fs::path& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A byte copy into a file that must not exist yet (O_EXCL: a link in the way is not followed);
// 0, or the error number of the step that failed.
int CopyToNewFile(const fs::path& from, const fs::path& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out < 0) {
        const int e = errno;
        ::close(in);
        return e;
    }
    int failed = 0;
    char buf[65536];
    while (!failed) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failed = errno;
        if (n <= 0) break;
        for (ssize_t done = 0; done < n && !failed;) {
            const ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
            if (w < 0 && errno != EINTR) failed = errno;
            if (w > 0) done += w;
        }
    }
    if (!failed && ::fsync(out) != 0) failed = errno;
    ::close(out);
    ::close(in);
    if (failed) ::unlink(to.c_str());
    return failed;
}
}  // namespace

bool KeyValueStore::KeepUnreadableMainFile() const {
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    const std::string base = file_.string() + ".unreadable-" + std::to_string(now);
    for (int n = 1;; ++n) {
        const fs::path keep = n == 1 ? fs::path(base) : fs::path(base + "." + std::to_string(n));
        // A link keeps the bytes without reading them; a copy is the fallback where links fail.
        if (::link(file_.c_str(), keep.c_str()) != 0) {
            if (errno == EEXIST) continue;
            if (const int failed = CopyToNewFile(file_, keep)) {
                if (failed == EEXIST) continue;
                log::Error("could not keep the unreadable preferences file {} as {}: {}", file_.string(),
                           keep.string(), std::strerror(failed));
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
    fs::create_directories(file_.parent_path(), ec);
    nlohmann::json doc = nlohmann::json::object();
    for (auto& [k, v] : values_) doc[k] = v;
    std::string err;
    const fs::path tmp = TempFile();
    // Bytes that are not UTF-8 are written as U+FFFD rather than failing the whole save.
    if (!files::WriteNewFile(tmp, doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace), &err)) {
        log::Error("could not write preferences to {}: {}", tmp.string(), err);
        fs::remove(tmp, ec);
        return false;
    }
    if (simulateCrashBeforeRename) return false;
    // Keep the current good file as the backup before replacing it; a broken main file must not
    // overwrite a good backup, and is kept aside instead. The main file is read again only when
    // it is not the one this store last saw.
    bool mainReadable = false, mainAbsent = false;
    const std::optional<Stamp> stamp = StampOf(file_);
    if (stamp && mainStamp_ && *stamp == *mainStamp_) {
        mainReadable = mainReadable_;
    } else {
        const Read main = ReadFile(file_);
        mainReadable = main.values.has_value();
        mainAbsent = main.absent;
    }
    if (!mainReadable && !mainAbsent && !KeepUnreadableMainFile()) {
        fs::remove(tmp, ec);
        return false;
    }
    if (mainReadable && !keepBackup_) {
        const fs::path bakTmp = fs::path(BackupFile().string() + ".tmp");
        fs::remove(bakTmp, ec);
        int failed = 0;
        if (::link(file_.c_str(), bakTmp.c_str()) != 0 && (failed = CopyToNewFile(file_, bakTmp)) != 0)
            log::Warn("could not keep {} as the backup: {}", file_.string(), std::strerror(failed));
        else if (::rename(bakTmp.c_str(), BackupFile().c_str()) != 0)
            fs::remove(bakTmp, ec);
    }
    if (::rename(tmp.c_str(), file_.c_str()) != 0) {
        log::Error("could not replace preferences file {}: {}", file_.string(), std::strerror(errno));
        fs::remove(tmp, ec);
        return false;
    }
    SyncFolder(file_.parent_path());
    mainStamp_ = StampOf(file_);
    mainReadable_ = true;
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
