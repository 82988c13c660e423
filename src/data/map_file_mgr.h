// MapFileMgr<T>: the in-memory library of one kind of map file (levels or shapes), loaded once at
// start-up from the numbered texts "Data/1", "Data/2", ... or "ShapeData/1", ...
#pragma once

#include <map>
#include <optional>
#include <string>

#include "context/context.h"
#include "data/map_file.h"
#include "engine/scheduler.h"

namespace qd {

// A map file that cannot join its library: not JSON, not a valid record, or a duplicate levelID.
// The load of its kind cannot go on.
class MapFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One library per record type: MapFileMgr<LevelFile> and MapFileMgr<ShapeFile>. Records are never
// removed or moved, so references to them stay valid for the life of the game context.
// The tutorial maps lie among the level files from this number up (10000 + the guide's ID).
inline constexpr int kFirstSpecialID = 10001;

template <class T>
class MapFileMgr : public Singleton<MapFileMgr<T>> {
public:
    // Loads files 1, 2, 3, ... of the kind until the first missing number; start-up co_awaits it.
    // Numbered files after that gap stay unloaded, with one warning naming the gap and how many
    // were left out. Ends with the MapFileError of a file that cannot be loaded.
    Task LoadAsync(MapFileType type);
    // The synchronous scan behind LoadAsync; returns how many files were found.
    int LoadAll(MapFileType type);
    // Loads file `id` into allLevelFile under the record's own levelID. False when there is no
    // such resource; true when there is, even when its text holds no record (an empty text).
    // Throws MapFileError (after an error line) for a text that is not a valid record or whose
    // levelID is already loaded.
    bool Load(int id);
    // The same into specialLevelFile (the tutorial maps, ids 10001 and up).
    bool LoadSpecial(int id);
    // LoadSpecial as a task the tutorial may start without waiting for it.
    Task LoadSpecialAsync(int id);

    // The loaded record with that levelID, or null.
    T* GetFile(const std::string& levelID);

    std::map<std::string, T> allLevelFile;
    std::map<std::string, T> specialLevelFile;
    std::optional<std::string> path;       // the folder, once a load by type has run
    std::string levelFilePath3 = "Data/";  // resource path prefix of the texts

private:
    bool LoadInto(int id, std::map<std::string, T>& library);
};

extern template class MapFileMgr<LevelFile>;
extern template class MapFileMgr<ShapeFile>;

}  // namespace qd
