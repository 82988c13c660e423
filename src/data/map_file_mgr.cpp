// Loading the numbered map files of a kind into their library.
#include "data/map_file_mgr.h"

#include "engine/log.h"

namespace qd {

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
    // A missing number is the normal end of a scan: ask before reading, so it is not logged.
    if (!assets.Resolve(resource, {".json", ".txt", ".csv"})) return false;
    auto text = assets.Text(resource);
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
