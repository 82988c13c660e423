// Loading, repairing and saving the player record.
#include "data/player_data_mgr.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>

#include "data/config_tables.h"
#include "data/excel_config.h"
#include "data/json_fields.h"
#include "engine/log.h"

namespace qd {

namespace {
// In seconds, 345600: how far back OnInit dates the first open of a loaded record that has none.
constexpr int64_t kFourDays = 4 * 24 * 3600;
}

// Cuts the text at each dot and stops after the piece that no dot follows. "1.2.10" gives pieces
// starting at offsets 0, 2 and 4.
std::optional<std::vector<int>> ParseDottedVersion(std::string_view text) {
    std::vector<int> parts;
    size_t start = 0;
    for (;;) {
        const size_t dot = text.find('.', start);
        const std::string_view piece =
            text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // An empty piece comes from empty text or from a leading, doubled or trailing dot. For
        // "1.2." start equals the text's size, where substr is still valid and gives an empty
        // view. The digit test also refuses signs and spaces.
        if (piece.empty() || piece.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        auto v = ParseDecimalInt(piece);
        if (!v) return std::nullopt;
        parts.push_back(*v);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (parts.size() < 2 || parts.size() > 4) return std::nullopt;
    return parts;
}

bool VersionLess(const std::vector<int>& a, const std::vector<int>& b) {
    for (size_t i = 0; i < 4; ++i) {
        // With -1 for a missing part, {1, 2} against {1, 2, 0} compares -1 with 0 at the third
        // step. The four steps match the most parts ParseDottedVersion returns.
        const int x = i < a.size() ? a[i] : -1, y = i < b.size() ? b[i] : -1;
        if (x != y) return x < y;
    }
    return false;
}

namespace {

// The record in a stored text: none when it holds no record (blank or null).
std::optional<Player> ParsePlayer(const std::string& text, std::string_view source) {
    Player p;
    // Damaged text leaves here as a RecordFormatError, not as none, so ReadStored can tell it from
    // a blank one.
    if (!json_fields::ReadRecordText(text, source, [&](const nlohmann::json& j) { FromJson(j, p); }))
        return std::nullopt;
    return p;
}

// Keeps a damaged text under the first free corrupt key and returns that key.
std::string KeepCorrupt(KeyValueStore& prefs, const std::string& text) {
    std::string key = PlayerDataMgr::kCorruptKey;
    // Tries "PlayerData.corrupt", then ".2", ".3" and so on, so a text kept earlier is not
    // overwritten.
    for (int n = 2; prefs.HasKey(key); ++n)
        key = std::string(PlayerDataMgr::kCorruptKey) + "." + std::to_string(n);
    prefs.SetString(key, text);
    return key;
}

}  // namespace

std::optional<Player> PlayerDataMgr::ReadStored() {
    KeyValueStore& prefs = Engine::Current().prefs;
    const std::string stored = prefs.GetString(kPlayerDataKey);
    bool damaged = false;
    try {
        if (auto p = ParsePlayer(stored, kPlayerDataKey)) return p;
    } catch (const RecordFormatError& e) {
        damaged = true;
        log::Error("the stored player record cannot be read ({}); kept under \"{}\"", e.what(),
                   KeepCorrupt(prefs, stored));
    }
    // The file the store read has no usable record, so it must not replace the backup, which may
    // hold the player's last good one.
    prefs.KeepBackupAtNextSave();
    const std::optional<std::string> backup = prefs.BackupString(kPlayerDataKey);
    // A backup equal to the stored text would fail in the same way and be kept under a second
    // corrupt key.
    if (backup && *backup != stored) {
        try {
            if (auto p = ParsePlayer(*backup, "the backup's PlayerData")) {
                log::Error("the player record was taken from the backup {}", prefs.BackupFile().string());
                return p;
            }
        } catch (const RecordFormatError& e) {
            damaged = true;
            log::Error("the backup's player record cannot be read either ({}); kept under \"{}\"", e.what(),
                       KeepCorrupt(prefs, *backup));
        }
    }
    // Stays silent on a first start, where both texts are blank or absent and nothing was damaged.
    if (damaged) log::Error("no readable player record; starting a new one");
    return std::nullopt;
}

void PlayerDataMgr::OnInit() {
    std::optional<Player> stored = ReadStored();
    const bool isNew = !stored;
    if (stored) {
        m_Player = std::move(*stored);
        if (m_Player.firstOpenUnix.empty()) {
            // At local time 1000000 the first open becomes 654400.
            const int64_t firstOpen = localNow() - kFourDays;
            m_Player.firstOpenUnix = std::to_string(firstOpen);
            log::Debug("the player record has no first-open time; set to {}",
                       FormatLocalClockSeconds(firstOpen));
        }
    } else {
        m_Player = Player{};
        // The tables are needed just on this branch; a stored record loads without them.
        const Table* tables = ExcelConfig::Instance().Config();
        if (!tables) throw std::logic_error("a new player record needs the tables: load them first");
        m_Player.coin = tables->GetGoldData().Gold_Default;
        m_Player.levelID = 1;
        m_Player.claimCoinUnix = "0";
        m_Player.firstOpenUnix = std::to_string(localNow());
        m_Player.skinID = 1;
    }
    if (!isNew) {
        // Must run before the version is overwritten below, or both sides would be the running
        // version. A version that does not parse skips the log line, not the load.
        auto oldVersion = ParseDottedVersion(m_Player.version), newVersion = ParseDottedVersion(appVersion);
        if (oldVersion && newVersion && VersionLess(*oldVersion, *newVersion))
            log::Debug("old version is {} and new version is {}", m_Player.version, appVersion);
    }
    m_Player.version = appVersion;
    // Derives a missing passLevel from the level reached: levelID 8 gives 7. A new record has
    // levelID 1 and is left alone.
    if (m_Player.passLevel <= 0 && m_Player.levelID > 1) m_Player.passLevel = m_Player.levelID - 1;
}

void PlayerDataMgr::EarnCoins(int coins) {
    if (coins <= 0) return;
    m_Player.coin += coins;
    changed_ = true;
}

bool PlayerDataMgr::SpendCoins(int coins) {
    if (coins < 0 || m_Player.coin < coins) return false;
    m_Player.coin -= coins;
    changed_ = true;
    return true;
}

void PlayerDataMgr::SetCoins(int coins) {
    m_Player.coin = coins;
    changed_ = true;
}

void PlayerDataMgr::ClaimDailyCoins(int coins, int64_t unix) {
    m_Player.claimCoinUnix = std::to_string(unix);
    changed_ = true;
    EarnCoins(coins);
}

void PlayerDataMgr::EnterLevel(int levelID) {
    changed_ = changed_ || m_Player.levelID != levelID;
    m_Player.levelID = levelID;
}

void PlayerDataMgr::PassLevel(int levelID) {
    if (levelID <= m_Player.passLevel) return;
    m_Player.passLevel = levelID;
    changed_ = true;
}

void PlayerDataMgr::MarkTutorialShown(int levelID) {
    m_Player.m_tutorialRecord[std::to_string(levelID)] = false;
    changed_ = true;
}

void PlayerDataMgr::MarkTutorialFinished(int levelID) {
    auto& record = m_Player.m_tutorialRecord;
    if (auto it = record.find(std::to_string(levelID)); it != record.end()) {
        it->second = true;
        changed_ = true;
    }
}

void PlayerDataMgr::RecordStars(int levelID, int stars) {
    stars = std::clamp(stars, 1, 3);
    int& best = m_Player.m_levelStars[std::to_string(levelID)];
    if (stars <= best) return;
    best = stars;
    changed_ = true;
}

int PlayerDataMgr::BestStars(int levelID) const {
    auto it = m_Player.m_levelStars.find(std::to_string(levelID));
    return it == m_Player.m_levelStars.end() ? 0 : std::clamp(it->second, 0, 3);
}

void PlayerDataMgr::SetSkin(int skinID) {
    changed_ = changed_ || m_Player.skinID != skinID;
    m_Player.skinID = skinID;
}

void PlayerDataMgr::SetMusic(bool on) {
    changed_ = changed_ || m_Player.musicOn != on;
    m_Player.musicOn = on;
}

void PlayerDataMgr::SetVoice(bool on) {
    changed_ = changed_ || m_Player.voiceOn != on;
    m_Player.voiceOn = on;
}

void PlayerDataMgr::SetBoardSnapshot(LevelFile cells, std::map<std::string, ShapeFile> tray,
                                     std::map<std::string, int> targets, int placements) {
    m_Player.m_levelFile = std::move(cells);
    m_Player.m_levelPlacements = placements;
    m_Player.m_shapeFileDict = std::move(tray);
    m_Player.m_fixedLevelTarget = std::move(targets);
}

void PlayerDataMgr::ClearBoardSnapshot() {
    changed_ = changed_ || m_Player.m_levelFile.has_value();
    m_Player.m_levelFile.reset();
    m_Player.m_levelPlacements = 0;
}

void PlayerDataMgr::Replace(const Player& record) { m_Player = record; }

bool PlayerDataMgr::Save() {
    changed_ = false;
    if (!keepOnDisk_) return true;
    KeyValueStore& prefs = Engine::Current().prefs;
    prefs.SetString(kPlayerDataKey, json_fields::Dump(ToJson(m_Player)));
    return prefs.Save();
}

}  // namespace qd
