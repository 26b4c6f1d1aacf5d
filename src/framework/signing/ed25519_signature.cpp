#include "framework/signing/ed25519_signature.hpp"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <optional>
#include <vector>

#include "engine/exceptions.hpp"

namespace framework {

namespace {

constexpr size_t kPublicKeyBytes = 32;
constexpr size_t kSignatureBytes = 64;

using PKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using MdContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

std::string Base64(const unsigned char* data, size_t size) {
    std::string text(4 * ((size + 2) / 3), '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), data, static_cast<int>(size));
    text.resize(static_cast<size_t>(n));
    return text;
}

std::string_view TrimSpace(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// Exactly `size` bytes from base64 text, or none.
std::optional<std::vector<unsigned char>> FromBase64(std::string_view text, size_t size) {
    text = TrimSpace(text);
    if (text.empty() || text.size() % 4 != 0 || text.size() > 4 * ((size + 2) / 3)) return std::nullopt;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '/' && c != '=') return std::nullopt;
    std::vector<unsigned char> out(text.size() / 4 * 3);
    int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes.
    size_t padding = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
    if (static_cast<size_t>(n) - padding != size) return std::nullopt;
    out.resize(size);
    return out;
}

}  // namespace

SigningKeyPair GenerateSigningKey() {
    EVP_PKEY* raw = nullptr;
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                    EVP_PKEY_CTX_free);
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &raw) != 1)
        throw engine::CryptographicException("Ed25519 key generation failed");
    PKey key(raw, EVP_PKEY_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        throw engine::CryptographicException("Ed25519 key generation failed");
    char* pem = nullptr;
    long pemSize = BIO_get_mem_data(bio.get(), &pem);
    SigningKeyPair pair;
    pair.privateKeyPem.assign(pem, static_cast<size_t>(pemSize));
    unsigned char pub[kPublicKeyBytes];
    size_t pubSize = sizeof pub;
    if (EVP_PKEY_get_raw_public_key(key.get(), pub, &pubSize) != 1 || pubSize != kPublicKeyBytes)
        throw engine::CryptographicException("Ed25519 key generation failed");
    pair.publicKey = Base64(pub, pubSize);
    return pair;
}

std::string SignDetached(const std::string& privateKeyPem, std::string_view data) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(privateKeyPem.data(), static_cast<int>(privateKeyPem.size())),
                                                  BIO_free);
    PKey key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr, EVP_PKEY_free);
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519)
        throw engine::CryptographicException("not an Ed25519 private key (PEM)");
    MdContext md(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char signature[kSignatureBytes];
    size_t size = sizeof signature;
    if (!md || EVP_DigestSignInit(md.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(md.get(), signature, &size, reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1)
        throw engine::CryptographicException("Ed25519 signing failed");
    return Base64(signature, size);
}

void CheckPublicKey(const std::string& publicKey) {
    if (!FromBase64(publicKey, kPublicKeyBytes))
        throw engine::ArgumentException("expected the base64 text of a 32-byte Ed25519 public key");
}

bool VerifyDetached(const std::string& publicKey, std::string_view data, std::string_view signature) {
    auto pub = FromBase64(publicKey, kPublicKeyBytes);
    auto sig = FromBase64(signature, kSignatureBytes);
    if (!pub || !sig) return false;
    PKey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, pub->data(), pub->size()), EVP_PKEY_free);
    MdContext md(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!key || !md || EVP_DigestVerifyInit(md.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    return EVP_DigestVerify(md.get(), sig->data(), sig->size(), reinterpret_cast<const unsigned char*>(data.data()),
                            data.size()) == 1;
}

}  // namespace framework
