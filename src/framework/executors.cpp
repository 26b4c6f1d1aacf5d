/*
 * Both calls hand the action to one queue, but RunOnMainThread skips it on the main thread, where
 * the action finishes before the call returns.
 */
#include "framework/executors.hpp"

namespace framework {

void Executors::RunOnMainThread(std::function<void()> action) {
    if (engine::MainThread::IsCurrent()) {
        action();
        return;
    }
    engine::MainThreadQueue::Instance().Post(std::move(action));
}

void Executors::PostToMainThread(std::function<void()> action) {
    engine::MainThreadQueue::Instance().Post(std::move(action));
}

}  // namespace framework
