#pragma once
// Detached Ed25519 signatures of manifests and other published files
// (OpenSSL EVP). Keys and signatures travel as text: the private key as a
// PKCS#8 PEM file, the public key and a signature as base64 of their raw
// 32 and 64 bytes. Private key material never appears in an error text.
#include <string>
#include <string_view>

namespace framework {

struct SigningKeyPair {
    std::string privateKeyPem;  // secret: write it with owner-only access
    std::string publicKey;      // base64 of the 32 raw bytes
};

// A fresh key pair. Throws engine::CryptographicException.
SigningKeyPair GenerateSigningKey();

// The base64 signature of `data` with the PEM private key. Throws
// engine::CryptographicException ("not an Ed25519 private key") for anything else.
std::string SignDetached(const std::string& privateKeyPem, std::string_view data);

// Throws engine::ArgumentException unless `publicKey` is the base64 text of a
// 32-byte key.
void CheckPublicKey(const std::string& publicKey);

// Whether `signature` (base64 text, surrounding white space ignored) signs
// `data` for `publicKey`. A malformed signature is no signature: false.
bool VerifyDetached(const std::string& publicKey, std::string_view data, std::string_view signature);

}  // namespace framework
