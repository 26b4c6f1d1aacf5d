/*
 * Wraps one OpenSSL digest context that is prepared on construction, fed by Update and drained by
 * HexDigest, which prepares it again so the object can be reused. OpenSSL failures surface as
 * CryptographicException.
 */
#include "framework/md5_digest.hpp"

#include <openssl/evp.h>

#include <cctype>

#include "engine/exceptions.hpp"

namespace framework {

Md5Digest::Md5Digest() : ctx_(EVP_MD_CTX_new()) {
    if (!ctx_) throw engine::CryptographicException("MD5 is not available");
    Reset();
}

Md5Digest::~Md5Digest() { EVP_MD_CTX_free(ctx_); }

void Md5Digest::Reset() {
    if (EVP_DigestInit_ex(ctx_, EVP_md5(), nullptr) != 1) throw engine::CryptographicException("MD5 is not available");
}

void Md5Digest::Update(const void* data, size_t size) {
    if (EVP_DigestUpdate(ctx_, data, size) != 1) throw engine::CryptographicException("MD5 update failed");
}

std::string Md5Digest::HexDigest() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx_, digest, &length) != 1) throw engine::CryptographicException("MD5 final failed");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text(length * 2, '0');
    for (unsigned int i = 0; i < length; ++i) {
        // The high half of each byte comes first: 0xA7 gives 'a' and then '7'.
        text[2 * i] = kHex[digest[i] >> 4];
        text[2 * i + 1] = kHex[digest[i] & 0xF];
    }
    // A finalised context takes no more data until it is initialised again.
    Reset();
    return text;
}

bool SameHex(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    // The casts matter because tolower is undefined for negative char values.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace framework
