#include "services/main_thread_dispatcher.h"

#include <exception>
#include <utility>

#include "engine/engine.h"
#include "engine/log.h"

namespace qd {

void ActionQueue::Enqueue(std::function<void()> action) {
    std::lock_guard lock(mutex_);
    actions_.push_back(std::move(action));
}

size_t ActionQueue::Size() const {
    std::lock_guard lock(mutex_);
    return actions_.size();
}

void ActionQueue::Drain() {
    for (;;) {
        {
            // Most frames have nothing queued: leave before making a batch (an empty deque
            // allocates).
            std::lock_guard lock(mutex_);
            if (actions_.empty()) return;
        }
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard lock(mutex_);
            batch.swap(actions_);
        }
        for (auto& action : batch) {
            try {
                action();
            } catch (const std::exception& e) {
                log::Error("MainThreadDispatcher: an action failed: {}", e.what());
            }
        }
    }
}

void MainThreadDispatcher::Awake() {
    SceneSingleton<MainThreadDispatcher>::Awake();
    // The hook holds its own share of the queue, not the component.
    if (InstanceNotAutoCreate() == this)
        Engine::Current().drainMainThread = [queue = queue_] { queue->Drain(); };
}

void MainThreadDispatcher::OnDestroy() {
    // Only the dispatcher that is registered may clear the hook; the engine may already be gone.
    if (InstanceNotAutoCreate() == this)
        if (Engine* e = Engine::CurrentOrNull()) e->drainMainThread = nullptr;
    SceneSingleton<MainThreadDispatcher>::OnDestroy();
}

void MainThreadDispatcher::Enqueue(std::function<void()> action, float delay) {
    Enqueue([action = std::move(action), delay] {
        // The delay counts from here: with a delay of 2, an action drained at game time 10 is due
        // at 12, however long it had waited.
        Engine::Current().scheduler.After(delay, action, TimeDomain::Game);
    });
}

namespace {
// Parameters by value: the frame keeps them for the routine's whole life.
Task AfterGameSeconds(float delay, std::function<Task()> routine) {
    co_await Seconds(delay);
    co_await routine();
}
}  // namespace

void MainThreadDispatcher::EnqueueRoutine(std::function<Task()> routine, float delay) {
    EnqueueRoutine([routine = std::move(routine), delay] { return AfterGameSeconds(delay, routine); });
}

void MainThreadDispatcher::EnqueueRoutine(std::function<Task()> routine) {
    Enqueue([this, routine = std::move(routine)] {
        Engine::Current().scheduler.Start(routine(), "MainThreadDispatcher", node());
    });
}

}  // namespace qd
