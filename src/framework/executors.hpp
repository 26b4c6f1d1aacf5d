#pragma once
// Running work on the main thread: at once when already there, otherwise
// posted and run in frame step 2, in the order posted; dropped after shutdown.
#include <functional>

#include "engine/main_thread.hpp"

namespace framework {

class Routine;

class Executors {
public:
    static void RunOnMainThread(std::function<void()> action);
    // Always posts, even from the main thread (runs in a later frame).
    static void PostToMainThread(std::function<void()> action);
    static bool IsMainThread() { return engine::MainThread::IsCurrent(); }
};

}  // namespace framework
