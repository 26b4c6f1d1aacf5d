// The socket's line decoder: the input decoded whole and decoded in chunks
// (sizes taken from the input's own bytes) must give the same messages, the
// same carried text; a feed stopped by the carried-text bound must agree with
// the other on every message it completed.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "network/line_decoder.hpp"

namespace {

struct Decoded {
    std::vector<std::string> messages;
    std::string carried;
    bool within_bound = true;
};

Decoded Decode(const char* data, size_t size, size_t maxCarried, size_t seed) {
    Script::Network::LineDecoder decoder(maxCarried);
    Decoded d;
    size_t at = 0;
    while (at < size) {
        // seed 0: all at once; otherwise chunks of 1..16 bytes chosen by the data.
        size_t n = seed == 0 ? size : 1 + (static_cast<unsigned char>(data[(at + seed) % size]) % 16);
        n = std::min(n, size - at);
        Script::Network::MessageBatch batch;
        bool ok = decoder.Feed(data + at, n, batch);
        for (size_t i = 0; i < batch.size(); ++i) d.messages.emplace_back(batch[i]);
        at += n;
        if (!ok) {
            d.within_bound = false;
            break;
        }
    }
    d.carried = decoder.Carried();
    return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const char* text = reinterpret_cast<const char*>(data);
    // The bound on carried text comes from the first byte, so small bounds are reached.
    size_t maxCarried = 1 + data[0] * 64u;
    Decoded whole = Decode(text, size, maxCarried, 0);
    Decoded pieces = Decode(text, size, maxCarried, 1 + data[size / 2]);
    if (!whole.within_bound || !pieces.within_bound) {
        // A line that arrives in one read never becomes carried text, so the
        // bound can stop a chunked feed where the whole one went on (and not
        // the other way round). What both completed must agree.
        if (!whole.within_bound && pieces.within_bound) std::abort();
        const auto& shorter = pieces.messages.size() < whole.messages.size() ? pieces.messages : whole.messages;
        const auto& longer = &shorter == &pieces.messages ? whole.messages : pieces.messages;
        for (size_t i = 0; i < shorter.size(); ++i)
            if (shorter[i] != longer[i]) std::abort();
        return 0;
    }
    if (whole.messages != pieces.messages || whole.carried != pieces.carried) std::abort();
    return 0;
}
