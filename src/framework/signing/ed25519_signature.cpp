/*
 * Signs and checks data by way of a short text statement of its size and SHA-256. Signing hashes
 * the data, writes the statement and appends a line with its base64 Ed25519 signature. Checking
 * splits the file before that last line, verifies the signature over the statement's exact bytes,
 * and only then parses them and compares the result with the data's digest. Statement and
 * ParseStatement must stay in step, or files that SignDetached writes no longer verify. A
 * malformed key or signature makes a check come out false, while a failure inside the hasher
 * throws.
 */
#include "framework/signing/ed25519_signature.hpp"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cctype>
#include <charconv>
#include <memory>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "engine/exceptions.hpp"

namespace framework {

namespace {

constexpr size_t kPublicKeyBytes = 32;
constexpr size_t kSignatureBytes = 64;

using PKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using MdContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

std::string Base64(const unsigned char* data, size_t size) {
    // Four characters for each started group of three bytes: 32 bytes give 44, 64 give 88.
    // EVP_EncodeBlock also writes a terminating NUL, which falls on the string's own terminator.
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
    // The upper bound is the padded length of `size` bytes, 44 characters for 32, so oversized
    // input is turned away before anything is allocated or decoded.
    if (text.empty() || text.size() % 4 != 0 || text.size() > 4 * ((size + 2) / 3)) return std::nullopt;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '/' && c != '=') return std::nullopt;
    // Each group of four characters decodes to three bytes, padding included, so the buffer needs
    // up to two bytes more than `size`.
    std::vector<unsigned char> out(text.size() / 4 * 3);
    int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes.
    size_t padding = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
    // A 32-byte key is 44 characters with one "=": 33 decoded bytes less 1 leaves 32. The
    // subtraction cannot wrap, because text that is not empty decodes to at least three bytes.
    if (static_cast<size_t>(n) - padding != size) return std::nullopt;
    out.resize(size);
    return out;
}

constexpr std::string_view kHeaderLine = "ferlow-signature 1\n";
constexpr std::string_view kSignatureField = "ed25519 ";

std::string Hex(const std::array<uint8_t, 32>& bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text(64, '0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        text[2 * i] = kHex[bytes[i] >> 4];
        text[2 * i + 1] = kHex[bytes[i] & 0xF];
    }
    return text;
}

// These exact bytes are what gets signed, so changing a space or a line here makes signature files
// already issued fail to parse.
std::string Statement(const SignedDigest& digest) {
    return fmt::format("{}size {}\nsha256 {}\n", kHeaderLine, digest.size, Hex(digest.sha256));
}

// Lower-case only: the statement has one spelling.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Takes "<name> <value>\n" off the front of `text`: the value, or none.
std::optional<std::string_view> TakeField(std::string_view& text, std::string_view name) {
    if (!text.starts_with(name) || text.size() <= name.size() || text[name.size()] != ' ') return std::nullopt;
    // From here on `text` is shortened even if the line feed turns out to be missing, so a caller
    // that gets none has to give up on the text, as ParseStatement does.
    text.remove_prefix(name.size() + 1);
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view value = text.substr(0, end);
    text.remove_prefix(end + 1);
    return value;
}

// The digest a statement names, read strictly: exactly the lines Statement
// writes, nothing before, between or after them.
std::optional<SignedDigest> ParseStatement(std::string_view text) {
    if (!text.starts_with(kHeaderLine)) return std::nullopt;
    text.remove_prefix(kHeaderLine.size());
    auto size = TakeField(text, "size");
    auto hex = TakeField(text, "sha256");
    // Both fields are taken before either is looked at. Text left over here means extra lines, and
    // the length check on the hex keeps the indexing below within bounds.
    if (!size || !hex || !text.empty() || size->empty() || hex->size() != 64) return std::nullopt;
    SignedDigest digest;
    auto [end, error] = std::from_chars(size->data(), size->data() + size->size(), digest.size);
    // from_chars stops quietly at the first character that is not a digit, so the end has to be
    // compared too: "12x" would otherwise read as 12. A number too large for 64 bits comes back as
    // an error. "0" is accepted but "012" is not, which leaves each size a single spelling.
    if (error != std::errc() || end != size->data() + size->size() || (size->size() > 1 && size->front() == '0'))
        return std::nullopt;
    for (size_t i = 0; i < 32; ++i) {
        const int hi = HexDigit((*hex)[2 * i]), lo = HexDigit((*hex)[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // The first digit is the high half: "a7" gives 10 << 4 | 7, which is 167.
        digest.sha256[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return digest;
}

// The digest a signature file states, when its Ed25519 signature of that
// statement verifies for `publicKey`; none otherwise.
std::optional<SignedDigest> SignedStatement(const std::string& publicKey, std::string_view file) {
    while (!file.empty() && std::isspace(static_cast<unsigned char>(file.back()))) file.remove_suffix(1);
    // With the trailing white space gone, the last line feed is the one that ends the statement,
    // and what follows it is the signature line.
    const size_t line = file.rfind('\n');
    if (line == std::string_view::npos) return std::nullopt;
    // The line feed stays with the statement because SignDetached signs it as well.
    const std::string_view statement = file.substr(0, line + 1);
    std::string_view last = file.substr(line + 1);
    if (!last.starts_with(kSignatureField)) return std::nullopt;
    last.remove_prefix(kSignatureField.size());
    auto pub = FromBase64(publicKey, kPublicKeyBytes);
    auto sig = FromBase64(last, kSignatureBytes);
    if (!pub || !sig) return std::nullopt;
    PKey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, pub->data(), pub->size()), EVP_PKEY_free);
    MdContext md(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // Ed25519 does its own hashing, so the digest type must be null, and OpenSSL supports it only
    // through the one-shot EVP_DigestVerify, not through update calls.
    if (!key || !md || EVP_DigestVerifyInit(md.get(), nullptr, nullptr, nullptr, key.get()) != 1) return std::nullopt;
    if (EVP_DigestVerify(md.get(), sig->data(), sig->size(), reinterpret_cast<const unsigned char*>(statement.data()),
                         statement.size()) != 1)
        return std::nullopt;
    // A good signature proves only who signed the bytes; text that is signed but is not a
    // statement still gives none.
    return ParseStatement(statement);
}

}  // namespace

Sha256Hasher::Sha256Hasher() : ctx_(EVP_MD_CTX_new()) {
    if (!ctx_ || EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) != 1) {
        // The destructor does not run when a constructor throws, so the context is freed here;
        // freeing null does nothing.
        EVP_MD_CTX_free(ctx_);
        throw engine::CryptographicException("SHA-256 is not available");
    }
}

Sha256Hasher::~Sha256Hasher() { EVP_MD_CTX_free(ctx_); }

void Sha256Hasher::Update(const void* data, size_t size) {
    if (EVP_DigestUpdate(ctx_, data, size) != 1) throw engine::CryptographicException("SHA-256 update failed");
    // Counted only after the update succeeds, so size_ matches the bytes that went into the hash.
    size_ += size;
}

SignedDigest Sha256Hasher::Finish() {
    SignedDigest digest;
    unsigned int length = 0;
    // A finalized context takes no more data until it is initialized again. Doing that here,
    // together with zeroing size_ below, is what lets the same hasher start on the next input.
    if (EVP_DigestFinal_ex(ctx_, digest.sha256.data(), &length) != 1 || length != digest.sha256.size() ||
        EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) != 1)
        throw engine::CryptographicException("SHA-256 final failed");
    digest.size = size_;
    size_ = 0;
    return digest;
}

SignedDigest DigestOf(std::string_view data) {
    Sha256Hasher hasher;
    hasher.Update(data.data(), data.size());
    return hasher.Finish();
}

SigningKeyPair GenerateSigningKey() {
    EVP_PKEY* raw = nullptr;
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                    EVP_PKEY_CTX_free);
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &raw) != 1)
        throw engine::CryptographicException("Ed25519 key generation failed");
    // Takes ownership as soon as generation has succeeded, so the throws below do not leak the
    // key.
    PKey key(raw, EVP_PKEY_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    // The null cipher and passphrase mean the PEM text is written unencrypted.
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        throw engine::CryptographicException("Ed25519 key generation failed");
    char* pem = nullptr;
    // The pointer refers to the BIO's own memory, which is not NUL-terminated, so the text is
    // copied out by length while the BIO is alive.
    long pemSize = BIO_get_mem_data(bio.get(), &pem);
    SigningKeyPair pair;
    pair.privateKeyPem.assign(pem, static_cast<size_t>(pemSize));
    unsigned char pub[kPublicKeyBytes];
    // Goes in as the buffer's capacity and comes back as the number of bytes written.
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
    // PEM text of another key type, such as RSA, also loads without error, so the type is checked
    // separately.
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519)
        throw engine::CryptographicException("not an Ed25519 private key (PEM)");
    const std::string statement = Statement(DigestOf(data));
    MdContext md(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char signature[kSignatureBytes];
    size_t size = sizeof signature;
    if (!md || EVP_DigestSignInit(md.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(md.get(), signature, &size, reinterpret_cast<const unsigned char*>(statement.data()),
                       statement.size()) != 1)
        throw engine::CryptographicException("Ed25519 signing failed");
    // The statement already ends in a line feed, so the signature field starts a line of its own,
    // where SignedStatement looks for it.
    return fmt::format("{}{}{}\n", statement, kSignatureField, Base64(signature, size));
}

void CheckPublicKey(const std::string& publicKey) {
    // Checks the form and length only; whether the bytes work as a key shows when a signature is
    // verified.
    if (!FromBase64(publicKey, kPublicKeyBytes))
        throw engine::ArgumentException("expected the base64 text of a 32-byte Ed25519 public key");
}

bool VerifyDetached(const std::string& publicKey, std::string_view data, std::string_view signature) {
    auto signedDigest = SignedStatement(publicKey, signature);
    return signedDigest && signedDigest->size == data.size() && *signedDigest == DigestOf(data);
}

bool VerifyDetached(const std::string& publicKey, const SignedDigest& digest, std::string_view signature) {
    auto signedDigest = SignedStatement(publicKey, signature);
    // The comparison covers the byte count as well as the hash.
    return signedDigest && *signedDigest == digest;
}

}  // namespace framework
