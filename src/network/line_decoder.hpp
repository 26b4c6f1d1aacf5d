#pragma once
// Turns the received byte stream into messages: decodes UTF-8 (invalid
// sequences become U+FFFD, one per maximal invalid subpart) and splits at every
// line feed. The decoder keeps its state between reads, so a character whose
// bytes arrive in two reads is decoded whole. What follows the last line feed
// is the carried text, kept until its line feed arrives.
#include <cstddef>
#include <string>

#include "network/message_batch.hpp"

namespace Script::Network {

class LineDecoder {
public:
    // `maxCarried`: the most UTF-8 bytes of carried text kept without a line feed.
    explicit LineDecoder(size_t maxCarried);

    // Decodes `size` bytes and appends each message they complete to `out`, in
    // order. Returns false once the carried text has grown past the bound; the
    // messages completed before that point are still in `out`.
    bool Feed(const char* data, size_t size, MessageBatch& out);

    // Forgets the carried text and any partial character.
    void Clear();

    const std::string& Carried() const { return carried_; }
    size_t MaxCarried() const { return maxCarried_; }

private:
    void Invalid();

    std::string carried_;
    size_t maxCarried_;
    // The character being decoded: bytes seen so far, how many continuation
    // bytes are still due, and the range the next one must fall in (narrower
    // after E0, ED, F0 and F4, which rules out overlongs, surrogates and
    // values past U+10FFFF).
    char partial_[4] = {};
    unsigned partialLen_ = 0;
    unsigned need_ = 0;
    unsigned char lower_ = 0x80;
    unsigned char upper_ = 0xBF;
};

}  // namespace Script::Network
