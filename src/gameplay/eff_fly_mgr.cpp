#include "gameplay/eff_fly_mgr.h"

#include <string_view>

#include "engine/components.h"
#include "engine/engine.h"
#include "engine/particles.h"
#include "framework/resources/obj_pool.h"
#include "framework/ui/ui_manager.h"

namespace qd {

namespace {
Task ShowEffect(std::string name, Vec3 worldPos, float duration) {
    const std::string pool = name == EffFlyMgr::MagnetEffPoolName2 ? EffFlyMgr::MagnetEffPoolName : name;
    Node* copy = PoolHelper::Pop(pool);
    if (!copy) co_return;
    NodeRef ref(copy);
    if (pool != EffFlyMgr::VictoryEffPoolName)
        copy->SetPosition(worldPos);
    else
        SetSortingLayer(*copy, SortingLayer::Effects);  // the confetti falls over the success pop-up's dim
    RestartParticles(copy);
    if (name == EffFlyMgr::MagnetEffPoolName) copy->SetLocalRotation(-90);
    if (name == EffFlyMgr::MagnetEffPoolName2) copy->SetLocalRotation(0);
    co_await Seconds(duration);
    if (Node* alive = ref.get()) PoolHelper::Push(alive);
}

Task FlyCoins(std::string pool, int coinNumber, Vec3 start, Vec3 endUI, std::function<void()> onUpdate,
              std::function<void()> onComplete) {
    for (int i = 0; i < coinNumber; ++i) {
        if (Node* coin = PoolHelper::Pop(pool)) {
            // Its way ends on a window's counter, so it flies over the windows.
            SetSortingLayer(*coin, SortingLayer::Effects);
            coin->SetPosition(start);
            EffFlyMgr::MoveCoinToTargetPos(coin, endUI, onUpdate);
        }
        // Waits even when the pool gave no coin, so the time of onComplete depends on coinNumber
        // alone.
        co_await Seconds(0.1);
    }
    // Leaves room for the last coin's 1.0 s flight and 0.2 s pulse. With 5 coins the last starts
    // at 0.4 s, lands at 1.4 s and is back at 1.6 s; onComplete follows at 2.0 s.
    co_await Seconds(1.5);
    if (onComplete) onComplete();
}
}  // namespace

void EffFlyMgr::Init() {
    PoolHelper::PreLoad(CointItemPoolName, 10);
    for (const char* pool :
         {BoomEffPoolName, BoomOverEffPoolName, IceEffPoolName, MagnetEffPoolName, VictoryEffPoolName})
        PoolHelper::PreLoad(pool, 5);
    PoolHelper::PreLoad(ClearEffPoolName, 20);
}

void EffFlyMgr::PlayEff(const std::string& poolEffName, Vec3 worldPos, float duration) {
    Engine::Current().scheduler.Start(ShowEffect(poolEffName, worldPos, duration), "effect " + poolEffName);
}

void EffFlyMgr::OnMoveToTargetPos(const std::string& PoolPrefabName, int coinNumber, Vec3 startWorldCoinPos,
                                  Vec3 endUIWorldCoinPos, std::function<void()> onUpdate,
                                  std::function<void()> onComplete) {
    if (coinNumber <= 0) return;
    Engine::Current().scheduler.Start(FlyCoins(PoolPrefabName, coinNumber, startWorldCoinPos,
                                               endUIWorldCoinPos, std::move(onUpdate), std::move(onComplete)),
                                      "coin flight");
}

void EffFlyMgr::MoveCoinToTargetPos(Node* moveTrans, Vec3 endWorldCoinPos, std::function<void()> onUpdate) {
    Engine& e = Engine::Current();
    Vec3 target = InterfaceToWorld(endWorldCoinPos);
    target.z = moveTrans->position().z;
    NodeRef ref(moveTrans);
    e.tweens.Play(tween::Move(moveTrans, target, 1.0).SetEase(Ease::InBack).OnComplete([ref, onUpdate] {
        Node* coin = ref.get();
        if (onUpdate) onUpdate();
        if (!coin) return;
        // The pulse as two tweens of the coin, the second waiting for the first: a tween of a node
        // that is gone ends without its callbacks, so the plain pointer is safe, and neither the
        // tweens nor so small a callback take anything from the heap (coins land by the dozen).
        Tweens& tweens = Engine::Current().tweens;
        tweens.Play(tween::Scale(coin, 1.2f, 0.1));
        tweens.Play(
            tween::Scale(coin, 1.0f, 0.1).SetDelay(0.1).OnComplete([coin] { PoolHelper::Push(coin); }));
    }));
}

Vec3 EffFlyMgr::InterfaceToWorld(Vec3 uiWorld) {
    UIManager* ui = UIManager::InstanceNotAutoCreate();
    const Camera* uiCam = ui ? ui->uiCamera() : nullptr;
    const Camera* main = Engine::Current().scene.MainCamera();
    if (!uiCam || !main) return uiWorld;
    return main->ScreenToWorld(uiCam->WorldToScreen(uiWorld));
}

}  // namespace qd
