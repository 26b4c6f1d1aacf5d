/*
 * Builds the handshake key, the expected answer and the frame masks on OpenSSL, throwing if it
 * fails; a caller keeps the key it sent, because the server's answer is checked against a hash of
 * that same base64 text.
 */
#include "network/websocket/websocket_handshake.hpp"

#include <cstring>
#include <stdexcept>
#include <strings.h>

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace Script::Network {

namespace {

void RandomBytes(unsigned char* out, size_t size) {
    if (RAND_bytes(out, static_cast<int>(size)) != 1) throw std::runtime_error("The random generator failed");
}

std::string Base64(const unsigned char* data, size_t size) {
    // Four characters per started group of three bytes: 16 bytes give 4 * (18 / 3) = 24. The
    // encoder also writes a closing NUL, which lands on the string's own terminator.
    std::string out(4 * ((size + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(size));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::string WsMakeKey() {
    unsigned char bytes[16];
    RandomBytes(bytes, sizeof(bytes));
    return Base64(bytes, sizeof(bytes));
}

std::string WsAcceptFor(std::string_view key) {
    static constexpr char kGuid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    std::string input(key);
    input += kGuid;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    if (EVP_Digest(input.data(), input.size(), digest, &size, EVP_sha1(), nullptr) != 1)
        throw std::runtime_error("SHA-1 is not available");
    return Base64(digest, size);
}

bool WsHeaderHasToken(std::string_view value, std::string_view token) {
    while (!value.empty()) {
        const size_t comma = value.find(',');
        const std::string_view item = Trim(value.substr(0, comma));
        // Sizes are compared first because the views have no terminator and a mere prefix must not
        // match.
        if (item.size() == token.size() && ::strncasecmp(item.data(), token.data(), token.size()) == 0) return true;
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
    return false;
}

uint32_t WsMaskSource::Next() {
    // The pool starts out used up, so the first call fills it; 256 bytes then last for 64 keys.
    if (used_ + 4 > sizeof(pool_)) {
        RandomBytes(pool_, sizeof(pool_));
        used_ = 0;
    }
    uint32_t key;
    std::memcpy(&key, pool_ + used_, 4);
    used_ += 4;
    return key;
}

}  // namespace Script::Network
