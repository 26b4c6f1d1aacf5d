#include "network/line_decoder.hpp"

#include <cstdint>
#include <cstring>

namespace Script::Network {

namespace {
constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// How many bytes from p on are ASCII (below 0x80), at most n; eight at a time.
size_t AsciiRun(const unsigned char* p, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080ull) break;
    }
    while (i < n && p[i] < 0x80) ++i;
    return i;
}
}  // namespace

LineDecoder::LineDecoder(size_t maxCarried) : maxCarried_(maxCarried) {}

void LineDecoder::Clear() {
    carried_.clear();
    partialLen_ = 0;
    need_ = 0;
    lower_ = 0x80;
    upper_ = 0xBF;
}

void LineDecoder::Invalid() {
    carried_.append(kReplacement, 3);
    partialLen_ = 0;
    need_ = 0;
    lower_ = 0x80;
    upper_ = 0xBF;
}

bool LineDecoder::Feed(const char* data, size_t size, MessageBatch& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const auto* end = p + size;
    // The next line feed at or after p (end when none): found once and kept,
    // so text full of multi-byte characters is not scanned again and again.
    const unsigned char* lf = nullptr;
    while (p < end) {
        if (need_ == 0) {
            // Fast path: a run of ASCII other than the line feed.
            if (!lf || lf < p) {
                lf = static_cast<const unsigned char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
                if (!lf) lf = end;
            }
            const auto* run = p;
            p += AsciiRun(p, static_cast<size_t>(lf - p));
            if (p != run) {
                if (p < end && *p == '\n' && carried_.empty()) {
                    // A whole message inside this read: no copy through the carried
                    // text, but held to the same bound, so whether a long line is
                    // refused does not depend on how the stream was cut into reads.
                    if (static_cast<size_t>(p - run) > maxCarried_) return false;
                    out.Append(reinterpret_cast<const char*>(run), static_cast<size_t>(p - run));
                    ++p;
                    continue;
                }
                carried_.append(reinterpret_cast<const char*>(run), p - run);
                if (carried_.size() > maxCarried_) return false;
                continue;
            }
            unsigned char b = *p++;
            if (b == '\n') {
                out.Append(carried_);
                carried_.clear();  // keeps its capacity for the next message
            } else if (b >= 0xC2 && b <= 0xDF) {
                need_ = 1;
            } else if (b >= 0xE0 && b <= 0xEF) {
                need_ = 2;
                if (b == 0xE0) lower_ = 0xA0;
                if (b == 0xED) upper_ = 0x9F;
            } else if (b >= 0xF0 && b <= 0xF4) {
                need_ = 3;
                if (b == 0xF0) lower_ = 0x90;
                if (b == 0xF4) upper_ = 0x8F;
            } else {
                Invalid();  // a stray continuation byte, C0, C1 or F5..FF
            }
            if (need_ != 0) {
                partial_[0] = static_cast<char>(b);
                partialLen_ = 1;
            }
        } else {
            unsigned char b = *p;
            if (b < lower_ || b > upper_) {
                // The character ends early: one U+FFFD for what was seen, and
                // the byte is read again as the start of something new (it may
                // be the line feed that ends the message).
                Invalid();
                continue;
            }
            ++p;
            partial_[partialLen_++] = static_cast<char>(b);
            lower_ = 0x80;
            upper_ = 0xBF;
            if (--need_ == 0) {
                carried_.append(partial_, partialLen_);
                partialLen_ = 0;
            }
        }
        if (carried_.size() > maxCarried_) return false;
    }
    return true;
}

}  // namespace Script::Network
