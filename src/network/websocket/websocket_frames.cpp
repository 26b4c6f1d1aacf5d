/*
 * Turns the byte stream from a websocket server into messages, pings and a close, and builds the
 * masked frames a client sends. Input may be cut anywhere: the header bytes, the payload still due
 * and the UTF-8 state are kept between calls to Feed. Each frame passes through header collection,
 * the checks in BeginFrame, then payload and EndFrame; a complete unfragmented message already in
 * the input skips the copying. A failed check records its reason and is reported through the
 * reader's state, not by an exception.
 */
#include "network/websocket/websocket_frames.hpp"

#include <algorithm>
#include <cstring>

namespace Script::Network {

// Checks UTF-8 across calls: need_ is how many continuation bytes are still due, and lo_ and hi_
// bound the next one. E2 82 AC sets need_ to 2, then 1, then 0, even when split between two calls.
// A failure is permanent for this text, and a sequence left unfinished at the end of the input is
// not an error here, so callers also ask Complete().
bool Utf8Validator::Feed(const char* data, size_t size) {
    if (failed_) return false;
    const auto* s = reinterpret_cast<const unsigned char*>(data);
    const auto* e = s + size;
    while (s < e) {
        if (need_ == 0) {
            // Game traffic is mostly ASCII: eight bytes at a time while it lasts.
            while (e - s >= 8) {
                uint64_t word;
                std::memcpy(&word, s, 8);
                // A set top bit in any of the eight bytes means non-ASCII; the bytes are then
                // taken singly, and the fast path is tried again after each complete character.
                if (word & 0x8080808080808080ULL) break;
                s += 8;
            }
            if (s == e) break;
            const unsigned char c = *s++;
            if (c < 0x80) continue;
            // Bounds of the second byte rule out overlong forms, surrogates
            // and code points past U+10FFFF.
            if (c >= 0xC2 && c < 0xE0) {
                need_ = 1, lo_ = 0x80, hi_ = 0xBF;
            } else if (c >= 0xE0 && c < 0xF0) {
                need_ = 2, lo_ = c == 0xE0 ? 0xA0 : 0x80, hi_ = c == 0xED ? 0x9F : 0xBF;
            } else if (c >= 0xF0 && c < 0xF5) {
                need_ = 3, lo_ = c == 0xF0 ? 0x90 : 0x80, hi_ = c == 0xF4 ? 0x8F : 0xBF;
            } else {
                return !(failed_ = true);
            }
        } else {
            const unsigned char c = *s++;
            if (c < lo_ || c > hi_) return !(failed_ = true);
            // Only the second byte has special bounds, such as A0-BF after E0; later ones take the
            // full 80-BF.
            lo_ = 0x80, hi_ = 0xBF;
            --need_;
        }
    }
    return true;
}

namespace {

// Control opcodes are those with the top bit of the four-bit opcode set.
bool IsControl(WsOpcode op) { return static_cast<unsigned>(op) >= 8; }

}  // namespace

int WsFrameReader::FailureCode() const {
    switch (failure_) {
        case Failure::BadUtf8: return 1007;
        case Failure::TooBig: return 1009;
        default: return 1002;
    }
}

// Returns false so that a check can record its failure and leave in one statement.
bool WsFrameReader::Fail(Failure failure, std::string text) {
    failure_ = failure;
    failureText_ = std::move(text);
    return false;
}

// Needs the first two header bytes. A length field of 126 adds two bytes, 127 adds eight, and the
// mask bit adds four, so an unmasked frame of 300 bytes has a 4-byte header.
bool WsFrameReader::ParseHeaderLength(size_t& headerSize) const {
    const unsigned len7 = header_[1] & 0x7F;
    headerSize = 2 + (len7 == 126 ? 2 : len7 == 127 ? 8 : 0) + ((header_[1] & 0x80) ? 4 : 0);
    return headerHave_ >= headerSize;
}

// Checks a complete header and sets up the frame's state. Resetting headerHave_ only makes room
// for the next header; the bytes in header_ are still read below.
bool WsFrameReader::BeginFrame() {
    fin_ = (header_[0] & 0x80) != 0;
    const unsigned op = header_[0] & 0x0F;
    opcode_ = static_cast<WsOpcode>(op);
    headerHave_ = 0;
    if (header_[0] & 0x70) return Fail(Failure::Protocol, "Protocol error: reserved bits set in a frame");
    if (header_[1] & 0x80) return Fail(Failure::Protocol, "Protocol error: a masked frame from the server");
    uint64_t len = header_[1] & 0x7F;
    if (len == 126) {
        // Lengths are big-endian: 01 2C is 300.
        len = (uint64_t{header_[2]} << 8) | header_[3];
    } else if (len == 127) {
        len = 0;
        for (int i = 2; i < 10; ++i) len = (len << 8) | header_[i];
        if (len >> 63) return Fail(Failure::Protocol, "Protocol error: a frame length with its top bit set");
    }
    switch (opcode_) {
        case WsOpcode::Continuation:
            if (!inMessage_) return Fail(Failure::Protocol, "Protocol error: a continuation frame outside a message");
            break;
        case WsOpcode::Text:
        case WsOpcode::Binary:
            if (inMessage_) return Fail(Failure::Protocol, "Protocol error: a new message inside a fragmented one");
            // Stays set until the final fragment. Control frames may come between fragments, so
            // they gather in control_ and leave message_ and messageBinary_ alone.
            inMessage_ = true;
            messageBinary_ = opcode_ == WsOpcode::Binary;
            message_.clear();
            utf8_.Reset();
            break;
        case WsOpcode::Close:
        case WsOpcode::Ping:
        case WsOpcode::Pong:
            if (!fin_) return Fail(Failure::Protocol, "Protocol error: a fragmented control frame");
            if (len > 125) return Fail(Failure::Protocol, "Protocol error: a control frame longer than 125 bytes");
            control_.clear();
            break;
        default: return Fail(Failure::Protocol, "Protocol error: unknown opcode " + std::to_string(op));
    }
    // Refused from the header: nothing past the limit is ever buffered.
    if (!IsControl(opcode_) && len > maxMessage_ - std::min(maxMessage_, message_.size()))
        return Fail(Failure::TooBig, "Message larger than the limit of " + std::to_string(maxMessage_) + " bytes");
    remaining_ = len;
    inFrame_ = true;
    return true;
}

bool WsFrameReader::TakePayload(const char* data, size_t size) {
    if (IsControl(opcode_)) {
        control_.append(data, size);
        return true;
    }
    message_.append(data, size);
    // Invalid text fails as soon as it shows, not at the message's end.
    if (!messageBinary_ && !utf8_.Feed(data, size))
        return Fail(Failure::BadUtf8, "Invalid UTF-8 in a text message");
    return true;
}

void WsFrameReader::EndFrame(Sink& sink) {
    inFrame_ = false;
    switch (opcode_) {
        case WsOpcode::Ping: sink.OnPing(control_); return;
        case WsOpcode::Pong: return;
        case WsOpcode::Close: {
            if (control_.size() == 1) {
                Fail(Failure::Protocol, "Protocol error: a close frame of one byte");
                return;
            }
            // 1005 stands for a close frame that carried no code; it is refused when it appears as
            // a code in the frame itself.
            int code = 1005;
            std::string_view reason;
            if (control_.size() >= 2) {
                code = (static_cast<unsigned char>(control_[0]) << 8) | static_cast<unsigned char>(control_[1]);
                reason = std::string_view(control_).substr(2);
                if (!IsValidWsCloseCode(code)) {
                    Fail(Failure::Protocol, "Protocol error: close code " + std::to_string(code));
                    return;
                }
                Utf8Validator check;
                if (!check.Feed(reason.data(), reason.size()) || !check.Complete()) {
                    Fail(Failure::BadUtf8, "Invalid UTF-8 in the close reason");
                    return;
                }
            }
            closed_ = true;
            sink.OnCloseFrame(code, reason);
            return;
        }
        default: break;
    }
    // More fragments follow: the text and its UTF-8 state are kept, since a character may be split
    // between two frames.
    if (!fin_) return;
    if (!messageBinary_ && !utf8_.Complete()) {
        Fail(Failure::BadUtf8, "Invalid UTF-8 in a text message");
        return;
    }
    inMessage_ = false;
    sink.OnMessage(message_, messageBinary_);
    // A rare large message does not pin its memory for the connection's life.
    if (message_.capacity() > (1u << 20)) std::string().swap(message_);
}

// Consumes the input until it runs out or the reader stops; bytes after a close frame or a failure
// are left unread. Views given to the sink point into the input or the reader's own buffers, so
// the sink must copy what it keeps.
void WsFrameReader::Feed(const char* data, size_t size, Sink& sink) {
    const char* p = data;
    const char* const end = data + size;
    while (!Stopped()) {
        if (!inFrame_) {
            // The header: two bytes say how long it is (up to 14).
            size_t need = 2;
            // The size starts at two and grows once those bytes are known: for a length of 300,
            // two bytes are taken, the need becomes 4, and two more follow. Header bytes saved by
            // an earlier call count towards it.
            while (headerHave_ < need || !ParseHeaderLength(need)) {
                if (p == end) return;
                const size_t take = std::min<size_t>(need - headerHave_, end - p);
                std::memcpy(header_ + headerHave_, p, take);
                headerHave_ += take;
                p += take;
            }
            if (!BeginFrame()) return;
            // A whole unfragmented message in hand: handed over in place.
            const bool whole = fin_ && (opcode_ == WsOpcode::Text || opcode_ == WsOpcode::Binary);
            // An empty message passes here too, even with the input used up, as 0 bytes are due.
            if (whole && remaining_ <= static_cast<uint64_t>(end - p)) {
                const size_t n = static_cast<size_t>(remaining_);
                if (!messageBinary_) {
                    Utf8Validator check;
                    if (!check.Feed(p, n) || !check.Complete()) {
                        Fail(Failure::BadUtf8, "Invalid UTF-8 in a text message");
                        return;
                    }
                }
                inFrame_ = inMessage_ = false;
                sink.OnMessage(std::string_view(p, n), messageBinary_);
                p += n;
                continue;
            }
        }
        const size_t take = static_cast<size_t>(std::min<uint64_t>(remaining_, static_cast<uint64_t>(end - p)));
        if (take && !TakePayload(p, take)) return;
        p += take;
        remaining_ -= take;
        // Also true at once for an empty frame, such as a ping without payload, which must not
        // wait for more input.
        if (remaining_ == 0) {
            EndFrame(sink);
        } else {
            return;  // the rest of the frame comes with a later read
        }
    }
}

// Appends one final, masked frame after whatever is in the buffer, so several frames can share a
// write. The payload must not point into that buffer, because the resize may move it.
void AppendWsFrame(std::string& out, WsOpcode opcode, std::string_view payload, uint32_t maskKey) {
    const size_t n = payload.size();
    unsigned char header[14];
    size_t h = 0;
    header[h++] = static_cast<unsigned char>(0x80 | static_cast<unsigned>(opcode));
    if (n < 126) {
        header[h++] = static_cast<unsigned char>(0x80 | n);
    } else if (n <= 0xFFFF) {
        // A payload of 300 bytes gives FE 01 2C here: mask bit with 126, then the length in two
        // bytes.
        header[h++] = 0x80 | 126;
        header[h++] = static_cast<unsigned char>(n >> 8);
        header[h++] = static_cast<unsigned char>(n);
    } else {
        header[h++] = 0x80 | 127;
        for (int shift = 56; shift >= 0; shift -= 8) header[h++] = static_cast<unsigned char>(uint64_t{n} >> shift);
    }
    unsigned char key[4];
    // The same four bytes go into the header and mask the payload, so the machine's byte order
    // does not matter.
    std::memcpy(key, &maskKey, 4);
    std::memcpy(header + h, key, 4);
    h += 4;
    const size_t at = out.size();
    out.resize(at + h + n);
    char* dst = out.data() + at;
    std::memcpy(dst, header, h);
    dst += h;
    // Eight bytes at a time with the key repeated twice, then the tail.
    uint64_t key8;
    std::memcpy(&key8, key, 4);
    std::memcpy(reinterpret_cast<char*>(&key8) + 4, key, 4);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, payload.data() + i, 8);
        word ^= key8;
        std::memcpy(dst + i, &word, 8);
    }
    // The tail starts at a multiple of 8, so i % 4 carries on with the right key byte: for 13
    // bytes, 8 to 12 use key bytes 0, 1, 2, 3, 0.
    for (; i < n; ++i) dst[i] = static_cast<char>(payload[i] ^ key[i % 4]);
}

std::string WsClosePayload(int code, std::string_view reason) {
    std::string out;
    // No code means an empty payload, and the reason is dropped, as it cannot travel without a
    // code.
    if (code == 1005) return out;
    out.reserve(2 + reason.size());
    out.push_back(static_cast<char>((code >> 8) & 0xFF));
    out.push_back(static_cast<char>(code & 0xFF));
    out.append(reason);
    return out;
}

// Leaves out 1004 to 1006 and 1015 to 2999; 1005 and 1006 are for local reporting and must not
// appear in a frame.
bool IsValidWsCloseCode(int code) {
    return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) || (code >= 3000 && code <= 4999);
}

}  // namespace Script::Network
