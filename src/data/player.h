// The player record: everything the game remembers between runs, and its JSON form.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "context/types.h"
#include "data/map_file.h"

namespace qd {

// A newly constructed record has music and sound on, empty maps and zero or empty everything else;
// the first-start values (coins, level 1, skin 1, ...) are given by PlayerDataMgr.
struct Player {
    std::string version;  // app version that last loaded the record
    int skinID = 0;
    bool musicOn = true;
    bool voiceOn = true;
    int coin = 0;
    int passLevel = 0;          // highest level won; only grows
    int levelID = 0;            // level last started
    std::string claimCoinUnix;  // local-clock seconds of the last daily-coin claim; "0" = never
    std::string firstOpenUnix;  // local-clock seconds of the first start
    std::map<std::string, bool> m_tutorialRecord;      // level -> false once shown, true once finished
    std::optional<LevelFile> m_levelFile;              // board snapshot of an unfinished level
    std::map<std::string, ShapeFile> m_shapeFileDict;  // tray slot -> its piece
    std::map<std::string, int> m_fixedLevelTarget;     // ItemType name -> count still to collect
    int m_levelPlacements = 0;                         // placements made on the snapshot's level
    std::map<std::string, int> m_levelStars;           // level -> the best stars it was won with (1-3)
    bool operator==(const Player&) const = default;
};

// Reads a record from JSON: members in any order, absent or null ones at the defaults above.
// Throws RecordFormatError when `j` is not an object or a member has the wrong type.
void FromJson(const nlohmann::json& j, Player& out);
// Every field under its own name; m_levelFile is null when there is no snapshot.
nlohmann::json ToJson(const Player& player);

// The item a tray piece carries: its ItemType on the block at (row, col), row 0 = the piece's
// bottom row.
struct TrayItem {
    int row = 0, col = 0;
    ItemType type = ItemType::Empty;
};

// The tray snapshot's copy of a piece's shape file: the same record with an attribute map holding
// only the carried item, or with no attribute map when the piece carries none. The library's
// record is left as it is, so no stale item can reach a later snapshot.
ShapeFile TraySnapshotOf(const ShapeFile& libraryShape, const std::optional<TrayItem>& item);

}  // namespace qd
