// The game-flow controller: starts, restarts, continues and finishes levels, books the coins and
// time of one level for analytics, answers the unlock and daily-coin questions, adapts the
// cameras to the screen, switches music and sound, and saves the record on pause and quit.
#pragma once

#include <string>

#include "app/context.h"
#include "app/types.h"
#include "engine/components.h"

namespace qd {

class GameManager : public SceneSingleton<GameManager> {
public:
    static constexpr const char* kName = "GameManager";

    // ScreenAdapter, InitSoundSetting, the 60-second real-time connectivity report.
    void OnInit() override;
    void OnDestroy() override;

    void StartLevel(int levelID);
    void RestartGame();
    void NextLevel();
    void ContinueLevel();
    void ReGenereShape();
    bool HammerBlocks(Vec3 worldPos);
    void TryShowHammerBlocks(Vec3 worldPos);
    void ResetPreview();
    // Steps 1-6 run within the call; the pop-up follows after 1.5 s of game time.
    void OnGameFinish(bool success);
    void BackHome();
    void SaveCurrentBoardRecord();
    bool IsNeedMoreCoin(int needCoins);
    bool IsCanClaimCoin();
    bool IsShowPopDailyCoinWindow();
    bool IsLevelUnLock(int level);
    bool IsPlayingLevel(int level);
    void ResetOneLevelRecord();
    void ChangeSkin(int skinID);
    void OpenMusic(bool active);
    void OpenVoice(bool active);
    void InitSoundSetting();
    static std::string ParseAdNeedType(AdNeedType type);
    void ScreenAdapter();
    void AdapterBG();
    // The app's pause (paused = true) and quit paths.
    void OnApplicationPause(bool paused);
    void OnApplicationQuit();
    // Sends a running level's game-finish event, snapshots its board and saves the record; a
    // failed save shows the save-failed notice until a later save succeeds.
    void OnBeforeQuite();
    // True when the latest save of the record failed.
    bool LastSaveFailed() const { return lastSaveFailed_; }

    bool IsRunningLevel() const { return isRunningLevel; }
    void SetRunningLevel(bool v) { isRunningLevel = v; }

    float DesignedWidth = 10.8f;
    float finalCameraWidth = 0;
    float finalCameraHeight = 0;
    Camera* effCamera = nullptr;
    Node* bg = nullptr;
    int OneLevelUseCoin = 0;
    int OneLevelGetCoin = 0;
    int OneLevelUseTime = 0;
    float BeginLevelTick = 0;
    bool isRunningLevel = false;

private:
    uint64_t reportTimer_ = 0;
    size_t pauseHook_ = 0, quitHook_ = 0;
    bool hooked_ = false;
    bool lastSaveFailed_ = false;
};

}  // namespace qd
