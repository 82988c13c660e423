// Short visual effects and flights of reward coins, all through the object pools. Every effect and
// flight is its own task holding its copy until it hands it back; they overlap freely and run on
// scaled game time.
#pragma once

#include <functional>
#include <string>

#include "engine/math.h"

namespace qd {

class Node;

struct EffFlyMgr {
    static constexpr const char* CointItemPoolName = "GamePrefabs/CoinItem";
    static constexpr const char* BoomEffPoolName = "EffPrefabs/Boom";
    static constexpr const char* BoomOverEffPoolName = "EffPrefabs/Boom_over";
    static constexpr const char* IceEffPoolName = "EffPrefabs/Ice";
    static constexpr const char* MagnetEffPoolName = "EffPrefabs/Magnet";
    static constexpr const char* MagnetEffPoolName2 = "EffPrefabs/Magnet2";
    static constexpr const char* VictoryEffPoolName = "EffPrefabs/victory";
    static constexpr const char* ClearEffPoolName = "EffPrefabs/Clear";

    // Fills the pools (once, at start-up).
    static void Init();
    // Shows one effect at a world position for `duration` seconds of game time.
    static void PlayEff(const std::string& poolEffName, Vec3 worldPos, float duration);
    // Flies coinNumber pooled coins from a world point to an interface element's world point, over
    // the windows (the effects sorting layer); onUpdate per landed coin, onComplete 0.1 * n + 1.5 s
    // after the start. Nothing at all for n <= 0.
    static void OnMoveToTargetPos(const std::string& PoolPrefabName, int coinNumber, Vec3 startWorldCoinPos,
                                  Vec3 endUIWorldCoinPos, std::function<void()> onUpdate,
                                  std::function<void()> onComplete);
    static void MoveCoinToTargetPos(Node* moveTrans, Vec3 endWorldCoinPos, std::function<void()> onUpdate);
    // The main camera's world point under a point of the interface's world, through the screen; the
    // point itself while either camera is missing.
    static Vec3 InterfaceToWorld(Vec3 uiWorld);
};

}  // namespace qd
