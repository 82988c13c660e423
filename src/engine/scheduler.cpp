#include "engine/scheduler.h"

#include <algorithm>
#include <iterator>

#include "engine/log.h"

namespace qd {

// ---- Task

coro::coroutine_handle<> Task::FinalAwaiter::await_suspend(Handle h) noexcept {
    if (auto c = h.promise().continuation) return c;
    return coro::noop_coroutine();
}

Task& Task::operator=(Task&& o) noexcept {
    if (this != &o) {
        // The Task owns its coroutine frame, so the old one is destroyed before the other's is
        // taken over.
        if (h_) h_.destroy();
        h_ = std::exchange(o.h_, {});
    }
    return *this;
}

Task::~Task() {
    if (h_) h_.destroy();
}

coro::coroutine_handle<> Task::await_suspend(Handle awaiting) noexcept {
    auto& p = h_.promise();
    p.continuation = awaiting;
    p.scheduler = awaiting.promise().scheduler;
    p.root = awaiting.promise().root;
    return h_;
}

void Task::await_resume() {
    // An exception in the child continues in the parent at its co_await.
    if (h_ && h_.promise().exception) std::rethrow_exception(h_.promise().exception);
}

// ---- awaiters

void Scheduler::FrameAwaiter::await_suspend(Task::Handle h) {
    auto& p = h.promise();
    p.scheduler->frameWaiters_.push_back({h, p.root, 0, TimeDomain::Game, {}});
}

void Scheduler::TimeAwaiter::await_suspend(Task::Handle h) {
    auto& p = h.promise();
    Scheduler* s = p.scheduler;
    // The due time is absolute on the clock of the chosen domain: waiting 0.5 at time 12.0 gives
    // 12.5.
    s->timeWaiters_.push_back({h, p.root, s->clock_.Now(domain) + seconds, domain, {}});
}

void Scheduler::UntilAwaiter::await_suspend(Task::Handle h) {
    auto& p = h.promise();
    p.scheduler->untilWaiters_.push_back({h, p.root, 0, TimeDomain::Game, std::move(predicate)});
}

// ---- Scheduler

Scheduler::~Scheduler() {
    // Destroy frames before the waiter lists that point into them.
    roots_.clear();
}

TaskId Scheduler::Start(Task task, std::string name, Node* owner) {
    // A task that is already done is not registered and gives id 0.
    if (task.done()) return 0;
    const TaskId id = nextTask_++;
    auto& p = task.h_.promise();
    p.scheduler = this;
    p.root = id;
    // Copied out first, because `task` is moved into the root entry before the resume.
    auto handle = task.h_;
    Root r{std::move(task), std::move(name), owner ? NodeRef(owner) : NodeRef(), owner != nullptr};
    // Registered before the first step, so that FinishIfDone finds it. The task may already be
    // over when Start returns its id.
    roots_.emplace(id, std::move(r));
    handle.resume();
    FinishIfDone(id);
    return id;
}

void Scheduler::FinishIfDone(TaskId id) {
    auto it = roots_.find(id);
    if (it == roots_.end() || !it->second.task.h_.done()) return;
    if (auto ex = it->second.task.h_.promise().exception) {
        std::string what = "unknown exception";
        // Rethrowing is the way to get at the message inside an exception_ptr; anything not
        // derived from std::exception keeps the default text.
        try {
            std::rethrow_exception(ex);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        log::Error("{} stopped by an exception: {}", it->second.name, what);
        if (onTaskError) onTaskError(it->second.name, what);
    }
    roots_.erase(it);
}

// Erasing the entry destroys the coroutine frame. Its waiters may remain in the lists until Update
// drops them.
void Scheduler::Stop(TaskId id) { roots_.erase(id); }

void Scheduler::StopOwnedBy(const Node* owner) {
    for (auto it = roots_.begin(); it != roots_.end();) {
        // Tasks whose owner is already gone are swept out as well; those started without an owner
        // are left alone.
        if (it->second.hasOwner && (!it->second.owner || it->second.owner.get() == owner))
            it = roots_.erase(it);
        else
            ++it;
    }
}

void Scheduler::Resume(const Waiter& w) {
    if (!roots_.count(w.root)) return;  // stopped: its frame is gone
    coro::coroutine_handle<> h = w.h;   // the Coroutines TS handle resumes only when not const
    h.resume();
    FinishIfDone(w.root);
}

TimerId Scheduler::After(double seconds, std::function<void()> fn, TimeDomain domain) {
    const TimerId id = nextTimer_++;
    timers_[id] = Timer{clock_.Now(domain) + seconds, 0, domain, std::move(fn)};
    return id;
}

TimerId Scheduler::Every(double interval, std::function<void()> fn, TimeDomain domain) {
    const TimerId id = nextTimer_++;
    // An interval of 0 marks a one-shot timer, so a repeating one gets at least a tiny positive
    // value. It still fires at most once per Update.
    timers_[id] = Timer{clock_.Now(domain) + interval, interval > 0 ? interval : 1e-9, domain, std::move(fn)};
    return id;
}

void Scheduler::Cancel(TimerId id) { timers_.erase(id); }
bool Scheduler::IsPending(TimerId id) const { return timers_.count(id) != 0; }

namespace {
// The step's working lists, kept from frame to frame so that a step allocates nothing once their
// sizes have settled. A step run from inside a step (a task that steps the loop) gets its own.
template <class Waiter>
struct StepLists {
    std::vector<Waiter> frames, times, untils, later;
    std::vector<std::pair<double, size_t>> order;
    std::vector<std::pair<double, TimerId>> dueTimers;
    // What the step took is let go of as it ends, as when these were its locals.
    void Clear() {
        frames.clear();
        times.clear();
        untils.clear();
        later.clear();
    }
};
int stepDepth = 0;
}  // namespace

void Scheduler::Update() {
    static std::vector<std::unique_ptr<StepLists<Waiter>>> stepLists;
    if (static_cast<size_t>(stepDepth) == stepLists.size())
        stepLists.push_back(std::make_unique<StepLists<Waiter>>());
    StepLists<Waiter>& lists = *stepLists[static_cast<size_t>(stepDepth)];
    ++stepDepth;
    struct Leave {
        StepLists<Waiter>& lists;
        ~Leave() {
            lists.Clear();
            --stepDepth;
        }
    } leave{lists};
    // Everything is taken whole first: waits and timers registered while this step runs belong
    // to a later frame.
    std::vector<Waiter>& frames = lists.frames;
    std::vector<Waiter>& times = lists.times;
    std::vector<Waiter>& untils = lists.untils;
    frames.swap(frameWaiters_);
    times.swap(timeWaiters_);
    untils.swap(untilWaiters_);
    // Due timers by due time, equal times in the order they were made (their ids).
    auto& dueTimers = lists.dueTimers;
    dueTimers.clear();
    for (auto& [id, t] : timers_)
        if (Due(t.due, t.domain)) dueTimers.emplace_back(t.due, id);
    std::sort(dueTimers.begin(), dueTimers.end());

    for (auto& w : frames) Resume(w);

    // Time waits by due time, equal times in the order they were registered.
    auto& order = lists.order;
    order.clear();
    for (size_t i = 0; i < times.size(); ++i) order.emplace_back(times[i].due, i);
    std::sort(order.begin(), order.end());
    std::vector<Waiter>& later = lists.later;
    later.clear();
    for (auto& [due, i] : order) {
        Waiter& w = times[i];
        if (Due(w.due, w.domain))
            Resume(w);
        else
            later.push_back(std::move(w));
    }
    timeWaiters_.insert(timeWaiters_.begin(), std::make_move_iterator(later.begin()),
                        std::make_move_iterator(later.end()));

    later.clear();
    for (auto& w : untils) {
        if (!roots_.count(w.root)) continue;
        if (w.predicate())
            Resume(w);
        else
            later.push_back(std::move(w));
    }
    untilWaiters_.insert(untilWaiters_.begin(), std::make_move_iterator(later.begin()),
                         std::make_move_iterator(later.end()));

    for (auto& [due, id] : dueTimers) {
        auto it = timers_.find(id);
        if (it == timers_.end()) continue;  // cancelled by an earlier timer
        auto fn = it->second.fn;
        if (it->second.interval > 0) {
            it->second.due += it->second.interval;
            if (Due(it->second.due, it->second.domain))
                it->second.due = clock_.Now(it->second.domain) + it->second.interval;
        } else {
            timers_.erase(it);
        }
        fn();
    }

    // Tasks whose owner died since the last step.
    for (auto it = roots_.begin(); it != roots_.end();) {
        if (it->second.hasOwner && !it->second.owner)
            it = roots_.erase(it);
        else
            ++it;
    }
}

}  // namespace qd
