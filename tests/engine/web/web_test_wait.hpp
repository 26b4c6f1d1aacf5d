#pragma once
// Polls a request the way a frame loop would, bounded so a fault fails the
// test instead of hanging it.
#include <chrono>
#include <functional>
#include <thread>

#include "engine/web/web_request.hpp"

namespace ferlow_test {

inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline bool WaitDone(const engine::WebRequest& request,
                     std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return WaitUntil([&] { return request.IsDone(); }, limit);
}

}  // namespace ferlow_test
