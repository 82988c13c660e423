// Loading the numbered map files of a kind into their library.
#include "data/map_file_mgr.h"

#include <charconv>
#include <filesystem>
#include <set>

#include "engine/log.h"

namespace qd {

namespace {

// How many numbered texts of the folder lie after the first missing number `gap`. With
// skipSpecial the tutorial maps (kFirstSpecialID and up) do not count: they are loaded on their own.
int FilesAfterGap(const std::filesystem::path& folder, int gap, bool skipSpecial) {
    std::set<int> numbers;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kindError;
        if (!it->is_regular_file(kindError)) continue;
        const std::filesystem::path& file = it->path();
        const std::string ext = file.extension().string();
        if (!ext.empty() && ext != ".json" && ext != ".txt" && ext != ".csv") continue;
        const std::string stem = file.stem().string();
        int n = 0;
        const auto [last, err] = std::from_chars(stem.data(), stem.data() + stem.size(), n);
        // only names a scan could ask for: plain decimal, no leading zero
        if (err != std::errc() || last != stem.data() + stem.size() || stem[0] == '0') continue;
        if (n > gap && !(skipSpecial && n >= kFirstSpecialID)) numbers.insert(n);
    }
    return static_cast<int>(numbers.size());
}

}  // namespace

template <class T>
Task MapFileMgr<T>::LoadAsync(MapFileType type) {
    // Every read comes from the asset folder at once; the scan needs no frame waits.
    LoadAll(type);
    co_return;
}

template <class T>
int MapFileMgr<T>::LoadAll(MapFileType type) {
    path = std::string(MapFileTypeName(type));
    levelFilePath3 = *path + "/";
    int id = 1;
    while (Load(id)) ++id;
    // A missing number ends the scan by rule; files after it are most likely a slip in the content.
    const AssetStore& assets = Engine::Current().assets;
    if (const int left = FilesAfterGap(assets.root() / *path, id, type == MapFileType::Data); left > 0)
        log::Warn(
            "map files: {}{} is missing, so the {} numbered file{} after it {} not loaded (the numbers "
            "must run from 1 without gaps)",
            levelFilePath3, id, left, left == 1 ? "" : "s", left == 1 ? "is" : "are");
    return id - 1;
}

template <class T>
bool MapFileMgr<T>::Load(int id) {
    return LoadInto(id, allLevelFile);
}

template <class T>
bool MapFileMgr<T>::LoadSpecial(int id) {
    return LoadInto(id, specialLevelFile);
}

template <class T>
Task MapFileMgr<T>::LoadSpecialAsync(int id) {
    LoadSpecial(id);
    co_return;
}

template <class T>
bool MapFileMgr<T>::LoadInto(int id, std::map<std::string, T>& library) {
    const std::string resource = levelFilePath3 + std::to_string(id);
    AssetStore& assets = Engine::Current().assets;
    // A missing number is the normal end of a scan, not logged.
    auto text = assets.TextIfPresent(resource);
    if (!text) return false;
    std::optional<T> record;
    try {
        record = ParseMapFileText<T>(*text, resource);
    } catch (const RecordFormatError& e) {
        log::Error("{}", e.what());
        throw MapFileError(e.what());
    }
    if (!record) return true;
    const std::string levelID = record->levelID;
    if (!library.emplace(levelID, std::move(*record)).second) {
        const std::string what = resource + ": levelID \"" + levelID + "\" is already loaded";
        log::Error("{}", what);
        throw MapFileError(what);
    }
    return true;
}

template <class T>
T* MapFileMgr<T>::GetFile(const std::string& levelID) {
    auto it = allLevelFile.find(levelID);
    return it == allLevelFile.end() ? nullptr : &it->second;
}

template class MapFileMgr<LevelFile>;
template class MapFileMgr<ShapeFile>;

}  // namespace qd
