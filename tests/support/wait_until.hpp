#pragma once
// Bounded waits, so that a fault fails the test instead of hanging it: one
// that polls a condition, and one that steps engine frames until it holds
// (hand-overs to the main thread run in frames).
#include <chrono>
#include <functional>
#include <thread>

#include "engine/engine.hpp"

namespace ferlow_test {

// Polls `condition` every millisecond; false once `limit` passed without it.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Steps frames of `eng` until `done` holds, pausing `pause` after each frame
// that did not end it; false once `limit` passed. `frames`, when given,
// receives the number of frames stepped.
inline bool StepUntil(engine::Engine& eng, const std::function<bool()>& done,
                      std::chrono::microseconds pause = std::chrono::milliseconds(1),
                      std::chrono::milliseconds limit = std::chrono::seconds(10), int* frames = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int stepped = 0;
    bool met = done();
    while (!met && std::chrono::steady_clock::now() <= deadline) {
        eng.Step();
        ++stepped;
        met = done();
        if (!met) std::this_thread::sleep_for(pause);
    }
    if (frames) *frames = stepped;
    return met;
}

}  // namespace ferlow_test
