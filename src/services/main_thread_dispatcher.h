// Moves work from other threads onto the main thread: a locked queue of actions drained once per
// frame (the loop's step for work queued by other threads). The drain takes the queued actions out under the
// lock and runs them outside it, again until the queue is empty, so an action may enqueue another that still
// runs this frame, and a thread that enqueues never waits for a running action.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "context/context.h"
#include "engine/scheduler.h"

namespace qd {

// The queue itself, shared with the threads that report into it: they keep it alive on their
// own and never touch the game context.
class ActionQueue {
public:
    void Enqueue(std::function<void()> action);
    // Runs what is queued, then what those actions queued, until nothing is left.
    void Drain();
    size_t Size() const;

private:
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> actions_;
};

class MainThreadDispatcher : public SceneSingleton<MainThreadDispatcher> {
public:
    static constexpr const char* kName = "MainThreadDispatcher";

    static bool Exists() { return InstanceNotAutoCreate() != nullptr; }

    // Any thread.
    void Enqueue(std::function<void()> action) { queue_->Enqueue(std::move(action)); }
    // Runs the action `delay` seconds of game time after the drain that takes it out.
    void Enqueue(std::function<void()> action, float delay);
    // Starts the routine on the main thread, owned by the dispatcher's node.
    void EnqueueRoutine(std::function<Task()> routine);
    // The same, the routine starting `delay` seconds of game time after the drain that takes it out.
    void EnqueueRoutine(std::function<Task()> routine, float delay);

    // For threads: the queue without the component (which only the main thread may reach).
    std::shared_ptr<ActionQueue> queue() const { return queue_; }

    // The loop drains the queue once per frame, after the updates and the scheduler.
    void Awake() override;
    void OnDestroy() override;

private:
    std::shared_ptr<ActionQueue> queue_ = std::make_shared<ActionQueue>();
};

}  // namespace qd
