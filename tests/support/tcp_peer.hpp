#pragma once
// An in-process loopback TCP peer for socket tests: listens on 127.0.0.1, ::1
// or both (one port), and lets a test accept, send any bytes in any chunking,
// read what the client sent, close, reset, or refuse or never accept
// connections. No threads: every call works on the caller's thread and waits
// at most its time-out.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

class TcpPeer {
public:
    enum class Family { V4, V6, Both };
    enum class Mode {
        Accept,       // listens; Accept() takes connections
        NeverAccept,  // listens with a full backlog: a connect stays pending
        Refuse,       // the port is reserved but not listening: connects are refused
    };
    using Ms = std::chrono::milliseconds;
    static constexpr Ms kWait{5000};

    explicit TcpPeer(Family family = Family::V4, Mode mode = Mode::Accept);
    ~TcpPeer();
    TcpPeer(const TcpPeer&) = delete;
    TcpPeer& operator=(const TcpPeer&) = delete;

    uint16_t Port() const { return port_; }
    // The address literal to connect to ("127.0.0.1", or "::1" for V6).
    std::string Host() const;

    // Takes the next connection (closing a previous one). False on time-out.
    bool Accept(Ms timeout = kWait);
    bool Connected() const { return conn_ >= 0; }
    // AF_INET or AF_INET6: the family of the accepted connection.
    int AcceptedFamily() const { return acceptedFamily_; }

    // Writes every byte (bounded by the time-out); false when the client has
    // gone or the time-out passed.
    bool Send(std::string_view bytes, Ms timeout = kWait);
    // Each chunk in its own write, with a pause between them so the client
    // normally reads them separately (its results must not depend on that).
    bool SendChunks(const std::vector<std::string>& chunks, Ms gap = Ms(5));

    // Reads until `count` line-feed-ended lines have arrived (or the time-out);
    // returns the complete lines, without their line feeds.
    std::vector<std::string> ReadLines(size_t count, Ms timeout = kWait);
    // Reads and drops `bytes` bytes (for benchmarks); false on time-out.
    bool Discard(size_t bytes, Ms timeout = kWait);
    // Reads until the client closes; true when it did within the time-out.
    bool WaitForClientClose(Ms timeout = kWait);

    void Close();  // orderly close (FIN)
    void Reset();  // abortive close (RST)

private:
    int Listen(int family);
    void FillBacklog();
    // Fills buffer_ until `done` holds, the client closes, or time-out. Returns false on time-out.
    template <typename Done>
    bool ReadUntil(Done done, Ms timeout);

    std::vector<int> listeners_;
    std::vector<int> fillers_;
    int conn_ = -1;
    int acceptedFamily_ = 0;
    uint16_t port_ = 0;
    Family family_;
    bool peerClosed_ = false;
    std::string buffer_;
};

// Drains the main-thread queue (the frame step that runs posted actions)
// until `done` holds or the time-out passes; returns whether it held. The
// test thread must have called engine::MainThread::Bind().
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = TcpPeer::kWait);
// Drains for a fixed time: for showing that nothing more arrives, after a
// positive wait has shown that the work in question is done.
void PumpFor(std::chrono::milliseconds duration);

}  // namespace test_support
