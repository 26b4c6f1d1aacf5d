#pragma once
// Which thread is the main thread (the one running frames and Lua), and the
// queue of actions posted to it from other threads.
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/spin_lock.hpp"

namespace engine {

class MainThread {
public:
    // Makes the calling thread the main thread. The engine calls this when it
    // is created; tests that need no engine may call it themselves.
    static void Bind();
    static bool IsCurrent();
    static std::thread::id Id();
};

// Actions posted from any thread, run on the main thread in the order posted
// (frame step 2). The frame swaps the whole batch out under the lock and runs
// it unlocked, so posting costs one short critical section per action.
class MainThreadQueue {
public:
    using Action = std::function<void()>;

    static MainThreadQueue& Instance() { return instance_; }

    // Returns false (and drops the action) once the queue has been shut down.
    bool Post(Action action);
    // Runs every action posted before the call; ones they post wait for the
    // next drain. Returns how many ran.
    size_t Drain();
    void Shutdown();
    // Accepts posts again (a new engine after an old one shut down).
    void Restart();
    size_t Pending() const;

private:
    static MainThreadQueue instance_;
    // Set with the lock held whenever pending_ is non-empty, so a frame with
    // nothing posted drains without touching the lock the posters take.
    std::atomic<bool> has_pending_{false};
    mutable SpinLock mutex_;
    std::vector<Action> pending_;
    std::vector<Action> running_;
    bool shut_down_ = false;
};

}  // namespace engine
