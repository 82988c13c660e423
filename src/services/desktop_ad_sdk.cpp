/*
 * Simulates an advert network with one worker thread and a queue of jobs ordered by due time on a
 * clock the caller advances. Loads, shows and closes post jobs; the worker runs them one by one
 * and calls the unit's handlers from there. Units share the Core with the SDK object, and its
 * mutex guards the jobs, the clock and the unit on screen. Time stands still between AdvanceClock
 * calls, so a delayed job waits for a later call.
 */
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
class DesktopRewarded;
}

struct DesktopAdSdk::Core {
    DesktopAdOptions options;
    std::mutex mutex;
    std::condition_variable wake, settled;
    std::multimap<double, std::function<void()>> jobs;  // by due time, then in order of posting
    double now = 0;
    bool busy = false, stop = false;
    std::mt19937_64 rng;                       // the worker's only
    std::shared_ptr<DesktopRewarded> showing;  // guarded by mutex
    std::atomic<bool> isShowing{false};
    std::thread worker;

    void Post(double delay, std::function<void()> job) {
        {
            std::lock_guard lock(mutex);
            // With now at 10 and a delay of 1 the job is due at 11. A negative delay counts as
            // zero, and jobs due at the same moment run in posting order.
            jobs.emplace(now + std::max(0.0, delay), std::move(job));
        }
        wake.notify_all();
    }
    // The small margin keeps rounding in the clock's sums from holding a job back until the next
    // frame.
    bool Due() const { return !jobs.empty() && jobs.begin()->first <= now + 1e-6; }
    void Run() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stop || Due(); });
            if (stop) return;
            auto job = std::move(jobs.begin()->second);
            jobs.erase(jobs.begin());
            busy = true;
            // Jobs run unlocked because they may call Post, which takes this same mutex. The busy
            // flag tells AdvanceClock that one is still running.
            lock.unlock();
            job();
            lock.lock();
            busy = false;
            settled.notify_all();
        }
    }
    // The draw lies from 0 up to but not including 1, so a fill of 1 always succeeds and 0 never
    // does.
    bool Roll() { return std::uniform_real_distribution<double>(0, 1)(rng) < options.fill; }
};

namespace {

class DesktopRewarded : public RewardedAd, public std::enable_shared_from_this<DesktopRewarded> {
public:
    DesktopRewarded(std::shared_ptr<DesktopAdSdk::Core> core, RewardedAdHandlers handlers)
        : core_(std::move(core)), handlers_(std::move(handlers)) {}

    void Load() override {
        if (asked_) return;  // a unit loads once
        asked_ = true;
        // The job holds the unit, so it stays alive until its report has run even if the caller
        // drops it.
        auto self = shared_from_this();
        core_->Post(core_->options.loadSeconds, [self] {
            const bool ok = self->core_->Roll();
            self->loaded_ = ok;
            self->Report(ok ? self->handlers_.loaded : self->handlers_.failedToLoad);
        });
    }
    bool IsLoaded() const override { return loaded_; }

    void Show() override {
        auto self = shared_from_this();
        // Clearing the flag in the same step as testing it allows one show per load. A refused
        // show is still reported from the worker, not from inside this call.
        if (!loaded_.exchange(false)) {
            core_->Post(0, [self] { self->Report(self->handlers_.failedToShow); });
            return;
        }
        double endsAt;
        std::shared_ptr<DesktopRewarded> replaced;
        {
            std::lock_guard lock(core_->mutex);
            // One video shows at a time. The replaced unit gets a close without a reward, and its
            // own countdown later finds another unit here and does nothing.
            replaced = std::exchange(core_->showing, self);
            endsAt = core_->now + core_->options.videoSeconds;
        }
        core_->isShowing = true;
        if (replaced) core_->Post(0, [replaced] { replaced->Report(replaced->handlers_.closed); });
        if (core_->options.present) core_->options.present(endsAt);
        core_->Post(0, [self] { self->Report(self->handlers_.opening); });
        // With the clock at 20 and a 5 second video, both endsAt and this job fall at 25.
        core_->Post(core_->options.videoSeconds, [self] { self->Finish(true); });
    }

    // Worker thread: the end of the countdown (rewarded) or an early close; the first one counts.
    void Finish(bool rewarded) {
        {
            std::lock_guard lock(core_->mutex);
            if (core_->showing.get() != this) return;
            core_->showing.reset();
        }
        // The reward must come before the close: ADMobMgr's close handler reads the flag that its
        // reward handler sets.
        if (rewarded) Report(handlers_.earnedReward);
        core_->isShowing = false;
        Report(handlers_.closed);
    }

private:
    void Report(const std::function<void(const RewardedAdPtr&)>& handler) {
        if (handler) handler(shared_from_this());
    }
    std::shared_ptr<DesktopAdSdk::Core> core_;
    RewardedAdHandlers handlers_;
    bool asked_ = false;  // main thread
    std::atomic<bool> loaded_{false};
};

}  // namespace

DesktopAdSdk::DesktopAdSdk(DesktopAdOptions options) : core_(std::make_shared<Core>()) {
    core_->options = std::move(options);
    core_->rng.seed(core_->options.seed);
    // A bare pointer is enough for the worker, since the destructor joins it before letting go of
    // the Core.
    core_->worker = std::thread([core = core_.get()] { core->Run(); });
}

DesktopAdSdk::~DesktopAdSdk() {
    std::multimap<double, std::function<void()>> dropped;
    {
        std::lock_guard lock(core_->mutex);
        core_->stop = true;
        // Waiting jobs are discarded unreported. They hold units that hold the Core, so leaving
        // them in the queue would keep all of them alive in a cycle.
        dropped.swap(core_->jobs);
        core_->showing.reset();
    }
    core_->wake.notify_all();
    core_->settled.notify_all();
    core_->worker.join();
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

void DesktopAdSdk::AdvanceClock(double realNow) {
    std::unique_lock lock(core_->mutex);
    // The clock never runs backwards, so a smaller value leaves it as it was.
    core_->now = std::max(core_->now, realNow);
    core_->wake.notify_all();
    // Due is tested again after each job, so a job posted with no delay by a running job is also
    // waited for. Calling this from a handler would hang, as busy stays true until that handler
    // returns.
    core_->settled.wait(lock, [&] { return core_->stop || (!core_->busy && !core_->Due()); });
}

bool DesktopAdSdk::IsShowing() const { return core_->isShowing; }

void DesktopAdSdk::CloseShowing() {
    std::shared_ptr<DesktopRewarded> current;
    {
        std::lock_guard lock(core_->mutex);
        current = core_->showing;
    }
    // Post locks the mutex itself, so it is called after the block above has released it.
    if (current) core_->Post(0, [current] { current->Finish(false); });
}

}  // namespace qd
