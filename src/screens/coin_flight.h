// Reward coins flying between two elements of the windows, for the rewards that are booked on a
// window (the daily gift, video coins, a won level's reward).
#pragma once

#include <functional>

namespace qd {

class Node;

// Flies `coins` pooled coins from under the element `from` to the element `balance`. The record
// already holds the reward: each coin that lands raises the coin update, so the balance catches
// up. With no coin to fly (coins <= 0) or an element missing, the coin update is raised and
// onComplete (when given) runs at once, so neither the balance nor the caller waits for nothing.
void FlyRewardCoins(const Node* from, const Node* balance, int coins, std::function<void()> onComplete = {});

}  // namespace qd
