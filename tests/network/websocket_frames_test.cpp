// The websocket wire format without sockets: the frame reader fed the same
// bytes in every chunking, its refusals (each with the close code the peer is
// told), the writer's framing and masking, and the handshake's accept value.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "network/websocket/websocket_frames.hpp"
#include "network/websocket/websocket_handshake.hpp"

namespace {

using Script::Network::AppendWsFrame;
using Script::Network::WsFrameReader;
using Script::Network::WsOpcode;

// A server's frame: unmasked.
std::string Frame(unsigned first, const std::string& payload) {
    // The first byte holds the final-fragment bit 0x80, the reserved bits and the opcode. Callers
    // pass it whole, which lets them build faulty frames too.
    std::string out(1, static_cast<char>(first));
    const size_t n = payload.size();
    if (n < 126) {
        out += static_cast<char>(n);
    } else if (n <= 0xFFFF) {
        // A length byte of 126 announces a 16-bit length, high byte first: 300 becomes 126, 0x01,
        // 0x2C.
        out += static_cast<char>(126);
        out += static_cast<char>(n >> 8);
        out += static_cast<char>(n);
    } else {
        // A length byte of 127 announces a 64-bit length, high byte first: 70000 is 0x11170, so
        // five zero bytes are followed by 0x01, 0x11, 0x70.
        out += static_cast<char>(127);
        for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>(uint64_t{n} >> shift);
    }
    return out + payload;
}

// "text:..", "binary:<size>", "ping:..", "close:<code>:<reason>".
struct Seen : WsFrameReader::Sink {
    std::vector<std::string> events;
    void OnMessage(std::string_view data, bool binary) override {
        events.push_back(binary ? "binary:" + std::to_string(data.size()) : "text:" + std::string(data));
    }
    void OnPing(std::string_view payload) override { events.push_back("ping:" + std::string(payload)); }
    void OnCloseFrame(int code, std::string_view reason) override {
        events.push_back("close:" + std::to_string(code) + ":" + std::string(reason));
    }
};

// Feeds bytes in pieces of the given size and returns what the sink saw. A failure is appended as
// a last "fail:" event, so its place after the delivered messages can be checked as well.
std::vector<std::string> Read(const std::string& bytes, size_t chunk, size_t limit, WsFrameReader::Failure* failure = nullptr,
                              int* code = nullptr) {
    WsFrameReader reader(limit);
    Seen seen;
    // Feeding ends once the reader has stopped. With small chunks the later frames are thus not
    // fed at all; with one large chunk the reader itself has to ignore what follows the stop.
    for (size_t at = 0; at < bytes.size() && !reader.Stopped(); at += chunk)
        reader.Feed(bytes.data() + at, std::min(chunk, bytes.size() - at), seen);
    if (failure) *failure = reader.GetFailure();
    if (code) *code = reader.FailureCode();
    if (reader.GetFailure() != WsFrameReader::Failure::None) seen.events.push_back("fail:" + reader.FailureText());
    return seen.events;
}

TEST(WsFrameReader, SameMessagesWhateverTheChunking) {
    const std::string big300(300, 'm'), big70k(70000, 'k');
    // 0x01, 0x00 and 0x80 start, continue and finish one text message: "fra", "gm" and "ents"
    // become "fragments". The ping between them is reported at once, before the message it
    // interrupts, and the pong 0x8A gives no event. The close payload starts with 0x0FA1, which is
    // 4001; the literal is split there because "b" would otherwise be read as part of the hex
    // escape.
    const std::string stream = Frame(0x81, "hello") + Frame(0x01, "fra") + Frame(0x89, "are you there") +
                               Frame(0x00, "gm") + Frame(0x8A, "") + Frame(0x80, "ents") + Frame(0x82, big300) +
                               Frame(0x82, big70k) + Frame(0x81, "") +
                               // U+4F60 split across two fragments
                               Frame(0x01, "\xe4\xbd") + Frame(0x80, "\xa0!") + Frame(0x88, "\x0f\xa1" "bye") +
                               Frame(0x81, "after the close");
    const std::vector<std::string> want = {"text:hello",  "ping:are you there", "text:fragments", "binary:300",
                                           "binary:70000", "text:",             "text:\xe4\xbd\xa0!",
                                           "close:4001:bye"};
    // One-byte chunks cut every header, length and character apart; the last size hands over the
    // whole stream in a single call.
    for (size_t chunk : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{64}, size_t{4096}, stream.size()}) {
        SCOPED_TRACE(chunk);
        EXPECT_EQ(Read(stream, chunk, 1 << 20), want);
    }
}

TEST(WsFrameReader, RefusesFaultyFramesWithTheirCloseCode) {
    using F = WsFrameReader::Failure;
    // The close codes in the table are two bytes, high byte first: 0x03ED is 1005, which may not
    // appear in a frame, and 0x03E8 is 1000. \xC0\x80 spells U+0000 in two bytes, \xED\xA0\x80 is
    // U+D800 and \xF4\x90\x80\x80 is U+110000. Against the limit of 1024, 1025 bytes fail alone,
    // and 600 + 600 fail only as a sum over both fragments. The masked frame is given its length,
    // 2 header bytes, 4 mask bytes and 1 of payload.
    struct Case {
        const char* what;
        std::string bytes;
        F failure;
        int code;
    } cases[] = {
        {"masked", std::string("\x81\x81" "abcd" "x", 7), F::Protocol, 1002},
        {"reserved bit", Frame(0xC1, "x"), F::Protocol, 1002},
        {"unknown opcode", Frame(0x83, "x"), F::Protocol, 1002},
        {"fragmented ping", Frame(0x09, "x"), F::Protocol, 1002},
        {"long ping", Frame(0x89, std::string(126, 'p')), F::Protocol, 1002},
        {"continuation first", Frame(0x80, "x"), F::Protocol, 1002},
        {"text inside a message", Frame(0x01, "a") + Frame(0x81, "b"), F::Protocol, 1002},
        {"one-byte close", Frame(0x88, "\x03"), F::Protocol, 1002},
        {"close code 1005", Frame(0x88, "\x03\xed"), F::Protocol, 1002},
        {"overlong UTF-8", Frame(0x81, "\xc0\x80"), F::BadUtf8, 1007},
        {"surrogate", Frame(0x81, "\xed\xa0\x80"), F::BadUtf8, 1007},
        {"past U+10FFFF", Frame(0x81, "\xf4\x90\x80\x80"), F::BadUtf8, 1007},
        {"cut character", Frame(0x01, "ok") + Frame(0x80, "\xe4\xbd"), F::BadUtf8, 1007},
        {"bad close reason", Frame(0x88, "\x03\xe8\xff"), F::BadUtf8, 1007},
        {"one frame too big", Frame(0x82, std::string(1025, 'b')), F::TooBig, 1009},
        {"fragments too big", Frame(0x02, std::string(600, 'b')) + Frame(0x80, std::string(600, 'b')), F::TooBig, 1009},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (size_t chunk : {size_t{1}, c.bytes.size()}) {
            F failure;
            int code;
            // A good message first: it is delivered, the fault ends the reading.
            auto events = Read(Frame(0x81, "first") + c.bytes + Frame(0x81, "never"), chunk, 1024, &failure, &code);
            EXPECT_EQ(failure, c.failure);
            EXPECT_EQ(code, c.code);
            // Exactly two events: neither a part of the faulty message nor the good one behind it
            // is delivered.
            ASSERT_EQ(events.size(), 2u);
            EXPECT_EQ(events[0], "text:first");
            EXPECT_EQ(events[1].rfind("fail:", 0), 0u);
        }
    }
    // The limit is read from the header: a message too big is refused before
    // any of its payload has arrived.
    F failure;
    // Four bytes are the complete header of this frame: 0x82, 126, then 0x13 0x88 for 5000.
    Read(Frame(0x82, std::string(5000, 'b')).substr(0, 4), 4, 1024, &failure);
    EXPECT_EQ(failure, F::TooBig);
}

TEST(WsFrameWriter, FramesAndMasksEveryLengthForm) {
    const uint32_t key = 0x9a3c51e7;
    // The sizes lie on both sides of each switch in length form: 125 is the last to fit in the
    // second byte, 65535 the last to fit in 16 bits.
    for (size_t n : {size_t{0}, size_t{5}, size_t{125}, size_t{126}, size_t{65535}, size_t{65536}}) {
        SCOPED_TRACE(n);
        std::string payload(n, '\0');
        // Neighbouring bytes differ, so a mask applied at the wrong offset shows up in the
        // comparison.
        for (size_t i = 0; i < n; ++i) payload[i] = static_cast<char>(i * 7 + 3);
        // The writer has to append behind what the buffer already holds, which is why the frame is
        // read from offset 6.
        std::string out = "prefix";
        AppendWsFrame(out, WsOpcode::Binary, payload, key);
        ASSERT_EQ(out.substr(0, 6), "prefix");
        const auto* f = reinterpret_cast<const unsigned char*>(out.data() + 6);
        EXPECT_EQ(f[0], 0x82);
        ASSERT_TRUE(f[1] & 0x80) << "a client's frames are masked";
        // The low seven bits are the length or the marker for a longer form, and at becomes the
        // offset of the mask. For 126 bytes they hold 126, the next two bytes are 0x00 0x7E, and
        // the mask starts at 4.
        size_t len = f[1] & 0x7F, at = 2;
        if (len == 126) len = (size_t{f[2]} << 8) | f[3], at = 4;
        if (len == 127) {
            len = 0;
            for (int i = 2; i < 10; ++i) len = (len << 8) | f[i];
            at = 10;
        }
        EXPECT_EQ(len, n);
        EXPECT_EQ(at, n < 126 ? 2u : n <= 0xFFFF ? 4u : 10u) << "the shortest length form";
        // Prefix, header, 4 mask bytes and payload, with nothing behind them: for 126 bytes that
        // is 6 + 4 + 4 + 126 = 140.
        ASSERT_EQ(out.size(), 6 + at + 4 + n);
        const unsigned char* mask = f + at;
        std::string unmasked(n, '\0');
        // Unmasks with the four bytes found in the frame, as a server would, so the order in which
        // the key is written doesn't matter here.
        for (size_t i = 0; i < n; ++i) unmasked[i] = static_cast<char>(f[at + 4 + i] ^ mask[i % 4]);
        EXPECT_EQ(unmasked, payload);
    }
}

TEST(WsHandshake, AcceptValueAndTokens) {
    // The example exchange from the protocol's definition.
    EXPECT_EQ(Script::Network::WsAcceptFor("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
    // 16 bytes in Base64 take 24 characters, padding included.
    EXPECT_EQ(Script::Network::WsMakeKey().size(), 24u);
    EXPECT_NE(Script::Network::WsMakeKey(), Script::Network::WsMakeKey());
    // Tokens are compared whole and without regard to case, so "upgraded" doesn't count as
    // "upgrade".
    EXPECT_TRUE(Script::Network::WsHeaderHasToken("keep-alive, Upgrade", "upgrade"));
    EXPECT_FALSE(Script::Network::WsHeaderHasToken("keep-alive, upgraded", "upgrade"));
}

}  // namespace
