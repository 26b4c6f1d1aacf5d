/*
 * Gives each test a fresh client whose callbacks append to one shared list, so a test can check
 * what was reported and in which order across callbacks. Reports reach that list while the
 * main-thread queue is pumped or, for a failing send, during the call itself. A test therefore
 * acts on the client, waits with WaitFor() until a callback has been counted often enough, and
 * then compares the list. A scoped listener collects engine log lines in a similar way.
 */
#pragma once
// A socket client wired to a recorder of everything it reports, on a test
// thread bound as the main thread.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/debug.hpp"
#include "engine/main_thread.hpp"
#include "network/socket_client.hpp"
#include "support/tcp_peer.hpp"

namespace network_test {

using Script::Network::SocketClient;
using Script::Network::SocketError;
using test_support::PumpUntil;
using test_support::TcpPeer;

// One callback call, in the order calls happened.
struct Call {
    std::string callback;  // "connect", "closed", "send" or "message"
    int result = 0;
    std::string msg;
    SocketClient* sender = nullptr;
};

// The sender is left out, so expected calls can be written without a client pointer.
inline bool operator==(const Call& a, const Call& b) {
    return a.callback == b.callback && a.result == b.result && a.msg == b.msg;
}

inline std::ostream& operator<<(std::ostream& os, const Call& c) {
    return os << c.callback << "(" << c.result << ", \"" << c.msg << "\")";
}

class SocketClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::MainThread::Bind();
        engine::MainThreadQueue::Instance().Drain();
        client = std::make_shared<SocketClient>();
        Record(*client);
    }

    void TearDown() override {
        // The recorders write to calls through this, so the queue is emptied here, while the
        // fixture's members still exist.
        client.reset();
        engine::MainThreadQueue::Instance().Drain();
    }

    void Record(SocketClient& c) {
        c.OnConnectFunc = Recorder("connect");
        c.OnClosedFunc = Recorder("closed");
        c.OnSendMsgFunc = Recorder("send");
        // Messages arrive without a sender or result, so null and 0 are recorded for them.
        c.ReceivePkgHandle = [this](const std::string& m) { calls.push_back({"message", 0, m, nullptr}); };
    }

    Script::Network::SocketEventHandler Recorder(std::string name) {
        return [this, name](SocketClient* sender, int result, const std::string& msg) {
            calls.push_back({name, result, msg, sender});
        };
    }

    size_t Count(const std::string& callback) const {
        size_t n = 0;
        for (const auto& c : calls) n += c.callback == callback;
        return n;
    }

    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (c.callback == "message") out.push_back(c.msg);
        return out;
    }

    // Counts from the start of the test, so a call already recorded ends the wait at once. To wait
    // for a further one, pass the earlier count plus one, as Connect() does.
    bool WaitFor(const std::string& callback, size_t n = 1) {
        return PumpUntil([&] { return Count(callback) >= n; });
    }

    // Connects `client` to `peer` and waits for both ends.
    void Connect(TcpPeer& peer) {
        const size_t before = Count("connect");
        client->SetHostPort(peer.Host(), peer.Port());
        client->SendConnect();
        ASSERT_TRUE(peer.Accept());
        ASSERT_TRUE(WaitFor("connect", before + 1));
        ASSERT_EQ(calls.back(), (Call{"connect", SocketError::NORMAL_CONNECTED, "connected"}));
    }

    std::shared_ptr<SocketClient> client;
    std::vector<Call> calls;
};

// The engine log lines written on this thread while it lives.
class LogCapture {
public:
    LogCapture() {
        handle_ = engine::Debug::AddListener([this](const std::string& text, const std::string&, engine::LogType) {
            lines.push_back(text);
        });
    }
    // The listener captures this, so it has to be removed before lines is destroyed.
    ~LogCapture() { engine::Debug::RemoveListener(handle_); }
    std::vector<std::string> lines;

private:
    int handle_;
};

}  // namespace network_test
