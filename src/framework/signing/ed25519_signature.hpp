#pragma once
// Detached Ed25519 signatures of manifests and other published files
// (OpenSSL EVP). The signature does not cover the file's bytes directly but a
// short statement of their size and SHA-256, so checking a large file costs
// one SHA-256 pass over it, which a download can make while the bytes arrive
// (DigestingDownloadHandler), plus one Ed25519 check of a few dozen bytes.
//
// A signature file is text, four lines each ending in a line feed:
//
//   ferlow-signature 1
//   size <the file's byte count, decimal>
//   sha256 <its SHA-256, 64 lower-case hexadecimal digits>
//   ed25519 <base64 of the 64-byte signature of the three lines above>
//
// White space after the last line is ignored. Keys travel as text: the
// private key as a PKCS#8 PEM file, the public key as base64 of its raw 32
// bytes. Private key material never appears in an error text.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace framework {

struct SigningKeyPair {
    std::string privateKeyPem;  // secret: write it with owner-only access
    std::string publicKey;      // base64 of the 32 raw bytes
};

// What a signature states about the signed bytes.
struct SignedDigest {
    std::array<uint8_t, 32> sha256{};
    uint64_t size = 0;
    bool operator==(const SignedDigest&) const = default;
};

// SHA-256 and byte count of bytes fed in pieces.
class Sha256Hasher {
public:
    // Throws engine::CryptographicException when SHA-256 is not available.
    Sha256Hasher();
    ~Sha256Hasher();
    Sha256Hasher(const Sha256Hasher&) = delete;
    Sha256Hasher& operator=(const Sha256Hasher&) = delete;

    void Update(const void* data, size_t size);
    // The digest of everything fed; feeding then starts again from zero bytes.
    SignedDigest Finish();

private:
    evp_md_ctx_st* ctx_;
    uint64_t size_ = 0;
};

SignedDigest DigestOf(std::string_view data);

// A fresh key pair. Throws engine::CryptographicException.
SigningKeyPair GenerateSigningKey();

// The signature file's text for `data` with the PEM private key. Throws
// engine::CryptographicException ("not an Ed25519 private key") for anything else.
std::string SignDetached(const std::string& privateKeyPem, std::string_view data);

// Throws engine::ArgumentException unless `publicKey` is the base64 text of a
// 32-byte key.
void CheckPublicKey(const std::string& publicKey);

// Whether the signature file text `signature` signs `data` for `publicKey`.
// A malformed signature is no signature: false. `data` is hashed only when
// the signature itself checks out and states its size.
bool VerifyDetached(const std::string& publicKey, std::string_view data, std::string_view signature);
// The same for bytes already hashed as they arrived.
bool VerifyDetached(const std::string& publicKey, const SignedDigest& digest, std::string_view signature);

}  // namespace framework
