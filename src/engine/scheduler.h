// Frame waits, game-time and real-time delays, timers, and coroutine tasks, all resumed by the
// loop's scheduler step. Edge rules a caller may rely on:
//  - a wait always lets at least one frame pass: NextFrame() and Seconds(0) resume in the next
//    frame's scheduler step, never in the step that registered them;
//  - Seconds(s) / a timer of s resumes / fires in the first frame whose clock has reached the due
//    time (within 1 microsecond, so 90 frames of 1/60 s make exactly 1.5 s), never earlier;
//  - a repeating timer fires at most once per frame and does not catch up after a stall;
//  - Start() runs the task at once up to its first wait; a task stopped, or whose owner node is
//    destroyed, is destroyed at its current wait and never resumes.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/clock.h"
#include "engine/coroutine.h"
#include "engine/node.h"

namespace qd {

class Scheduler;
using TaskId = uint64_t;
using TimerId = uint64_t;

// A lazily started coroutine. co_await a Task from another task to run it and wait for its end;
// its exception is rethrown in the awaiting task. Start a top-level task with Scheduler::Start.
class [[nodiscard]] Task {
public:
    struct promise_type;
    using Handle = coro::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        coro::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() noexcept {}
    };

    struct promise_type {
        coro::coroutine_handle<> continuation;
        std::exception_ptr exception;
        Scheduler* scheduler = nullptr;
        TaskId root = 0;
        Task get_return_object() { return Task(Handle::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { exception = std::current_exception(); }
    };

    Task() = default;
    Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Task& operator=(Task&& o) noexcept;
    ~Task();
    bool done() const { return !h_ || h_.done(); }

    bool await_ready() const noexcept { return !h_ || h_.done(); }
    coro::coroutine_handle<> await_suspend(Handle awaiting) noexcept;
    void await_resume();

private:
    friend class Scheduler;
    explicit Task(Handle h) : h_(h) {}
    Handle h_;
};

class Scheduler {
public:
    explicit Scheduler(const Clock& clock) : clock_(clock) {}
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Runs the task now up to its first wait. With an owner, the task stops when the owner node
    // is destroyed. An exception escaping the task is logged with its name and ends it.
    TaskId Start(Task task, std::string name = "task", Node* owner = nullptr);
    void Stop(TaskId id);
    bool IsRunning(TaskId id) const { return roots_.count(id) != 0; }
    void StopOwnedBy(const Node* owner);
    size_t RunningTasks() const { return roots_.size(); }

    TimerId After(double seconds, std::function<void()> fn, TimeDomain domain = TimeDomain::Game);
    TimerId Every(double interval, std::function<void()> fn, TimeDomain domain = TimeDomain::Game);
    void Cancel(TimerId id);
    bool IsPending(TimerId id) const;

    // The loop's scheduler step: frame waits, then due time waits, then due timers.
    void Update();

    // ---- awaitables (for use inside a Task)
    struct FrameAwaiter {
        bool await_ready() const noexcept { return false; }
        void await_suspend(Task::Handle h);
        void await_resume() const noexcept {}
    };
    struct TimeAwaiter {
        double seconds;
        TimeDomain domain;
        bool await_ready() const noexcept { return false; }
        void await_suspend(Task::Handle h);
        void await_resume() const noexcept {}
    };
    struct UntilAwaiter {
        std::function<bool()> predicate;
        bool await_ready() const { return predicate(); }
        void await_suspend(Task::Handle h);
        void await_resume() const noexcept {}
    };

    // Called with the task's name and message when a task ends with an exception.
    std::function<void(const std::string&, const std::string&)> onTaskError;

private:
    struct Root {
        Task task;
        std::string name;
        NodeRef owner;
        bool hasOwner = false;
    };
    struct Waiter {
        coro::coroutine_handle<> h;
        TaskId root;
        double due;
        TimeDomain domain;
        std::function<bool()> predicate;
    };
    struct Timer {
        double due;
        double interval;  // 0 for one-shot
        TimeDomain domain;
        std::function<void()> fn;
    };
    void Resume(const Waiter& w);
    void FinishIfDone(TaskId id);
    bool Due(double due, TimeDomain d) const { return clock_.Now(d) + 1e-6 >= due; }

    const Clock& clock_;
    TaskId nextTask_ = 1;
    TimerId nextTimer_ = 1;
    std::map<TaskId, Root> roots_;
    std::vector<Waiter> frameWaiters_, timeWaiters_, untilWaiters_;
    std::map<TimerId, Timer> timers_;
};

// Awaitables, spelled as the game uses them.
inline Scheduler::FrameAwaiter NextFrame() { return {}; }
inline Scheduler::TimeAwaiter Seconds(double s) { return {s, TimeDomain::Game}; }
inline Scheduler::TimeAwaiter RealSeconds(double s) { return {s, TimeDomain::Real}; }
// GCC 12 frees a lambda with captures twice when it is passed straight to co_await; name the
// awaiter first (auto until = WaitUntil(...); co_await until;) or loop on NextFrame().
inline Scheduler::UntilAwaiter WaitUntil(std::function<bool()> pred) { return {std::move(pred)}; }

}  // namespace qd
