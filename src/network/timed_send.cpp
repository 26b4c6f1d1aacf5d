/*
 * Writes a buffer by trying a non-blocking send first and waiting in poll() only when the socket
 * takes nothing. One deadline, fixed at the start, bounds all the waits together. On failure the
 * count of bytes already written stays beside the error, so a partial write can be told from none.
 */
#include "network/timed_send.hpp"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>

namespace Script::Network {

SendOutcome SendAll(int fd, const char* data, size_t size, std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    SendOutcome outcome;
    const auto deadline = Clock::now() + timeout;
    while (outcome.written < size) {
        // MSG_NOSIGNAL: a peer that has gone away is an error here, not SIGPIPE.
        ssize_t n = ::send(fd, data + outcome.written, size - outcome.written, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            outcome.written += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            outcome.error = std::system_category().message(errno);
            return outcome;
        }
        // Worked out afresh before each wait, so an interrupted poll() cannot stretch the total;
        // less than a millisecond left truncates to 0 and counts as timed out.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            outcome.error = "send timed out after " + std::to_string(timeout.count()) + " ms";
            return outcome;
        }
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) {
            outcome.error = std::system_category().message(errno);
            return outcome;
        }
    }
    return outcome;
}

}  // namespace Script::Network
