// The websocket frame reader: the input fed whole and fed in chunks (sizes
// taken from the input's own bytes) must give the same messages, pings and
// close, and stop with the same fault; no message may pass the size limit,
// and every text message delivered must be valid UTF-8.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "network/websocket/websocket_frames.hpp"

namespace {

using Script::Network::WsFrameReader;

struct Seen final : WsFrameReader::Sink {
    size_t limit = 0;
    std::vector<std::string> events;
    void OnMessage(std::string_view data, bool binary) override {
        if (data.size() > limit) std::abort();
        if (!binary) {
            Script::Network::Utf8Validator check;
            if (!check.Feed(data.data(), data.size()) || !check.Complete()) std::abort();
        }
        events.push_back((binary ? "b:" : "t:") + std::string(data));
    }
    void OnPing(std::string_view payload) override {
        if (payload.size() > 125) std::abort();
        events.push_back("p:" + std::string(payload));
    }
    void OnCloseFrame(int code, std::string_view reason) override {
        if (!Script::Network::IsValidWsCloseCode(code) && code != 1005) std::abort();
        events.push_back("c:" + std::to_string(code) + ":" + std::string(reason));
    }
};

struct Result {
    std::vector<std::string> events;
    WsFrameReader::Failure failure;
};

Result Read(const char* data, size_t size, size_t limit, size_t seed) {
    WsFrameReader reader(limit);
    Seen seen;
    seen.limit = limit;
    size_t at = 0;
    while (at < size && !reader.Stopped()) {
        // seed 0: all at once; otherwise chunks of 1..32 bytes chosen by the data.
        size_t n = seed == 0 ? size : 1 + (static_cast<unsigned char>(data[(at + seed) % size]) % 32);
        n = std::min(n, size - at);
        reader.Feed(data + at, n, seen);
        at += n;
    }
    return {std::move(seen.events), reader.GetFailure()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The size limit comes from the first byte, so small limits are reached.
    const size_t limit = 1 + data[0] * 16u;
    const char* bytes = reinterpret_cast<const char*>(data) + 1;
    Result whole = Read(bytes, size - 1, limit, 0);
    Result pieces = Read(bytes, size - 1, limit, 1 + data[size / 2]);
    if (whole.events != pieces.events || whole.failure != pieces.failure) std::abort();
    return 0;
}
