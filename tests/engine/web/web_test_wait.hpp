#pragma once
// Polls a request the way a frame loop would, bounded so a fault fails the
// test instead of hanging it.
#include <chrono>

#include "engine/web/web_request.hpp"
#include "support/wait_until.hpp"

namespace ferlow_test {

inline bool WaitDone(const engine::WebRequest& request,
                     std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return WaitUntil([&] { return request.IsDone(); }, limit);
}

}  // namespace ferlow_test
