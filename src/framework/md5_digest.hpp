#pragma once
// A streaming MD5 digest (OpenSSL EVP), fed chunk by chunk and read once as
// 32 lower-case hexadecimal characters.
#include <cstddef>
#include <string>

struct evp_md_ctx_st;

namespace framework {

class Md5Digest {
public:
    // Throws engine::CryptographicException when MD5 is not available.
    Md5Digest();
    ~Md5Digest();
    Md5Digest(const Md5Digest&) = delete;
    Md5Digest& operator=(const Md5Digest&) = delete;

    void Update(const void* data, size_t size);
    // Starts again from zero bytes.
    void Reset();
    // The digest of everything fed since the start or the last Reset; the
    // digest then starts again from zero bytes.
    std::string HexDigest();

private:
    evp_md_ctx_st* ctx_;
};

// True when `a` and `b` are the same hexadecimal text ignoring case.
bool SameHex(const std::string& a, const std::string& b);

}  // namespace framework
