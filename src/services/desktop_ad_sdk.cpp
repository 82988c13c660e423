#include "services/desktop_ad_sdk.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <utility>

namespace qd {

const char* AdapterStateName(AdapterState s) { return s == AdapterState::Ready ? "Ready" : "NotReady"; }

namespace {
// A unit on screen, as the worker ends it: at the end of its countdown or closed early, or
// closed because another took the screen.
struct Showing {
    virtual ~Showing() = default;
    virtual void Finish(bool toTheEnd) = 0;
    virtual void ReportClosed() = 0;
};
}  // namespace

struct DesktopAdSdk::Core {
    DesktopAdOptions options;
    std::mutex mutex;
    std::condition_variable wake, settled;
    std::multimap<double, std::function<void()>> jobs;  // by due time, then in order of posting
    double now = 0;
    bool busy = false, stop = false;
    std::mt19937_64 rng;               // the worker's only
    std::shared_ptr<Showing> showing;  // guarded by mutex
    std::atomic<bool> isShowing{false};
    std::thread worker;

    void Post(double delay, std::function<void()> job) {
        {
            std::lock_guard lock(mutex);
            jobs.emplace(now + std::max(0.0, delay), std::move(job));
        }
        wake.notify_all();
    }
    bool Due() const { return !jobs.empty() && jobs.begin()->first <= now + 1e-6; }
    void Run() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stop || Due(); });
            if (stop) return;
            auto job = std::move(jobs.begin()->second);
            jobs.erase(jobs.begin());
            busy = true;
            lock.unlock();
            job();
            lock.lock();
            busy = false;
            settled.notify_all();
        }
    }
    // Without the worker: runs the jobs due by now, those they post for now included, in order.
    void RunDue() {
        std::unique_lock lock(mutex);
        while (!stop && Due()) {
            auto job = std::move(jobs.begin()->second);
            jobs.erase(jobs.begin());
            lock.unlock();
            job();
            lock.lock();
        }
    }
    bool Roll() { return std::uniform_real_distribution<double>(0, 1)(rng) < options.fill; }
};

namespace {

// What every desktop unit shares: it loads once, on the worker, after the load delay, and
// succeeds with the fill chance. `Report` calls a handler with the unit as its sender.
template <class Self>
class DesktopUnit : public std::enable_shared_from_this<Self> {
public:
    explicit DesktopUnit(std::shared_ptr<DesktopAdSdk::Core> core) : core_(std::move(core)) {}

protected:
    void LoadOnce() {
        if (asked_) return;
        asked_ = true;
        auto self = this->shared_from_this();
        core_->Post(core_->options.loadSeconds, [self] {
            const bool ok = self->core_->Roll();
            self->loaded_ = ok;
            self->LoadReported(ok);
        });
    }
    template <class Handler>
    void Report(const Handler& handler) {
        if (handler && !destroyed_) handler(this->shared_from_this());
    }

    std::shared_ptr<DesktopAdSdk::Core> core_;
    bool asked_ = false;  // main thread
    std::atomic<bool> loaded_{false}, destroyed_{false};
};

// A full-screen unit: a rewarded video (the reward at the end of its countdown, an impression's
// paid report at its opening) or an interstitial (the same overlay, no reward).
template <class Base, class Handlers, bool kRewarded>
class DesktopFullScreen : public Base,
                          public Showing,
                          public DesktopUnit<DesktopFullScreen<Base, Handlers, kRewarded>> {
    using Unit = DesktopUnit<DesktopFullScreen>;

public:
    DesktopFullScreen(std::shared_ptr<DesktopAdSdk::Core> core, Handlers handlers)
        : Unit(std::move(core)), handlers_(std::move(handlers)) {}

    void Load() override { this->LoadOnce(); }
    bool IsLoaded() const override { return this->loaded_; }
    void LoadReported(bool ok) { this->Report(ok ? handlers_.loaded : handlers_.failedToLoad); }

    void Show() override {
        auto self = this->shared_from_this();
        auto& core = this->core_;
        if (!this->loaded_.exchange(false)) {
            if constexpr (kRewarded) core->Post(0, [self] { self->Report(self->handlers_.failedToShow); });
            return;
        }
        double endsAt;
        std::shared_ptr<Showing> replaced;
        {
            std::lock_guard lock(core->mutex);
            replaced = std::exchange(core->showing, self);
            endsAt = core->now + core->options.videoSeconds;
        }
        core->isShowing = true;
        // Another advert on screen gives way: it closes as if closed early.
        if (replaced) core->Post(0, [replaced] { replaced->ReportClosed(); });
        if (core->options.present) core->options.present(endsAt, kRewarded);
        core->Post(0, [self] {
            self->Report(self->handlers_.opening);
            if constexpr (kRewarded) self->Report(self->handlers_.paid);
        });
        core->Post(core->options.videoSeconds, [self] { self->Finish(true); });
    }

    // Worker thread; the first end counts.
    void Finish(bool toTheEnd) override {
        auto& core = this->core_;
        {
            std::lock_guard lock(core->mutex);
            if (core->showing.get() != static_cast<Showing*>(this)) return;
            core->showing.reset();
            core->isShowing = false;
        }
        if constexpr (kRewarded)
            if (toTheEnd) this->Report(handlers_.earnedReward);
        this->Report(handlers_.closed);
    }
    void ReportClosed() override { this->Report(handlers_.closed); }

    // Interstitials only (the SDK frees them; rewarded units are dropped).
    void Destroy() {
        this->destroyed_ = true;
        this->loaded_ = false;
    }

private:
    Handlers handlers_;
};

using DesktopRewarded = DesktopFullScreen<RewardedAd, RewardedAdHandlers, true>;

using DesktopInterstitial = DesktopFullScreen<InterstitialAd, InterstitialAdHandlers, false>;

// A banner: loads like the others; shown or hidden, nothing more (no screen of the game shows one).
class DesktopBanner : public BannerAd, public DesktopUnit<DesktopBanner> {
public:
    DesktopBanner(std::shared_ptr<DesktopAdSdk::Core> core, BannerAdHandlers handlers)
        : DesktopUnit(std::move(core)), handlers_(std::move(handlers)) {}
    void Load() override { LoadOnce(); }
    void LoadReported(bool ok) { Report(ok ? handlers_.loaded : handlers_.failedToLoad); }
    void Show() override { shown_ = loaded_.load(); }
    void Hide() override { shown_ = false; }
    bool IsShown() const override { return shown_; }

private:
    BannerAdHandlers handlers_;
    std::atomic<bool> shown_{false};
};

}  // namespace

DesktopAdSdk::DesktopAdSdk(DesktopAdOptions options) : core_(std::make_shared<Core>()) {
    core_->options = std::move(options);
    core_->rng.seed(core_->options.seed);
    if (core_->options.workerThread) core_->worker = std::thread([core = core_.get()] { core->Run(); });
}

DesktopAdSdk::~DesktopAdSdk() {
    std::multimap<double, std::function<void()>> dropped;
    {
        std::lock_guard lock(core_->mutex);
        core_->stop = true;
        dropped.swap(core_->jobs);
        core_->showing.reset();
    }
    core_->wake.notify_all();
    core_->settled.notify_all();
    if (core_->worker.joinable()) core_->worker.join();
}

void DesktopAdSdk::Initialize(std::function<void(const AdInitStatus*)> onComplete) {
    core_->Post(0, [onComplete = std::move(onComplete)] {
        // The status lives only for this call; a callback that needs it later must copy it.
        AdInitStatus status;
        status.adapters["DesktopSimulated"] = AdapterState::Ready;
        if (onComplete) onComplete(&status);
    });
}

RewardedAdPtr DesktopAdSdk::CreateRewarded(const std::string&, RewardedAdHandlers handlers) {
    return std::make_shared<DesktopRewarded>(core_, std::move(handlers));
}

InterstitialAdPtr DesktopAdSdk::CreateInterstitial(const std::string&, InterstitialAdHandlers handlers) {
    return std::make_shared<DesktopInterstitial>(core_, std::move(handlers));
}

BannerAdPtr DesktopAdSdk::CreateBanner(const std::string&, BannerAdHandlers handlers) {
    return std::make_shared<DesktopBanner>(core_, std::move(handlers));
}

void DesktopAdSdk::AdvanceClock(double realNow) {
    if (!core_->options.workerThread) {
        {
            std::lock_guard lock(core_->mutex);
            core_->now = std::max(core_->now, realNow);
        }
        core_->RunDue();
        return;
    }
    std::unique_lock lock(core_->mutex);
    core_->now = std::max(core_->now, realNow);
    // Called every frame: the worker is woken only when a job has come due, not to find none.
    if (!core_->Due() && !core_->busy) return;
    core_->wake.notify_all();
    core_->settled.wait(lock, [&] { return core_->stop || (!core_->busy && !core_->Due()); });
}

bool DesktopAdSdk::IsShowing() const { return core_->isShowing; }

void DesktopAdSdk::CloseShowing() {
    std::shared_ptr<Showing> current;
    {
        std::lock_guard lock(core_->mutex);
        current = core_->showing;
    }
    if (current) core_->Post(0, [current] { current->Finish(false); });
}

}  // namespace qd
