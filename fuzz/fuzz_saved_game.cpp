// The player record and its board snapshot through a start and a save, the path a resumed level
// takes: the input is the stored "PlayerData" text. The game starts on it, plays the level it
// names (resuming the snapshot when it is that level's) with a save of the board before each drop,
// and quits. The board shows what its rules hold and the tray what the board counts throughout;
// the saved record reads back as the one the game held, a text that did not read is kept under the
// corrupt key, and the next start finds the saved record.
#include "fuzz_game.h"
#include "game/game_manager.h"
#include "gameplay/level_mgr.h"
#include "gameplay/pointer_driver.h"

namespace {

using namespace qd;

constexpr uint64_t kFrames = 1200;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qd::fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(fuzz::Text(data, size));
    fuzz::ScratchDir dir;
    {
        KeyValueStore store(dir.path() / "prefs.json");
        store.SetString(PlayerDataMgr::kPlayerDataKey, text);
        FUZZ_CHECK(store.Save());
    }
    // What the store holds: the text, with bytes that are not UTF-8 repaired.
    KeyValueStore stored(dir.path() / "prefs.json");
    FUZZ_CHECK(stored.Load());
    const std::string held = stored.GetString(PlayerDataMgr::kPlayerDataKey);
    const std::optional<Player> input = fuzz::StoredRecord(dir.path());
    bool damaged = false;
    try {
        Player ignored;
        json_fields::ReadRecordText(held, "held", [&](const nlohmann::json& j) { FromJson(j, ignored); });
    } catch (const RecordFormatError&) {
        damaged = true;
    }

    Player saved;
    {
        fuzz::Game game(dir.path(), kFrames);
        const Player& record = PlayerDataMgr::Instance().UserData();
        if (input) {
            FUZZ_CHECK(record.coin == input->coin && record.m_shapeFileDict == input->m_shapeFileDict &&
                           record.m_levelFile == input->m_levelFile,
                       "the game did not start on the stored record");
        }
        const int level = record.levelID;
        if (level >= 1 && level <= LevelMgr::Instance().TotalLevelCount()) {
            GameManager::Instance().StartLevel(level);
            game.Step(30);
            fuzz::CheckPlay();
            // A few drops on the resumed board, as a player's first moves, each after a save of
            // the board (which replaces the record's tray the pieces were restored from).
            PointerDriver driver([&] { game.Step(); });
            for (int slot = 0; slot < 3; ++slot) {
                GameManager::Instance().SaveCurrentBoardRecord();
                driver.Place(slot, 4 * slot % 9, 7 * slot % 9, 2);
                game.Step(5);
                fuzz::CheckPlay();
            }
        }
        game.loop().Quit();
        saved = PlayerDataMgr::Instance().UserData();
        FUZZ_CHECK(game.loop().ExitStatus() == 0, "the save at the quit failed");
    }
    const std::optional<Player> written = fuzz::StoredRecord(dir.path());
    FUZZ_CHECK(written.has_value(), "the saved record does not read");
    FUZZ_CHECK(*written == saved, "the saved record is not the one the game held");
    KeyValueStore after(dir.path() / "prefs.json");
    FUZZ_CHECK(after.Load());
    if (damaged)
        FUZZ_CHECK(after.GetString(PlayerDataMgr::kCorruptKey) == held, "a damaged record was not kept");

    fuzz::Game again(dir.path(), kFrames);
    const Player& reloaded = PlayerDataMgr::Instance().UserData();
    FUZZ_CHECK(reloaded == saved, "the next start did not find the saved record");
    return 0;
}
