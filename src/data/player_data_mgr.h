// PlayerDataMgr: the one owner of the player's progress. It loads the record from the key-value
// store at start-up, repairs old records, is the only writer of the record (coins, levels, the
// daily claim, the tutorial record, the board snapshot, the skin and the switches), and saves it.
// Screens read the record and animate what already happened; they never book coins.
#pragma once

#include <cstdint>
#include <map>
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

    // The record as it stands.
    const Player& UserData() const { return m_Player; }
    // A fixture's way to set a record up; the game writes only through the operations below.
    Player& UserDataForTests() { return m_Player; }

    // ---- the record's writers
    // Coins paid by the board, a reward, a gift or a revival video. The balances on screen follow
    // their own animations (OnCoinUpdate), so none of these raises it.
    void EarnCoins(int coins);
    // Coins spent on a prop or a revival; false (and nothing spent) when the record has fewer.
    bool SpendCoins(int coins);
    // A script's or a test's balance.
    void SetCoins(int coins);
    // The daily gift: its coins and the local-clock second it was claimed.
    void ClaimDailyCoins(int coins, int64_t unix);
    // The level last started, and a level won (the highest won only grows).
    void EnterLevel(int levelID);
    void PassLevel(int levelID);
    // The guide of a level was shown (false) or finished (true); finishing marks only a shown one.
    void MarkTutorialShown(int levelID);
    void MarkTutorialFinished(int levelID);
    // A win with `stars` (1 to 3): the level keeps its best.
    void RecordStars(int levelID, int stars);
    // The best stars a level was won with; 0 for none.
    int BestStars(int levelID) const;
    void SetSkin(int skinID);
    void SetMusic(bool on);
    void SetVoice(bool on);
    // The board snapshot of an unfinished level (its cells, tray, targets still to collect and the
    // placements made so far, which its stars are counted by), or none.
    void SetBoardSnapshot(LevelFile cells, std::map<std::string, ShapeFile> tray,
                          std::map<std::string, int> targets, int placements);
    void ClearBoardSnapshot();
    // The whole record at once: the bot starts every run from the same one.
    void Replace(const Player& record);
    // Writes the record under "PlayerData" and flushes the store to disk; false when the write
    // failed (the old file is then still in place).
    bool Save();
    // Off, Save() writes nothing and answers true: the bot plays on a record it never keeps, from
    // its start-up to its quit, a signal's included.
    void SetKeepOnDisk(bool on) { keepOnDisk_ = on; }
    // The progress changed since the last save (which clears it, written or not).
    bool Changed() const { return changed_; }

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
    bool changed_ = false;
    bool keepOnDisk_ = true;
};

// A dotted version's parts ("1.2.10" -> 1, 2, 10): two to four non-negative ints, else none.
std::optional<std::vector<int>> ParseDottedVersion(std::string_view text);
// Compares dotted versions part by part; a missing part counts below 0 ("1.2" < "1.2.0").
bool VersionLess(const std::vector<int>& a, const std::vector<int>& b);

}  // namespace qd
