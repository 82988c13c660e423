/*
 * Turns a reward into a coin flight between two interface elements, or into an immediate balance
 * refresh when nothing can fly. It books no coins itself.
 */
#include "screens/coin_flight.h"

#include "context/game_response.h"
#include "engine/components.h"
#include "engine/node.h"
#include "gameplay/eff_fly_mgr.h"

namespace qd {

namespace {
Vec3 Centre(const Node& element) {
    // An element without a rectangle uses its own origin as the centre.
    return element.TransformPoint(Vec3(element.rect() ? element.rect()->LocalRect().Center() : Vec2{}, 0));
}
}  // namespace

void FlyRewardCoins(const Node* from, const Node* balance, int coins, std::function<void()> onComplete) {
    auto landed = [] { GameResponse::Instance().OnCoinUpdate.Raise(); };
    if (!from || !balance || coins <= 0) {
        // The update comes before onComplete, so the caller continues with the balance already
        // refreshed.
        landed();
        if (onComplete) onComplete();
        return;
    }
    EffFlyMgr::OnMoveToTargetPos(EffFlyMgr::CointItemPoolName, coins,
                                 EffFlyMgr::InterfaceToWorld(Centre(*from)), Centre(*balance), landed,
                                 std::move(onComplete));
}

}  // namespace qd
