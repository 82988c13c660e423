// The game-flow operations that the layers below the game call: gameplay ends levels and books
// the coins it pays, the screens start, continue and leave levels, use the props and ask the
// flow's questions, services ask whether a level runs, and the skins change the background.
// GameManager (at the top) implements it; the context holds the one in use, so nothing below
// the game includes the game.
#pragma once

#include <string>

#include "context/context.h"
#include "context/types.h"
#include "engine/math.h"

namespace qd {

class IGameFlow {
public:
    virtual ~IGameFlow() = default;

    // ---- levels
    virtual void StartLevel(int levelID) = 0;
    virtual void RestartGame() = 0;
    virtual void NextLevel() = 0;
    virtual void ContinueLevel() = 0;
    virtual void BackHome() = 0;
    // The level's end; the board is marked finished before the call returns.
    virtual void OnGameFinish(bool success) = 0;
    virtual bool IsRunningLevel() const = 0;

    // ---- props and coins of the running level
    // A new tray for the change-shapes prop; false (nothing to charge) when none came.
    virtual bool ReGenereShape() = 0;
    virtual bool HammerBlocks(Vec3 worldPos) = 0;
    virtual void TryShowHammerBlocks(Vec3 worldPos) = 0;
    virtual void ResetPreview() = 0;
    // Coins earned on the board / spent on props in this level, for the level's analytics.
    virtual void BookCoinsEarned(int coins) = 0;
    virtual void BookCoinsSpent(int coins) = 0;
    virtual bool IsNeedMoreCoin(int needCoins) = 0;
    // The props work only while a level is being played (not once it has ended, nor off a level).
    virtual bool ArePropsAllowed() const = 0;
    // The stars of the latest win (1 to 3); 0 before any.
    virtual int LastStars() const = 0;

    // ---- the questions and switches of the screens
    virtual bool IsCanClaimCoin() = 0;
    virtual bool IsShowPopDailyCoinWindow() = 0;
    virtual bool IsLevelUnLock(int level) = 0;
    virtual bool IsPlayingLevel(int level) = 0;
    virtual void ChangeSkin(int skinID) = 0;
    virtual void OpenMusic(bool active) = 0;
    virtual void OpenVoice(bool active) = 0;

    // The analytics label of a coin need: "prop1" (gold and any other value) to "prop5".
    static std::string ParseAdNeedType(AdNeedType type);
};

// The current context's game flow; null when no context runs or before the game's flow
// controller exists (a bare board in a test, say): callers then skip the call.
inline IGameFlow* GameFlow() {
    GameContext* c = GameContext::CurrentOrNull();
    return c ? c->gameFlow() : nullptr;
}

}  // namespace qd
