// PlayerDataMgr: loads the player record from the key-value store at start-up, repairs old
// records, and saves it when the app is paused or quits.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/context.h"
#include "context/local_clock.h"
#include "data/player.h"

namespace qd {

class PlayerDataMgr : public SceneSingleton<PlayerDataMgr> {
public:
    static constexpr const char* kName = "PlayerDataMgr";
    // The key of the record in the key-value store.
    static constexpr const char* kPlayerDataKey = "PlayerData";
    // Where an unreadable stored record is kept (with ".2", ".3", ... when taken), so a damaged
    // text is never lost.
    static constexpr const char* kCorruptKey = "PlayerData.corrupt";

    // The live record; every part of the game changes it in place.
    Player& UserData() { return m_Player; }
    // Writes the record under "PlayerData" and flushes the store to disk; false when the write
    // failed (the old file is then still in place).
    bool Save();

    // Now, in local-clock seconds. Replaceable before Init() for tests.
    LocalClockSource localNow = LocalClockSecondsNow;
    // The running app's version.
    std::string appVersion = QUADRILLE_VERSION;

protected:
    // Loads the stored record or makes a first-start one (coins from the gold table, which must
    // be loaded), then applies the repairs and the version line.
    //
    // Saved progress is never lost to damage: a stored text that is not a valid record is kept
    // under kCorruptKey, and when the main file gives no record (damaged, blank or absent) the
    // backup file's "PlayerData" is read before giving up (a damaged one is kept under the next
    // corrupt key too). In that case the next Save() leaves the backup file untouched, so neither
    // a recovered nor a new record rotates the last good backup away. Only when no readable
    // record exists anywhere does the game start with a new one.
    void OnInit() override;

private:
    std::optional<Player> ReadStored();
    Player m_Player;
};

// A dotted version's parts ("1.2.10" -> 1, 2, 10): two to four non-negative ints, else none.
std::optional<std::vector<int>> ParseDottedVersion(std::string_view text);
// Compares dotted versions part by part; a missing part counts below 0 ("1.2" < "1.2.0").
bool VersionLess(const std::vector<int>& a, const std::vector<int>& b);

}  // namespace qd
