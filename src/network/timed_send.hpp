#pragma once
// A blocking write of a whole buffer to a socket, bounded by a time-out. The
// socket's blocking mode is left alone: the I/O context keeps it non-blocking
// for its own reads, so the wait is done here with poll().
#include <chrono>
#include <cstddef>
#include <string>

namespace Script::Network {

struct SendOutcome {
    size_t written = 0;
    std::string error;  // empty when every byte was written
    bool Ok() const { return error.empty(); }
};

SendOutcome SendAll(int fd, const char* data, size_t size, std::chrono::milliseconds timeout);

}  // namespace Script::Network
