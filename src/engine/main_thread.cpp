/*
 * Keeps the main thread's id and the queue that carries work to that thread. Post appends under
 * the lock, and Drain swaps the batch out and runs it unlocked.
 */
#include "engine/main_thread.hpp"

#include <atomic>

namespace engine {

namespace {
std::atomic<std::thread::id> g_main_id{};
}

void MainThread::Bind() { g_main_id.store(std::this_thread::get_id()); }

// Until Bind has run the stored id matches no thread, and every caller counts as the main thread.
bool MainThread::IsCurrent() {
    auto id = g_main_id.load();
    return id == std::thread::id{} || id == std::this_thread::get_id();
}

std::thread::id MainThread::Id() { return g_main_id.load(); }

constinit MainThreadQueue MainThreadQueue::instance_;

bool MainThreadQueue::Post(Action action) {
    std::lock_guard lock(mutex_);
    if (shut_down_) return false;
    pending_.push_back(std::move(action));
    has_pending_.store(true, std::memory_order_release);
    return true;
}

// Only one thread may drain, and an action must not call this itself: running_ is iterated without
// the lock.
size_t MainThreadQueue::Drain() {
    if (!has_pending_.load(std::memory_order_acquire)) return 0;
    {
        std::lock_guard lock(mutex_);
        running_.swap(pending_);
        has_pending_.store(false, std::memory_order_relaxed);
    }
    size_t n = running_.size();
    // An action that throws must not lose the ones after it: run them all,
    // then rethrow the first failure.
    std::exception_ptr first;
    for (auto& action : running_) {
        try {
            action();
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    running_.clear();
    if (first) std::rethrow_exception(first);
    return n;
}

void MainThreadQueue::Shutdown() {
    // Declared before the lock so that it is destroyed after the unlock; destructors of captured
    // objects may then use the queue without deadlocking.
    std::vector<Action> dropped;
    std::lock_guard lock(mutex_);
    shut_down_ = true;
    dropped.swap(pending_);
    has_pending_.store(false, std::memory_order_relaxed);
}

void MainThreadQueue::Restart() {
    std::lock_guard lock(mutex_);
    shut_down_ = false;
}

size_t MainThreadQueue::Pending() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
}

}  // namespace engine
