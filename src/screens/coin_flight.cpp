#include "screens/coin_flight.h"

#include <algorithm>
#include <cstdint>

#include "context/game_response.h"
#include "data/player_data_mgr.h"
#include "engine/components.h"
#include "engine/node.h"
#include "gameplay/eff_fly_mgr.h"

namespace qd {

namespace {

Vec3 Centre(const Node& element) {
    return element.TransformPoint(Vec3(element.rect() ? element.rect()->LocalRect().Center() : Vec2{}, 0));
}

void RaiseCoinUpdate() {
    if (GameContext::CurrentOrNull()) GameResponse::Instance().OnCoinUpdate.Raise();
}

// One flight's part of the pending coins. Shared by the flight's callbacks, so whatever is still
// unshown goes back when the last of them is gone, even if the flight never completes.
class Flight {
public:
    Flight(std::weak_ptr<CoinsInFlight::State> state, int pieces, int amount)
        : state_(std::move(state)), pieces_(pieces), amount_(amount) {
        if (auto s = state_.lock()) s->pending += amount_;
    }
    Flight(const Flight&) = delete;
    Flight& operator=(const Flight&) = delete;
    ~Flight() { Show(amount_); }

    void Land() {
        landed_ = std::min(landed_ + 1, pieces_);
        Show(static_cast<int>(static_cast<int64_t>(amount_) * landed_ / pieces_));
    }
    // Shows everything; true when something was left to show.
    bool Finish() {
        const bool left = shown_ < amount_;
        Show(amount_);
        return left;
    }

private:
    // Shows the first `upTo` coins of the amount.
    void Show(int upTo) {
        if (upTo <= shown_) return;
        if (auto s = state_.lock()) s->pending = std::max(0, s->pending - (upTo - shown_));
        shown_ = upTo;
    }

    std::weak_ptr<CoinsInFlight::State> state_;
    int pieces_, amount_;
    int landed_ = 0, shown_ = 0;
};

}  // namespace

int CoinsInFlight::ShownBalance() {
    const int coin = PlayerDataMgr::Instance().UserData().coin;
    const CoinsInFlight* flying = InstanceNotAutoCreate();
    return std::max(0, coin - (flying ? flying->Pending() : 0));
}

void FlyCoinsToBalance(Vec3 startWorld, Vec3 balanceUiWorld, int pieces, int amount,
                       std::function<void()> onComplete) {
    if (pieces <= 0 || amount <= 0) {
        RaiseCoinUpdate();
        if (onComplete) onComplete();
        return;
    }
    auto flight = std::make_shared<Flight>(CoinsInFlight::Instance().Share(), pieces, amount);
    auto landed = [flight] {
        flight->Land();
        RaiseCoinUpdate();
    };
    auto done = [flight, onComplete = std::move(onComplete)] {
        if (flight->Finish()) RaiseCoinUpdate();
        if (onComplete) onComplete();
    };
    EffFlyMgr::OnMoveToTargetPos(EffFlyMgr::CointItemPoolName, pieces, startWorld, balanceUiWorld,
                                 std::move(landed), std::move(done));
}

void FlyRewardCoins(const Node* from, const Node* balance, int pieces, int amount,
                    std::function<void()> onComplete) {
    if (!from || !balance) pieces = 0;
    FlyCoinsToBalance(from ? EffFlyMgr::InterfaceToWorld(Centre(*from)) : Vec3{},
                      balance ? Centre(*balance) : Vec3{}, pieces, amount, std::move(onComplete));
}

}  // namespace qd
