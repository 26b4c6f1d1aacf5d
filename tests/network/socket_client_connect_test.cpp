// Connection states: lookup, connect outcomes, loss, Close, and connects that
// are dropped while outstanding.
#include <sys/socket.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <boost/asio/post.hpp>

#include "network/host_lookup.hpp"
#include "network/network_runtime.hpp"
#include "socket_client_fixture.hpp"

namespace network_test {
namespace {

using namespace std::chrono_literals;
using Family = TcpPeer::Family;
using Mode = TcpPeer::Mode;

TEST_F(SocketClientTest, ConnectsOverIpv4AndIpv6ReportingItselfAsSender) {
    TcpPeer v4(Family::V4), v6(Family::V6);
    for (auto [peerPtr, af] : {std::pair{&v4, AF_INET}, std::pair{&v6, AF_INET6}}) {
        SCOPED_TRACE(af == AF_INET ? "IPv4" : "IPv6");
        TcpPeer& peer = *peerPtr;
        calls.clear();
        // The second round connects while the first connection is open: it
        // is dropped without a report.
        Connect(peer);
        EXPECT_EQ(peer.AcceptedFamily(), af);
        EXPECT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].sender, client.get());
    }
}

TEST_F(SocketClientTest, SocketFamilyFollowsTheFirstAddressOfTheHost) {
    TcpPeer peer(Family::Both);
    auto addresses = Script::Network::LookupHost(std::string("localhost"));
    ASSERT_FALSE(addresses.empty());
    client->SetHostPort("localhost", peer.Port());
    client->SendConnect();
    ASSERT_TRUE(peer.Accept());
    EXPECT_EQ(peer.AcceptedFamily(), addresses.front().is_v6() ? AF_INET6 : AF_INET);
    ASSERT_TRUE(WaitFor("connect"));
    EXPECT_EQ(calls.back().result, SocketError::NORMAL_CONNECTED);
}

struct LookupCase {
    const char* name;
    bool setHost;
    std::string host;
    int port;
    int result;
    std::string msg;  // empty: the resolver's own text
};

class SocketClientLookup : public SocketClientTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(SocketClientLookup, ReportsBeforeSendConnectReturnsAndStaysIdle) {
    const auto& c = GetParam();
    if (c.setHost) client->SetHostPort(c.host, c.port);
    client->SendConnect();
    // No pumping: a report made on the main thread has already run.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].callback, "connect");
    EXPECT_EQ(calls[0].result, c.result);
    EXPECT_EQ(calls[0].sender, client.get());
    if (c.msg.empty()) {
        EXPECT_FALSE(calls[0].msg.empty());
        EXPECT_NE(calls[0].msg, "host invalid");
    } else {
        EXPECT_EQ(calls[0].msg, c.msg);
    }
    EXPECT_EQ(client->SendMessage("x"), SocketError::ERROR_SEND_MSG_EXCEPTION);
    EXPECT_EQ(calls.back(), (Call{"send", -1, "not connect"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SocketClientLookup,
    ::testing::Values(
        LookupCase{"NewClientHasNoHost", false, "", 0, SocketError::ERROR_CONNECT_EXCEPTION, "host not set"},
        LookupCase{"EmptyHostHasNoAddress", true, "", 1, SocketError::ERROR_CONNECT_INVALID_HOST, "host invalid"},
        // A 64-character label is refused by the resolver itself, with no query sent.
        LookupCase{"UnresolvableName", true, std::string(64, 'a') + ".invalid", 1, SocketError::ERROR_CONNECT_EXCEPTION, ""},
        LookupCase{"PortOutOfRange", true, "127.0.0.1", 70000, SocketError::ERROR_CONNECT_EXCEPTION,
                   "port out of range: 70000"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SocketClientTest, RefusedConnectReportsFailedAndSendsReportNotConnect) {
    TcpPeer refusing(Family::V4, Mode::Refuse);
    client->SetHostPort(refusing.Host(), refusing.Port());
    client->SendConnect();
    ASSERT_TRUE(WaitFor("connect"));
    EXPECT_EQ(calls.back(), (Call{"connect", SocketError::ERROR_CONNECT_FAILED, "connected failed"}));

    LogCapture log;
    EXPECT_EQ(client->SendMessage("x"), -1);
    EXPECT_EQ(calls.back(), (Call{"send", -1, "not connect"}));
    client->Close();
    EXPECT_TRUE(log.lines.empty()) << "an unconnected close logs nothing";

    // Failed is not a dead end.
    TcpPeer peer;
    Connect(peer);
}

TEST_F(SocketClientTest, SendDuringTheConnectReportsNotConnect) {
    TcpPeer silent(Family::V4, Mode::NeverAccept);
    client->SetHostPort(silent.Host(), silent.Port());
    client->SendConnect();
    EXPECT_EQ(client->SendMessage("early"), -1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (Call{"send", -1, "not connect"}));
}

// A connect still outstanding is dropped by Close or by a newer SendConnect;
// its completion then reports nothing, and only the newer attempt is heard.
TEST_F(SocketClientTest, DroppedConnectAttemptReportsNothing) {
    for (bool closeFirst : {true, false}) {
        SCOPED_TRACE(closeFirst ? "Close" : "SendConnect");
        calls.clear();
        TcpPeer silent(Family::V4, Mode::NeverAccept);
        client->SetHostPort(silent.Host(), silent.Port());
        client->SendConnect();
        if (closeFirst) client->Close();

        TcpPeer peer;
        Connect(peer);
        test_support::PumpFor(50ms);
        EXPECT_EQ(calls, (std::vector<Call>{{"connect", 0, "connected"}}));
        client->Close();  // before the peers go, so their closing is not heard
    }
}

TEST_F(SocketClientTest, PeerClosingReportsBytesReadAfterItsLastMessage) {
    TcpPeer peer;
    Connect(peer);
    ASSERT_TRUE(peer.Send("last\n"));
    peer.Close();
    ASSERT_TRUE(WaitFor("closed"));
    EXPECT_EQ(calls, (std::vector<Call>{{"connect", 0, "connected"},
                                        {"message", 0, "last"},
                                        {"closed", SocketError::ERROR_CLOSE_RCV_MSG, "bytesRead < 1"}}));
    EXPECT_EQ(calls.back().sender, client.get());
    EXPECT_EQ(client->SendMessage("after"), -1);
    EXPECT_EQ(calls.back(), (Call{"send", -1, "not connect"}));

    // Idle again: the client can connect anew.
    calls.clear();
    Connect(peer);
}

TEST_F(SocketClientTest, PeerResetReportsTheSocketError) {
    TcpPeer peer;
    Connect(peer);
    ASSERT_TRUE(peer.Send("partial message without its line feed"));
    peer.Reset();
    ASSERT_TRUE(WaitFor("closed"));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].result, SocketError::ERROR_CLOSE_EXCEPTION);
    EXPECT_FALSE(calls[1].msg.empty());
    EXPECT_NE(calls[1].msg, "bytesRead < 1");
    EXPECT_EQ(Count("message"), 0u);
}

// Keeps every pool thread busy until released, so no completion can run.
class PoolHold {
public:
    PoolHold() : state_(std::make_shared<State>()) {
        auto& pool = Script::Network::NetworkRuntime::Instance().Context();
        for (int i = 0; i < Script::Network::NetworkRuntime::kThreads; ++i) {
            boost::asio::post(pool, [s = state_] {
                std::unique_lock lock(s->m);
                ++s->held;
                s->cv.notify_all();
                s->cv.wait(lock, [&] { return s->release; });
            });
        }
        std::unique_lock lock(state_->m);
        holding_ = state_->cv.wait_for(lock, 5s, [&] { return state_->held == Script::Network::NetworkRuntime::kThreads; });
    }
    ~PoolHold() { Release(); }
    bool Holding() const { return holding_; }
    void Release() {
        std::lock_guard lock(state_->m);
        state_->release = true;
        state_->cv.notify_all();
    }

private:
    struct State {
        std::mutex m;
        std::condition_variable cv;
        int held = 0;
        bool release = false;
    };
    std::shared_ptr<State> state_;
    bool holding_ = false;
};

// With the pool held, the client cannot yet have seen the reset: the send
// fails on a connection that is still current, which stays open until the
// read completion reports the loss.
TEST_F(SocketClientTest, FailedSendKeepsTheConnection) {
    TcpPeer peer;
    Connect(peer);
    PoolHold hold;
    ASSERT_TRUE(hold.Holding());
    peer.Reset();
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (Count("send") == 0 && std::chrono::steady_clock::now() < deadline) {
        if (client->SendMessage("x") == 0) std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(Count("send"), 1u);
    EXPECT_EQ(calls.back().callback, "send");
    EXPECT_EQ(calls.back().result, SocketError::ERROR_SEND_MSG_EXCEPTION);
    EXPECT_NE(calls.back().msg, "not connect");
    EXPECT_FALSE(calls.back().msg.empty());
    EXPECT_NE(client->SendMessage("still current"), 0);
    EXPECT_NE(calls.back().msg, "not connect");
    hold.Release();

    // The loss is reported by the read side once the pool runs again (as a
    // reset or, when the failed send already took the error, as the end of
    // the stream), and only then is the client idle.
    ASSERT_TRUE(WaitFor("closed"));
    EXPECT_EQ(client->SendMessage("x"), -1);
    EXPECT_EQ(calls.back(), (Call{"send", -1, "not connect"}));
}

TEST_F(SocketClientTest, CloseLogsAndCallsNothing) {
    TcpPeer peer;
    Connect(peer);
    LogCapture log;
    client->Close();
    EXPECT_EQ(log.lines, std::vector<std::string>{"Close SocketClient "});
    EXPECT_TRUE(peer.WaitForClientClose());
    test_support::PumpFor(20ms);
    EXPECT_EQ(calls.size(), 1u) << "only the connect report";
    EXPECT_EQ(client->SendMessage("x"), -1);

    log.lines.clear();
    client->Close();  // idle
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(SocketClientTest, DestroyingAClientClosesItsConnectionQuietly) {
    TcpPeer peer;
    Connect(peer);
    ASSERT_TRUE(peer.Send("in flight\n"));
    client.reset();
    EXPECT_TRUE(peer.WaitForClientClose());
    test_support::PumpFor(20ms);  // whatever was posted for it finds it gone

    TcpPeer silent(Family::V4, Mode::NeverAccept);
    auto pending = std::make_shared<SocketClient>();
    Record(*pending);
    pending->SetHostPort(silent.Host(), silent.Port());
    pending->SendConnect();
    pending.reset();
    test_support::PumpFor(20ms);
    EXPECT_EQ(calls.size(), 1u);
}

TEST(SocketClientOwnership, ClientNotOwnedBySharedPtrReportsInsteadOfConnecting) {
    engine::MainThread::Bind();
    TcpPeer peer;
    SocketClient local;
    std::vector<std::string> msgs;
    local.OnConnectFunc = [&](SocketClient*, int result, const std::string& msg) {
        EXPECT_EQ(result, SocketError::ERROR_CONNECT_EXCEPTION);
        msgs.push_back(msg);
    };
    local.SetHostPort(peer.Host(), peer.Port());
    local.SendConnect();
    EXPECT_EQ(msgs, std::vector<std::string>{"SocketClient must be owned by a std::shared_ptr"});
}

}  // namespace
}  // namespace network_test
