// What crosses a connection: received framing, sends, and peers that send
// too much, garbage, or stop reading.
#include <optional>
#include <random>

#include "network/line_decoder.hpp"
#include "socket_client_fixture.hpp"

namespace network_test {
namespace {

using namespace std::chrono_literals;
// U+FFFD, the replacement character, in UTF-8.
const std::string kFffd = "\xEF\xBF\xBD";

// Each chunk is a write of its own at the peer; messages are what the client must report, without
// their line feeds.
struct ReceiveCase {
    const char* name;
    std::vector<std::string> chunks;
    std::vector<std::string> messages;
};

class SocketClientReceive : public SocketClientTest, public ::testing::WithParamInterface<ReceiveCase> {};

TEST_P(SocketClientReceive, DeliversEachMessageOnceInOrder) {
    const auto& c = GetParam();
    TcpPeer peer;
    Connect(peer);
    ASSERT_TRUE(peer.SendChunks(c.chunks));
    ASSERT_TRUE(PumpUntil([&] { return Messages().size() >= c.messages.size(); }));
    // A marker behind the case shows nothing further was pending.
    ASSERT_TRUE(peer.Send("end\n"));
    // Waits for one message more than the case expects. If the client reported a surplus message,
    // it would sit where "end" belongs and the comparison below would fail.
    ASSERT_TRUE(PumpUntil([&] { return Messages().size() > c.messages.size(); }));
    auto expected = c.messages;
    expected.push_back("end");
    EXPECT_EQ(Messages(), expected);
}

// The line feed alone ends a message, so a carriage return before it stays in the text. In the
// invalid case \xFF can't start a character and gives one replacement; \xC3 announces a second
// byte, but "(" isn't one, so \xC3 gives another replacement and "(" is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, SocketClientReceive,
    ::testing::Values(
        ReceiveCase{"TwoMessagesInOneRead", {"first\nsecond\n"}, {"first", "second"}},
        ReceiveCase{"OneMessageOverSeveralReads", {"sp", "lit ", "message\n"}, {"split message"}},
        ReceiveCase{"ReadEndingOnLineFeed", {"whole\n", "next\n"}, {"whole", "next"}},
        ReceiveCase{"TwoLineFeedsGiveAnEmptyMessage", {"a\n\nb\n"}, {"a", "", "b"}},
        ReceiveCase{"CrLfLeavesCarriageReturn", {"crlf\r\n"}, {"crlf\r"}},
        ReceiveCase{"MultiByteCharacterSplitBetweenReads", {"\xE4\xBD", "\xA0\xE5\xA5\xBD\n"}, {"\xE4\xBD\xA0\xE5\xA5\xBD"}},
        ReceiveCase{"InvalidUtf8BecomesReplacement", {"bad\xFF\xC3(\n"}, {"bad" + kFffd + kFffd + "("}}),
    [](const auto& info) { return std::string(info.param.name); });

// Connect() isn't used here because it waits for the connect report before the peer could send.
// This way the greeting may already be waiting when the main thread first looks, and the order
// must still hold.
TEST_F(SocketClientTest, ConnectedIsReportedBeforeTheFirstMessage) {
    TcpPeer peer;
    client->SetHostPort(peer.Host(), peer.Port());
    client->SendConnect();
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(peer.Send("hello\n"));
    ASSERT_TRUE(WaitFor("message"));
    EXPECT_EQ(calls, (std::vector<Call>{{"connect", 0, "connected"}, {"message", 0, "hello"}}));
}

// A missing text and an empty one are separate cases, though both reach the peer as a single empty
// line.
struct SendCase {
    const char* name;
    std::optional<std::string> text;
    std::vector<std::string> atPeer;
};

class SocketClientSend : public SocketClientTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(SocketClientSend, WritesTheTextAndOneLineFeed) {
    const auto& c = GetParam();
    TcpPeer peer;
    Connect(peer);
    // The view points into the test parameter, which outlives the call.
    std::optional<std::string_view> text;
    if (c.text) text = *c.text;
    EXPECT_EQ(client->SendMessage(text), SocketError::NORMAL_SEND);
    EXPECT_EQ(peer.ReadLines(c.atPeer.size()), c.atPeer);
    EXPECT_EQ(Count("send"), 0u) << "a successful send reports nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SocketClientSend,
    ::testing::Values(SendCase{"PlainText", "hello", {"hello"}},
                      SendCase{"LineFeedInsideArrivesAsTwoMessages", "a\nb", {"a", "b"}},
                      SendCase{"NoTextSendsAnEmptyMessage", std::nullopt, {""}},
                      SendCase{"EmptyText", "", {""}},
                      SendCase{"Utf8Unchanged", "\xE4\xBD\xA0\xE5\xA5\xBD \xF0\x9F\x98\x80", {"\xE4\xBD\xA0\xE5\xA5\xBD \xF0\x9F\x98\x80"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SocketClientTest, MegabyteWithoutLineFeedWaitsForIt) {
    TcpPeer peer;
    Connect(peer);
    // 1 MiB, well under the 16 MiB bound on carried text, so the client has to keep it until the
    // line feed comes with the next write.
    const std::string big(1 << 20, 'm');
    ASSERT_TRUE(peer.Send(big));
    ASSERT_TRUE(peer.Send("\nafter\n"));
    ASSERT_TRUE(WaitFor("message", 2));
    EXPECT_EQ(Messages(), (std::vector<std::string>{big, "after"}));

    // Cut off before its line feed, the carried text is dropped with the connection.
    ASSERT_TRUE(peer.Send(big));
    peer.Close();
    ASSERT_TRUE(WaitFor("closed"));
    EXPECT_EQ(calls.back(), (Call{"closed", -1, "bytesRead < 1"}));
    EXPECT_EQ(Count("message"), 2u);
}

// One byte over the bound is the smallest excess. The "x" text must not be reported even in part,
// while the message completed before it still is.
TEST_F(SocketClientTest, TextPastTheBoundClosesTheConnection) {
    TcpPeer peer;
    Connect(peer);
    ASSERT_TRUE(peer.Send("before\n"));
    // The client closes once it is past the bound; the rest may not go out.
    peer.Send(std::string(SocketClient::MAX_CARRIED_TEXT + 1, 'x'), 20s);
    // 16 MiB through the decoder takes seconds under a sanitizer on a busy machine.
    ASSERT_TRUE(PumpUntil([&] { return Count("closed") >= 1; }, 20s));
    EXPECT_EQ(calls.back(), (Call{"closed", SocketError::ERROR_CLOSE_EXCEPTION,
                                  "received more than 16777216 bytes without a line feed"}));
    EXPECT_EQ(Messages(), std::vector<std::string>{"before"});
    EXPECT_TRUE(peer.WaitForClientClose());
    // The close was the client's own doing, and a later send is refused like one on a client that
    // isn't connected.
    EXPECT_EQ(client->SendMessage("x"), -1);
}

TEST_F(SocketClientTest, BinaryGarbageArrivesAsValidUtf8) {
    TcpPeer peer;
    Connect(peer);
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::string garbage(256 * 1024, '\0');
    for (auto& b : garbage) b = static_cast<char>(rng());
    ASSERT_TRUE(peer.Send(garbage));
    peer.Close();
    ASSERT_TRUE(WaitFor("closed"));
    EXPECT_EQ(calls.back(), (Call{"closed", -1, "bytesRead < 1"}));
    size_t lineFeeds = 0;
    for (char b : garbage) lineFeeds += b == '\n';
    // Each line feed must end one message, even right after a broken character: \xC3 followed by
    // \n gives a replacement and then the end of the message. Bytes behind the last line feed are
    // dropped at the close, so they add nothing to the count.
    EXPECT_EQ(Count("message"), lineFeeds);
    // Valid UTF-8 decodes to itself.
    for (const auto& m : Messages()) {
        // A new decoder per message keeps state from one message out of the next. Any byte still
        // invalid would be replaced here, and the result would differ from the input.
        Script::Network::LineDecoder check(m.size() + 1);
        Script::Network::MessageBatch out;
        std::string line = m + "\n";
        check.Feed(line.data(), line.size(), out);
        ASSERT_EQ(out.ToStrings(), std::vector<std::string>{m});
    }
}

// A send that gets only part of its message out would leave the peer a
// fragment glued to whatever came next: the connection is closed instead.
TEST_F(SocketClientTest, PartlyWrittenSendClosesTheConnection) {
    TcpPeer peer;  // never reads
    Connect(peer);
    // 64 MiB is meant to be more than the socket buffers of both ends take in, so with a peer that
    // doesn't read, the write stalls after a part and runs into the time-out.
    const std::string huge(64u << 20, 'h');
    EXPECT_EQ(client->SendMessage(huge), SocketError::ERROR_SEND_MSG_EXCEPTION);
    // Nothing is pumped between the send and this check: the failed send and the close are both
    // recorded by the time SendMessage() returns, after the connect from the start.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].callback, "send");
    EXPECT_EQ(calls[1].result, -1);
    EXPECT_NE(calls[1].msg.find("timed out after 1000 ms"), std::string::npos) << calls[1].msg;
    EXPECT_NE(calls[1].msg.find("connection closed"), std::string::npos) << calls[1].msg;
    EXPECT_EQ(calls[2], (Call{"closed", SocketError::ERROR_CLOSE_EXCEPTION, calls[1].msg}));
    EXPECT_EQ(client->SendMessage("x"), -1);
    // The last call is the refused send, so no second close report follows it.
    EXPECT_EQ(calls.back(), (Call{"send", -1, "not connect"}));
}

}  // namespace
}  // namespace network_test
