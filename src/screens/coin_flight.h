// Reward coins flying to a balance, and the balance the counters show while they fly: a reward is
// booked in the record at once, and every counter counts it up coin by coin as its coins land.
#pragma once

#include <functional>
#include <memory>

#include "context/context.h"
#include "engine/math.h"

namespace qd {

class Node;

// The booked coins still on their way to a balance, over every flight. Every balance counter
// shows ShownBalance(), so all of them count alike, whichever window the coins fly to.
class CoinsInFlight : public Singleton<CoinsInFlight> {
public:
    int Pending() const { return state_->pending; }
    // The record's coins less the ones still flying (never below 0).
    static int ShownBalance();

    struct State {
        int pending = 0;
    };
    // Held by the flights, which give back what they have not landed when they end however they
    // end (a flight that outlives the context changes nothing).
    std::weak_ptr<State> Share() const { return state_; }

private:
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Flies `pieces` pooled coins from the world point `startWorld` to the interface point
// `balanceUiWorld`, bringing `amount` coins the record holds already: each coin that lands shows
// its share of `amount` (the shares add up to it exactly) and raises the coin update. When the
// flight ends every share not yet shown is shown, and onComplete (when given) runs. With no coin to
// fly (pieces <= 0) the amount shows at once: the coin update is raised and onComplete runs now.
void FlyCoinsToBalance(Vec3 startWorld, Vec3 balanceUiWorld, int pieces, int amount,
                       std::function<void()> onComplete = {});

// The same between two interface elements: from the centre of `from` to the centre of `balance`.
// An element missing shows the amount at once.
void FlyRewardCoins(const Node* from, const Node* balance, int pieces, int amount,
                    std::function<void()> onComplete = {});

}  // namespace qd
