// Script::Network::WebSocket against a real peer (Python's websockets, on
// loopback): messages both ways, fragments, pings, close handshakes from
// either side, the size limit, peers that vanish, TLS checks and many
// connect/close cycles. Events are recorded in the order the main thread
// saw them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/exceptions.hpp"
#include "engine/main_thread.hpp"
#include "network/websocket/websocket.hpp"
#include "support/http_test_server.hpp"
#include "support/process_usage.hpp"
#include "support/tcp_peer.hpp"
#include "support/test_ca.hpp"
#include "support/websocket_peer.hpp"

namespace {

using namespace std::chrono_literals;
using Script::Network::WebSocket;
using test_support::PumpUntil;

// "open", "text:hello", "binary:00ff", "error:<text>", "close:<code>:<reason>".
struct Recorder {
    std::vector<std::string> events;

    // The handlers hold a pointer to this recorder, so it must stay at its address and outlive the
    // events of the socket.
    void Watch(WebSocket& s) {
        s.OnOpen = [this] { events.push_back("open"); };
        s.OnMessage = [this](const std::string& data, bool binary) {
            // Text over 64 bytes is recorded as its size in angle brackets, which keeps the 20 MiB
            // messages out of the failure output.
            if (!binary) return events.push_back("text:" + (data.size() > 64 ? "<" + std::to_string(data.size()) + ">" : data));
            static const char kHex[] = "0123456789abcdef";
            std::string hex;
            // Going through unsigned char keeps the index in range: 0xFF gives 15 and 15, hence
            // "ff", where a signed char could be negative.
            for (unsigned char c : data) hex += {kHex[c >> 4], kHex[c & 15]};
            events.push_back("binary:" + hex);
        };
        s.OnError = [this](const std::string& text) { events.push_back("error:" + text); };
        s.OnClose = [this](int code, const std::string& reason) {
            events.push_back("close:" + std::to_string(code) + ":" + reason);
        };
    }
    // Looks at the last event only, so an event recorded after the close makes this false again.
    bool Closed() const { return !events.empty() && events.back().rfind("close:", 0) == 0; }
    bool Has(size_t n) const { return events.size() >= n; }
    std::string Joined() const {
        std::string out;
        for (const auto& e : events) out += (out.empty() ? "" : " | ") + e;
        return out;
    }
};

class WebSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::MainThread::Bind();
        engine::MainThreadQueue::Instance().Drain();
    }
    void TearDown() override { engine::MainThreadQueue::Instance().Drain(); }

    std::shared_ptr<WebSocket> Connect(const std::string& url, Recorder& rec) {
        auto s = std::make_shared<WebSocket>();
        // The handlers are set before connecting, so the first event has somewhere to go.
        rec.Watch(*s);
        s->Connect(url);
        return s;
    }
    std::shared_ptr<WebSocket> Opened(const std::string& url, Recorder& rec) {
        auto s = Connect(url, rec);
        // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that
        // returns a value. If nothing arrived, at(0) below throws and ends the test.
        EXPECT_TRUE(PumpUntil([&] { return rec.Has(1); })) << rec.Joined();
        EXPECT_EQ(rec.events.at(0), "open") << rec.Joined();
        return s;
    }
    bool WaitClosed(Recorder& rec) { return PumpUntil([&] { return rec.Closed(); }); }

    ferlow_test::WebSocketPeer peer;
};

TEST_F(WebSocketTest, EchoesTextAndBinaryAndClosesWithOurCode) {
    Recorder rec;
    auto s = Opened(peer.Url("/echo"), rec);
    EXPECT_EQ(s->GetState(), WebSocket::State::Open);
    EXPECT_TRUE(s->SendText("hello"));
    EXPECT_TRUE(s->SendText(""));
    // The length is given because the data contains a zero byte.
    EXPECT_TRUE(s->SendBinary(std::string("\x00\x01\xff", 3)));
    EXPECT_TRUE(s->SendText("\xe4\xbd\xa0\xe5\xa5\xbd"));
    // The open event and four echoes, the empty message among them.
    ASSERT_TRUE(PumpUntil([&] { return rec.Has(5); })) << rec.Joined();
    s->Close(4000, "done here");
    // Sending is refused as soon as Close() was called, while the closing handshake may still be
    // under way.
    EXPECT_FALSE(s->SendText("after close"));
    ASSERT_TRUE(WaitClosed(rec)) << rec.Joined();
    EXPECT_EQ(rec.Joined(), "open | text:hello | text: | binary:0001ff | text:\xe4\xbd\xa0\xe5\xa5\xbd | close:4000:done here");
    EXPECT_EQ(s->GetState(), WebSocket::State::Closed);
    // Nothing may be left counted as waiting to be sent once the socket is closed.
    EXPECT_EQ(s->BufferedAmount(), 0u);
}

TEST_F(WebSocketTest, PeerMessagesAndPeerClose) {
    struct Case {
        const char* path;
        const char* want;
    } cases[] = {
        {"/fragment", "open | text:hello world | binary:000102ff"},
        {"/ping", "open | text:pong received"},
        {"/close", "open | close:4001:bye"},
        {"/echo", "open | close:4002:asked"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Recorder rec;
        auto s = Opened(peer.Url(c.path), rec);
        // The echo path serves a second purpose here: this text makes the peer start the close
        // with the given code and reason.
        if (std::string(c.path) == "/echo") s->SendText("close:4002:asked");
        // The cases differ in their number of events, so the wait goes by the length of the joined
        // text. A wrong event of the same length or longer ends the wait too and then fails the
        // comparison.
        ASSERT_TRUE(PumpUntil([&] { return rec.Joined().size() >= std::string(c.want).size(); })) << rec.Joined();
        EXPECT_EQ(rec.Joined(), c.want);
        // In the last two cases the peer has already closed the connection, so Close() is also
        // called on a closed socket and must accept that.
        s->Close();
        ASSERT_TRUE(WaitClosed(rec));
    }
}

TEST_F(WebSocketTest, SendsHeadersAndNegotiatesASubprotocol) {
    Recorder rec;
    auto s = std::make_shared<WebSocket>();
    rec.Watch(*s);
    // Headers and subprotocols travel in the opening request, so they are set before Connect().
    s->Options().headers = {{"X-Token", "abc123"}};
    s->Options().subprotocols = {"chat", "other"};
    s->Connect(peer.Url("/headers"));
    ASSERT_TRUE(PumpUntil([&] { return rec.Has(2); })) << rec.Joined();
    // The peer sends back the header value and the subprotocol in one text; the bar inside it
    // comes from the peer and not from Joined(), which puts spaces around its own.
    EXPECT_EQ(rec.Joined(), "open | text:abc123|chat");
    EXPECT_EQ(s->Protocol(), "chat");
    s->Close();
    ASSERT_TRUE(WaitClosed(rec));
    // Without arguments, Close() uses code 1000 and an empty reason.
    EXPECT_EQ(rec.events.back(), "close:1000:");
}

// The message has 20971520 bytes, 20 MiB, which lies between the default limit of 16 MiB and the
// 32 MiB set in the second block. A refusal gives an error naming the limit first, then a close
// with its own reason text.
TEST_F(WebSocketTest, MessageSizeLimitFailsWith1009UnlessRaised) {
    {
        Recorder rec;
        auto s = Opened(peer.Url("/big"), rec);
        ASSERT_TRUE(WaitClosed(rec)) << rec.Joined();
        EXPECT_EQ(rec.Joined(), "open | error:Message larger than the limit of 16777216 bytes | close:1009:Message too big");
    }
    {
        Recorder rec;
        auto s = std::make_shared<WebSocket>();
        rec.Watch(*s);
        s->Options().maxMessageSize = 32u << 20;
        s->Connect(peer.Url("/big"));
        ASSERT_TRUE(PumpUntil([&] { return rec.Has(2); })) << rec.Joined();
        EXPECT_EQ(rec.Joined(), "open | text:<20971520>");
        s->Close();
        ASSERT_TRUE(WaitClosed(rec));
    }
}

// Code 1006 stands for a connection that ended without a closing handshake. It isn't sent in a
// frame, so the socket has to supply it itself, after an error event that says what happened.
TEST_F(WebSocketTest, LostPeersAreReportedAsAbnormalClosure) {
    {
        // The TCP connection dropped without a close frame.
        Recorder rec;
        auto s = Opened(peer.Url("/vanish"), rec);
        s->SendText("bye?");
        ASSERT_TRUE(WaitClosed(rec)) << rec.Joined();
        ASSERT_EQ(rec.events.size(), 3u) << rec.Joined();
        // Only the kind of event is checked, so the wording of the error is free.
        EXPECT_EQ(rec.events[1].rfind("error:", 0), 0u);
        EXPECT_EQ(rec.events[2], "close:1006:");
    }
    {
        // A peer gone quiet: the keep-alive ping goes unanswered.
        Recorder rec;
        auto s = std::make_shared<WebSocket>();
        rec.Watch(*s);
        // A tenth of a second keeps the test short. The error speaks of 200 ms, twice this
        // interval.
        s->Options().pingIntervalSeconds = 0.1;
        s->Connect(peer.Url("/silent"));
        ASSERT_TRUE(PumpUntil([&] { return rec.Closed(); }, 5s)) << rec.Joined();
        EXPECT_EQ(rec.Joined(), "open | error:No answer from the peer for 200 ms | close:1006:");
    }
}

TEST_F(WebSocketTest, ConnectFailuresEndWithErrorAndClose) {
    {
        Recorder rec;
        // A failed connect gives no open event, but it still ends in a close, so waiting for the
        // close works for failures too.
        auto s = Connect("ws://127.0.0.1:" + std::to_string(ferlow_test::HttpTestServer::UnusedPort()) + "/", rec);
        ASSERT_TRUE(WaitClosed(rec)) << rec.Joined();
        EXPECT_EQ(rec.Joined(), "error:Connection refused | close:1006:");
    }
    {
        Recorder rec;
        auto s = Connect(peer.Url("/echo"), rec);
        // The main thread hasn't pumped since Connect(), so no open event can have been recorded
        // yet. Even if the handshake is already done by now, that event must not follow.
        s->Close();  // before it opened: abandoned, no open event and no error
        ASSERT_TRUE(WaitClosed(rec)) << rec.Joined();
        ASSERT_EQ(rec.events.size(), 1u) << rec.Joined();
        // 1000 when the handshake had completed on the pool meanwhile.
        EXPECT_TRUE(rec.events[0] == "close:1006:" || rec.events[0] == "close:1000:") << rec.Joined();
    }
    // Another scheme, no host, a port above 65535 and a user name in the address. These are
    // mistakes of the caller, so Connect() throws on the spot instead of reporting an error event.
    for (const char* bad : {"http://127.0.0.1/", "ws://", "ws://host:99999/", "ws://user@host/"}) {
        auto s = std::make_shared<WebSocket>();
        EXPECT_THROW(s->Connect(bad), engine::ArgumentException) << bad;
    }
    auto s = std::make_shared<WebSocket>();
    // 1005 is reserved for "no code received" and may not be sent.
    EXPECT_THROW(s->Close(1005), engine::ArgumentException);
    // A control frame carries at most 125 bytes and the code takes 2 of them, which leaves 123 for
    // the reason; 124 is the first length too long. This socket was never connected, so the
    // arguments are checked whatever its state.
    EXPECT_THROW(s->Close(1000, std::string(124, 'r')), engine::ArgumentException);
}

TEST_F(WebSocketTest, KilledPeerProcessIsReported) {
    Recorder rec;
    auto s = Opened(peer.Url("/echo"), rec);
    peer.Kill();
    ASSERT_TRUE(WaitClosed(rec)) << rec.Joined();
    // Open, one event for the loss, and the close; the text of the middle one isn't compared.
    EXPECT_EQ(rec.events.size(), 3u) << rec.Joined();
    EXPECT_EQ(rec.events.back(), "close:1006:");
}

TEST_F(WebSocketTest, ThousandConnectCloseCyclesKeepDescriptorsAndMemoryFlat) {
    auto cycles = [&](int count) {
        // Eight at a time, each opened, used once and closed by us.
        constexpr int kAtOnce = 8;
        // Counts should be multiples of eight, since a round is always run in full: 40 gives 5
        // rounds and 1000 gives 125.
        for (int done = 0; done < count; done += kAtOnce) {
            // The vector gets its full size at once because the sockets' handlers point at its
            // elements, which growing would move. It's declared before the sockets and so is
            // destroyed after them.
            std::vector<Recorder> recs(kAtOnce);
            std::vector<std::shared_ptr<WebSocket>> sockets;
            for (auto& r : recs) sockets.push_back(Connect(peer.Url("/echo"), r));
            // Each step waits for all eight sockets, so they are connecting, open and closing at
            // the same time. A failed assertion leaves only this lambda, not the test around it.
            ASSERT_TRUE(PumpUntil([&] {
                for (auto& r : recs)
                    if (!r.Has(1)) return false;
                return true;
            }));
            for (auto& s : sockets) s->SendText("x");
            ASSERT_TRUE(PumpUntil([&] {
                for (auto& r : recs)
                    if (!r.Has(2)) return false;
                return true;
            }));
            for (auto& s : sockets) s->Close();
            ASSERT_TRUE(PumpUntil([&] {
                for (auto& r : recs)
                    if (!r.Closed()) return false;
                return true;
            }));
            for (auto& r : recs) ASSERT_EQ(r.Joined(), "open | text:x | close:1000:");
        }
    };
    cycles(40);  // warm-up: pools, caches, the runtime's threads
    // The baseline is taken after the warm-up, so what is allocated once and kept doesn't count as
    // growth.
    const size_t fds = ferlow_test::OpenDescriptors();
    const size_t rss = ferlow_test::ResidentBytes();
    cycles(1000);
    // Descriptors must match exactly: a single one left open in 1000 cycles fails the test.
    EXPECT_EQ(ferlow_test::OpenDescriptors(), fds);
    if (ferlow_test::kMemoryIsMeasurable) {
        // Memory gets 8 MiB of slack for the allocator. Spread over 1000 cycles that is about 8
        // KiB each, so a larger steady loss per connection is noticed.
        EXPECT_LT(ferlow_test::ResidentBytes(), rss + (8u << 20));
    }
}

TEST_F(WebSocketTest, EngineShutdownFreesSocketsStillConnectingOrOpen) {
    // A listener that never answers the upgrade keeps a socket connecting.
    test_support::TcpPeer mute;
    // Weak pointers watch the sockets without keeping them alive.
    std::weak_ptr<WebSocket> connecting, open;
    // Declared outside the block because the handlers refer to it and a late event could run after
    // the block has ended.
    std::vector<std::string> after;
    {
        engine::Engine eng;
        Recorder rec;
        auto a = Connect("ws://127.0.0.1:" + std::to_string(mute.Port()) + "/", rec);
        auto b = Opened(peer.Url("/echo"), rec);
        // Handlers that hold their own socket, as Lua closures do.
        a->OnClose = [a, &after](int, const std::string&) { after.push_back("close a"); };
        // This replaces the recorder's handler, so an echo delivered after all would end up in
        // after.
        b->OnMessage = [b, &after](const std::string&, bool) { after.push_back("message b"); };
        b->SendText("unanswered");
        connecting = a;
        open = b;
        a.reset();
        b.reset();
        // With the local pointers gone, the sockets are still held, at the least by their own
        // handlers. That cycle doesn't dissolve by itself, so the shutdown has to break it for the
        // checks below to hold.
        EXPECT_FALSE(connecting.expired());
        eng.Shutdown();
    }
    // The queue is shared by the whole process, so it's restarted for the pumping and the new
    // socket below, and for the tests that follow.
    engine::MainThreadQueue::Instance().Restart();
    EXPECT_TRUE(connecting.expired());
    EXPECT_TRUE(open.expired());
    // Gives a late event time to arrive before its absence is checked.
    test_support::PumpFor(100ms);
    EXPECT_TRUE(after.empty()) << "no event after the shutdown";
    // The pool is left as it was: a new socket still works.
    Recorder rec;
    auto s = Opened(peer.Url("/echo"), rec);
    s->Close();
    EXPECT_TRUE(WaitClosed(rec));
}

class WebSocketTlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::MainThread::Bind();
        engine::MainThreadQueue::Instance().Drain();
    }
    // The authority comes first because members are built in order of declaration and the peer
    // needs its certificate and key files.
    ferlow_test::TestCa ca;
    ferlow_test::WebSocketPeer peer{ca.CertFile(), ca.KeyFile()};
};

TEST_F(WebSocketTlsTest, WssChecksCertificateAndHostName) {
    struct Case {
        const char* host;
        bool withCa;
        const char* want;  // the start of the first event
    } cases[] = {
        {"localhost", true, "open"},
        {"localhost", false, "error:certificate verify failed"},
        {"127.0.0.1", true, "error:certificate verify failed"},  // the certificate names localhost only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.host) + (c.withCa ? " with CA" : " without CA"));
        Recorder rec;
        auto s = std::make_shared<WebSocket>();
        rec.Watch(*s);
        // Without this file the client has no reason to accept the test's own authority, and the
        // same certificate is refused.
        if (c.withCa) s->Options().caFile = ca.CaFile();
        s->Connect("wss://" + std::string(c.host) + ":" + std::to_string(peer.Port()) + "/echo");
        ASSERT_TRUE(PumpUntil([&] { return rec.Has(1); })) << rec.Joined();
        // Compares only the start, since the error text may go on with details.
        EXPECT_EQ(rec.events[0].rfind(c.want, 0), 0u) << rec.Joined();
        if (rec.events[0] == "open") {
            s->SendText("secure");
            ASSERT_TRUE(PumpUntil([&] { return rec.Has(2); }));
            EXPECT_EQ(rec.events[1], "text:secure");
            s->Close();
        }
        // A refused certificate must end in a close event as well, not just in the error.
        ASSERT_TRUE(PumpUntil([&] { return rec.Closed(); })) << rec.Joined();
    }
}

}  // namespace
