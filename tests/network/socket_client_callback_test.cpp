// Callbacks: unset ones, ones that call back into the client, ones that
// replace themselves or throw.
#include <stdexcept>
#include <thread>

#include "socket_client_fixture.hpp"

namespace network_test {
namespace {

using namespace std::chrono_literals;

// OnClosedFunc stays set, so its report can mark the end of the exchange. An empty callback must
// be skipped, not called, since calling an empty std::function throws.
TEST_F(SocketClientTest, UnsetCallbacksDropTheirReports) {
    client->OnConnectFunc = nullptr;
    client->ReceivePkgHandle = nullptr;
    client->OnSendMsgFunc = nullptr;
    // The return value still tells the caller that the send failed, even when there is no callback
    // to report it to.
    EXPECT_EQ(client->SendMessage("nobody hears this"), -1);

    TcpPeer peer;
    client->SetHostPort(peer.Host(), peer.Port());
    client->SendConnect();
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(peer.Send("dropped\n"));
    peer.Close();
    // The closed report comes after the message and the connect report.
    ASSERT_TRUE(WaitFor("closed"));
    EXPECT_EQ(calls, (std::vector<Call>{{"closed", -1, "bytesRead < 1"}}));
}

TEST_F(SocketClientTest, CallbacksMaySendFromInsideAReport) {
    TcpPeer peer;
    client->OnConnectFunc = [this](SocketClient* sender, int result, const std::string&) {
        calls.push_back({"connect", result, "", sender});
        // A result of 0 here requires the client to count as connected before the connect report
        // runs, not after it returns.
        EXPECT_EQ(sender->SendMessage("hello from connect"), 0);
    };
    client->ReceivePkgHandle = [this](const std::string& m) {
        calls.push_back({"message", 0, m, nullptr});
        EXPECT_EQ(client->SendMessage("echo " + m), 0);
    };
    client->SetHostPort(peer.Host(), peer.Port());
    client->SendConnect();
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(WaitFor("connect"));
    EXPECT_EQ(peer.ReadLines(1), std::vector<std::string>{"hello from connect"});
    ASSERT_TRUE(peer.Send("one\ntwo\n"));
    ASSERT_TRUE(WaitFor("message", 2));
    EXPECT_EQ(peer.ReadLines(2), (std::vector<std::string>{"echo one", "echo two"}));
}

// A report made inside a callback runs at once, inside it: the event lock is
// taken a second time, or the message lock and then the event lock.
TEST_F(SocketClientTest, NestedReportsRunInsideTheCallbackThatCausedThem) {
    TcpPeer peer;
    Connect(peer);
    client->ReceivePkgHandle = [this](const std::string& m) {
        calls.push_back({"message", 0, m, nullptr});
        // Close takes effect at once, so the send on the next line already fails. Its report is
        // recorded before this handler finishes, which puts "send" between "message" and "message
        // returns" in the expected list.
        client->Close();
        EXPECT_EQ(client->SendMessage("after close"), -1);
        calls.push_back({"message returns", 0, m, nullptr});
    };
    ASSERT_TRUE(peer.Send("close now\n"));
    ASSERT_TRUE(WaitFor("message returns"));
    EXPECT_EQ(calls, (std::vector<Call>{{"connect", 0, "connected"},
                                        {"message", 0, "close now"},
                                        {"send", -1, "not connect"},
                                        {"message returns", 0, "close now"}}));

    // The event lock twice: a failed connect report reconnects and sends.
    calls.clear();
    client->OnConnectFunc = [&](SocketClient* sender, int result, const std::string& msg) {
        calls.push_back({"connect", result, msg, sender});
        // Only the invalid host triggers the second attempt. Without this condition, the
        // successful report would start yet another connect.
        if (result == SocketError::ERROR_CONNECT_INVALID_HOST) {
            EXPECT_EQ(sender->SendMessage("not yet"), -1);
            sender->SetHostPort(peer.Host(), peer.Port());
            sender->SendConnect();
        }
    };
    client->SetHostPort("", peer.Port());
    client->SendConnect();
    // No waiting is needed: the empty host is reported before SendConnect returns, and the nested
    // failed send is recorded inside that report. The result of the new attempt has not been
    // delivered yet, so just two calls are listed.
    EXPECT_EQ(calls, (std::vector<Call>{{"connect", -1, "host invalid"}, {"send", -1, "not connect"}}));
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(WaitFor("connect", 2));
    EXPECT_EQ(calls.back(), (Call{"connect", 0, "connected"}));
}

TEST_F(SocketClientTest, ReconnectFromTheClosedCallback) {
    TcpPeer peer;
    Connect(peer);
    client->OnClosedFunc = [this](SocketClient* sender, int result, const std::string& msg) {
        calls.push_back({"closed", result, msg, sender});
        // For this to work, the client must already have let go of the lost connection when it
        // makes the closed report. The peer has to go on listening after closing the accepted
        // connection, or the Accept below would fail.
        sender->SendConnect();
    };
    peer.Close();
    ASSERT_TRUE(WaitFor("closed"));
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(WaitFor("connect", 2));
    EXPECT_EQ(calls.back(), (Call{"connect", 0, "connected"}));
}

TEST_F(SocketClientTest, HandlerMayReplaceItselfWhileRunning) {
    TcpPeer peer;
    Connect(peer);
    std::vector<std::string> second;
    client->ReceivePkgHandle = [&](const std::string& m) {
        std::string kept = m;  // the closure is about to be replaced
        // The push_back after this assignment still uses what the running closure captured. The
        // client therefore has to keep that handler alive until it returns, even though the member
        // now holds another one. The new handler takes over from the next message, so "a" goes to
        // the first and "b" and "c" to the second.
        client->ReceivePkgHandle = [&](const std::string& later) { second.push_back(later); };
        calls.push_back({"message", 0, kept, nullptr});
    };
    ASSERT_TRUE(peer.Send("a\nb\nc\n"));
    ASSERT_TRUE(PumpUntil([&] { return second.size() == 2; }));
    EXPECT_EQ(Messages(), std::vector<std::string>{"a"});
    EXPECT_EQ(second, (std::vector<std::string>{"b", "c"}));
}

TEST_F(SocketClientTest, ThrowingHandlerLosesNoLaterMessage) {
    TcpPeer peer;
    Connect(peer);
    client->ReceivePkgHandle = [this](const std::string& m) {
        calls.push_back({"message", 0, m, nullptr});
        if (m == "bad") throw std::runtime_error("script error");
    };
    ASSERT_TRUE(peer.Send("bad\ngood\n"));
    int errors = 0;
    auto deadline = std::chrono::steady_clock::now() + TcpPeer::kWait;
    // The queue is drained by hand because the handler's exception comes out of Drain and has to
    // be caught and counted here. The loop ends once both messages are recorded or the deadline
    // passes.
    while (Messages().size() < 2 && std::chrono::steady_clock::now() < deadline) {
        try {
            engine::MainThreadQueue::Instance().Drain();
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "script error");
            ++errors;
        }
        std::this_thread::sleep_for(1ms);
    }
    // One error for two messages shows that "bad" was not delivered again after the throw, and
    // that "good" was not lost with it.
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"bad", "good"}));

    // A throwing event callback reaches the caller of the operation.
    client->OnSendMsgFunc = [](SocketClient*, int, const std::string&) { throw std::runtime_error("in send report"); };
    client->Close();
    // With the connection closed, the send fails and makes its report on the calling thread, so
    // the exception passes straight through SendMessage.
    EXPECT_THROW(client->SendMessage("x"), std::runtime_error);
    client->OnSendMsgFunc = Recorder("send");
    // A normal result after the throw shows that the client was left usable, with later reports
    // still getting through.
    EXPECT_EQ(client->SendMessage("x"), -1);
    EXPECT_EQ(calls.back(), (Call{"send", -1, "not connect"}));
}

}  // namespace
}  // namespace network_test
