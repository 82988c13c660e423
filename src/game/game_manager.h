// The game-flow controller: starts, restarts, continues, finishes and leaves levels through the
// running level's session, answers the unlock and daily-coin questions, adapts the cameras to the
// screen, switches music and sound, and saves the record: at once (at most once a frame) when the
// progress changed, and always on pause and quit.
#pragma once

#include <string>

#include "context/context.h"
#include "context/game_flow.h"
#include "context/types.h"
#include "engine/components.h"
#include "game/level_session.h"

namespace qd {

// The first one made is the context's game flow until it goes.
class GameManager : public SceneSingleton<GameManager>, public IGameFlow {
public:
    static constexpr const char* kName = "GameManager";

    GameManager();
    ~GameManager() override;

    // ScreenAdapter, InitSoundSetting, the 60-second real-time connectivity report, and the
    // app's pause and quit hooks (taken out again when the manager goes).
    void OnInit() override;
    void OnDestroy() override;

    void StartLevel(int levelID) override;
    void RestartGame() override;
    void NextLevel() override;
    void ContinueLevel() override;
    bool ReGenereShape() override;
    bool HammerBlocks(Vec3 worldPos) override;
    void TryShowHammerBlocks(Vec3 worldPos) override;
    void ResetPreview() override;
    // Steps 1-6 run within the call; the pop-up follows after 1.5 s of game time.
    void OnGameFinish(bool success) override;
    void BackHome() override;
    void SaveCurrentBoardRecord();
    void BookCoinsEarned(int coins) override { level.coinsEarned += coins; }
    void BookCoinsSpent(int coins) override { level.coinsSpent += coins; }
    bool ArePropsAllowed() const override { return level.PropsAllowed(); }
    int LastStars() const override { return lastStars_; }
    bool IsNeedMoreCoin(int needCoins) override;
    bool IsCanClaimCoin() override;
    bool IsShowPopDailyCoinWindow() override;
    bool IsLevelUnLock(int level) override;
    bool IsPlayingLevel(int level) override;
    void ResetOneLevelRecord();
    void ChangeSkin(int skinID) override;
    void OpenMusic(bool active) override;
    void OpenVoice(bool active) override;
    void InitSoundSetting();
    // From the scene's camera size each time, so a resized window is laid out as a start at its
    // size would be.
    void ScreenAdapter();
    void AdapterBG();
    void OnScreenResized() override {
        if (sceneOrthographicSize_ > 0) ScreenAdapter();
    }
    // Saves the record when its progress changed since the last save (once a frame at most).
    void LateUpdate() override;
    // The app's pause (paused = true) and quit paths.
    void OnApplicationPause(bool paused);
    void OnApplicationQuit();
    // Sends a running level's game-finish event, snapshots its board and saves the record; a
    // failed save shows the save-failed notice until a later save succeeds.
    void OnBeforeQuite();
    // True when the latest save of the record failed.
    bool LastSaveFailed() const { return lastSaveFailed_; }

    bool IsRunningLevel() const override { return level.Running(); }

    float DesignedWidth = 10.8f;
    float finalCameraWidth = 0;
    float finalCameraHeight = 0;
    Camera* effCamera = nullptr;
    Node* bg = nullptr;
    LevelSession level;

private:
    void Unhook();
    // Ends the running or finished level: its pending pop-up is cancelled, and a win whose pop-up
    // never came pays its success reward at once.
    void LeaveLevel();
    void BeginLevel();
    // Writes the record; a failed write shows the save-failed notice until one succeeds.
    void SaveRecord();
    int lastStars_ = 0;
    uint64_t reportTimer_ = 0;
    bool lastSaveFailed_ = false;
    // The main camera's size as the scene set it; 0 before the first adaptation.
    float sceneOrthographicSize_ = 0;
};

}  // namespace qd
