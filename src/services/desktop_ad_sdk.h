// The desktop's simulated advert network. Units load on a background thread some seconds after
// they are asked for and succeed with the configured chance; a shown video runs its countdown and
// reports the reward at its end, or only the close when closed early; an interstitial shows the
// same way without a reward, and a banner only loads and is shown or hidden. Every report comes from
// that thread. Its delays follow the game loop's real clock: the thread runs a report once the
// clock the loop hands in has passed its moment, and the loop's hand-over waits until the reports
// due by then have run, so fixed-step runs stay deterministic and never wait on wall time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "services/ad_sdk.h"

namespace qd {

struct DesktopAdOptions {
    double loadSeconds = 1;
    double fill = 1;  // chance that a load succeeds
    double videoSeconds = 5;
    uint64_t seed = 1;
    // Main thread, when a rewarded video or an interstitial starts: show it on screen until the
    // real clock reaches endsAt.
    std::function<void(double endsAt, bool rewarded)> present;
    // Without the worker thread (the browser has none) the jobs due run inside AdvanceClock, on
    // the main thread, in the same order.
#ifdef __EMSCRIPTEN__
    bool workerThread = false;
#else
    bool workerThread = true;
#endif
};

class DesktopAdSdk : public AdSdk {
public:
    explicit DesktopAdSdk(DesktopAdOptions options);
    ~DesktopAdSdk() override;

    void Initialize(std::function<void(const AdInitStatus*)> onComplete) override;
    RewardedAdPtr CreateRewarded(const std::string& unitId, RewardedAdHandlers handlers) override;
    InterstitialAdPtr CreateInterstitial(const std::string& unitId, InterstitialAdHandlers handlers) override;
    BannerAdPtr CreateBanner(const std::string& unitId, BannerAdHandlers handlers) override;
    void AdvanceClock(double realNow) override;
    bool IsShowing() const override;
    void CloseShowing() override;

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

}  // namespace qd
