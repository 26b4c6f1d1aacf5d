/*
 * Plays the server end of a loopback TCP connection for tests of a client, with every wait on a
 * socket bounded by a timeout. The constructor binds the listeners and, by mode, leaves them
 * refusing, stuck with a full backlog, or ready for Accept. Accept sets the single current
 * connection, which sending, reading and closing then work on. Received bytes gather in buffer_,
 * so what one read leaves over serves the next. The pump functions at the end keep the main thread
 * queue running while a test waits.
 */
#include "support/tcp_peer.hpp"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "engine/main_thread.hpp"

namespace test_support {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const char* what) { throw std::runtime_error(std::string(what) + ": " + std::strerror(errno)); }

// Never negative, because poll takes a negative timeout as waiting forever. Fractions are cut off,
// so 0.9 ms left counts as 0.
int LeftMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Builds the loopback address in storage large enough for either family; `len` receives the size
// of the family's own structure, which bind and connect expect. Port 0 in a bind lets the system
// choose.
sockaddr_storage Loopback(int family, uint16_t port, socklen_t& len) {
    sockaddr_storage ss{};
    if (family == AF_INET6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
        a->sin6_family = AF_INET6;
        a->sin6_addr = in6addr_loopback;
        a->sin6_port = htons(port);
        len = sizeof(sockaddr_in6);
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&ss);
        a->sin_family = AF_INET;
        a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a->sin_port = htons(port);
        len = sizeof(sockaddr_in);
    }
    return ss;
}

void SetNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

TcpPeer::TcpPeer(Family family, Mode mode) : family_(family) {
    std::vector<int> families;
    if (family != Family::V6) families.push_back(AF_INET);
    if (family != Family::V4) families.push_back(AF_INET6);
    for (int f : families) {
        int fd = Listen(f);
        listeners_.push_back(fd);
        // In Refuse mode the socket stays bound but does not listen: connects are refused while
        // the port remains taken.
        if (mode != Mode::Refuse && ::listen(fd, mode == Mode::NeverAccept ? 0 : 16) != 0) Fail("listen");
    }
    if (mode == Mode::NeverAccept) FillBacklog();
}

TcpPeer::~TcpPeer() {
    if (conn_ >= 0) ::close(conn_);
    for (int fd : fillers_) ::close(fd);
    for (int fd : listeners_) ::close(fd);
}

int TcpPeer::Listen(int family) {
    int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) Fail("socket");
    int one = 1;
    // Has to be set before bind; the IPv6 socket then carries no IPv4 traffic.
    if (family == AF_INET6) ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
    socklen_t len = 0;
    // The second family takes the port the first one was given.
    auto addr = Loopback(family, port_, len);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) Fail("bind");
    // Only the first listener gets here with port 0; the number it reads back is what the next
    // family binds to.
    if (port_ == 0) {
        sockaddr_storage bound{};
        socklen_t blen = sizeof bound;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &blen);
        port_ = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                         : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    }
    return fd;
}

// With a backlog of 0 the accept queue holds one connection; once it is full
// the listener drops new handshakes, so a client's connect stays pending.
// Probe until a connect does not complete.
void TcpPeer::FillBacklog() {
    int family = family_ == Family::V6 ? AF_INET6 : AF_INET;
    for (int i = 0; i < 16; ++i) {
        int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) Fail("socket");
        // Non-blocking, so connect returns at once and the poll below decides whether the
        // handshake finished.
        SetNonBlocking(fd);
        socklen_t len = 0;
        auto addr = Loopback(family, port_, len);
        ::connect(fd, reinterpret_cast<sockaddr*>(&addr), len);
        // Kept open until the destructor, since these connections are what occupies the queue.
        fillers_.push_back(fd);
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 200) == 0) return;  // pending: the backlog is full
    }
    throw std::runtime_error("TcpPeer: could not fill the listen backlog");
}

// With both families this is the IPv4 address; the IPv6 listener has the same port.
std::string TcpPeer::Host() const { return family_ == Family::V6 ? "::1" : "127.0.0.1"; }

// Replaces the current connection: the old one is closed and its unread bytes are dropped, even if
// no new client arrives in time.
bool TcpPeer::Accept(Ms timeout) {
    if (conn_ >= 0) ::close(conn_);
    conn_ = -1;
    peerClosed_ = false;
    buffer_.clear();
    std::vector<pollfd> fds;
    for (int fd : listeners_) fds.push_back({fd, POLLIN, 0});
    auto deadline = Clock::now() + timeout;
    while (::poll(fds.data(), fds.size(), LeftMs(deadline)) > 0) {
        for (auto& p : fds) {
            if (!(p.revents & POLLIN)) continue;
            sockaddr_storage from{};
            socklen_t len = sizeof from;
            int fd = ::accept4(p.fd, reinterpret_cast<sockaddr*>(&from), &len, SOCK_CLOEXEC);
            // A failed accept is not fatal; the outer loop polls again with the time that is left.
            if (fd < 0) continue;
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            conn_ = fd;
            acceptedFamily_ = from.ss_family;
            return true;
        }
    }
    return false;
}

// A false result can leave the first part of `bytes` already sent.
bool TcpPeer::Send(std::string_view bytes, Ms timeout) {
    if (conn_ < 0) return false;
    auto deadline = Clock::now() + timeout;
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the process. MSG_DONTWAIT is needed because the socket itself is
        // blocking: a full send buffer then leads to the poll below, which respects the deadline.
        ssize_t n = ::send(conn_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
        pollfd p{conn_, POLLOUT, 0};
        if (::poll(&p, 1, LeftMs(deadline)) <= 0) return false;
    }
    return true;
}

bool TcpPeer::SendChunks(const std::vector<std::string>& chunks, Ms gap) {
    for (size_t i = 0; i < chunks.size(); ++i) {
        // The pause falls only between chunks: three chunks with a gap of 10 ms sleep 20 ms in
        // total.
        if (i > 0) std::this_thread::sleep_for(gap);
        if (!Send(chunks[i])) return false;
    }
    return true;
}

// Appends to buffer_ until `done` holds, and asks `done` before each wait, so bytes already
// buffered can satisfy it without touching the socket. It may read past what `done` needs; the
// surplus stays for the next call.
template <typename Done>
bool TcpPeer::ReadUntil(Done done, Ms timeout) {
    auto deadline = Clock::now() + timeout;
    char chunk[65536];
    while (!done()) {
        if (conn_ < 0 || peerClosed_) return false;
        pollfd p{conn_, POLLIN, 0};
        int left = LeftMs(deadline);
        if (left == 0 || ::poll(&p, 1, left) <= 0) return false;
        ssize_t n = ::recv(conn_, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0) {
            buffer_.append(chunk, static_cast<size_t>(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            // End of stream and hard errors such as a reset both count as closed. `done` is asked
            // once more before the loop gives up.
            peerClosed_ = true;
        }
    }
    return true;
}

// Returns fewer lines when time runs out or the client closes. An unfinished line stays buffered:
// asking for 3 lines of "a\nb\nc" gives "a" and "b" and keeps "c". The newline is removed, a
// preceding '\r' is not.
std::vector<std::string> TcpPeer::ReadLines(size_t count, Ms timeout) {
    auto lines = [this] {
        size_t n = 0;
        for (char c : buffer_) n += c == '\n';
        return n;
    };
    ReadUntil([&] { return lines() >= count; }, timeout);
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t i = 0; i < buffer_.size() && out.size() < count; ++i) {
        if (buffer_[i] != '\n') continue;
        out.emplace_back(buffer_, start, i - start);
        start = i + 1;
    }
    buffer_.erase(0, start);
    return out;
}

// Reads straight from the socket into a scratch array, so large amounts are not stored. Bytes
// already in buffer_ neither count nor go away.
bool TcpPeer::Discard(size_t bytes, Ms timeout) {
    auto deadline = Clock::now() + timeout;
    char chunk[65536];
    while (bytes > 0) {
        if (conn_ < 0) return false;
        pollfd p{conn_, POLLIN, 0};
        int left = LeftMs(deadline);
        if (left == 0 || ::poll(&p, 1, left) <= 0) return false;
        // Capped at the bytes still wanted, so whatever follows them stays in the socket for later
        // reads.
        ssize_t n = ::recv(conn_, chunk, std::min(sizeof chunk, bytes), MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return false;
        if (n > 0) bytes -= static_cast<size_t>(n);
    }
    return true;
}

bool TcpPeer::WaitForClientClose(Ms timeout) {
    // The condition never holds, so only a close or the timeout ends the read. Data arriving
    // meanwhile is kept for ReadLines.
    ReadUntil([] { return false; }, timeout);
    return peerClosed_;
}

void TcpPeer::Close() {
    if (conn_ >= 0) ::close(conn_);
    // Marks the connection as gone, so the destructor does not close the descriptor a second time.
    conn_ = -1;
}

void TcpPeer::Reset() {
    if (conn_ < 0) return;
    // Lingering with a time of zero makes close drop unsent data and send a reset instead of the
    // normal shutdown.
    linger l{1, 0};
    ::setsockopt(conn_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    ::close(conn_);
    conn_ = -1;
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    for (;;) {
        // Drained before the check, so `done` sees the effects of work just run; even a zero
        // timeout gives one drain and one check.
        engine::MainThreadQueue::Instance().Drain();
        if (done()) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void PumpFor(std::chrono::milliseconds duration) {
    auto deadline = Clock::now() + duration;
    while (Clock::now() < deadline) {
        engine::MainThreadQueue::Instance().Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Picks up work queued during the last sleep.
    engine::MainThreadQueue::Instance().Drain();
}

}  // namespace test_support
