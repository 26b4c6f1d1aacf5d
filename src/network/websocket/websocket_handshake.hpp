#pragma once
// The pieces of the opening handshake that are not HTTP: the client's key,
// the answer a server must give to it, and the masking keys for the frames
// sent afterwards. Random bytes come from OpenSSL's generator.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Script::Network {

// A fresh Sec-WebSocket-Key: 16 random bytes in base64.
std::string WsMakeKey();
// The Sec-WebSocket-Accept a server must answer `key` with.
std::string WsAcceptFor(std::string_view key);
// True when the comma-separated header value lists `token` (any case).
bool WsHeaderHasToken(std::string_view value, std::string_view token);

// Masking keys, drawn from the generator in blocks so a stream of small
// messages does not ask it once per frame.
class WsMaskSource {
public:
    uint32_t Next();

private:
    unsigned char pool_[256];
    size_t used_ = sizeof(pool_);
};

}  // namespace Script::Network
