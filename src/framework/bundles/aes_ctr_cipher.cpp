/*
 * Produces the AES-128 counter keystream for any file offset and XORs it with the data. The
 * constructor settles on one backend for the object's life, and ctx_ records the choice: null
 * means the AES instructions with round_keys_, non-null means OpenSSL. Transform branches on that
 * pointer, and both paths share nonce_ and add to blocks_computed_.
 */
#include "framework/bundles/aes_ctr_cipher.hpp"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "engine/exceptions.hpp"
#include "framework/bundles/aes_ni_ctr.hpp"

namespace framework {

namespace {

// Counter blocks per EVP call: 16 KiB of keystream, enough to keep the AES
// pipeline full while staying in L1.
constexpr size_t kBatchBlocks = 1024;
constexpr size_t kBlock = 16;

[[noreturn]] void ThrowOpenSsl(const char* what) {
    // Takes the oldest error off OpenSSL's queue; 0 means the queue was empty, and the default
    // text stays.
    unsigned long code = ERR_get_error();
    char text[256] = "unknown error";
    if (code) ERR_error_string_n(code, text, sizeof text);
    throw engine::CryptographicException(fmt::format("{}: {}", what, text));
}

}  // namespace

void CheckCipherKey(size_t keyLength) {
    if (keyLength != Aes128CtrCipher::KeySize)
        throw engine::ArgumentException(fmt::format("The 'Key' must be {0} byte!", Aes128CtrCipher::KeySize));
}

void CheckCipherIv(size_t ivLength) {
    if (ivLength != Aes128CtrCipher::IvSize) throw engine::ArgumentException("The 'IV' must be 16 byte!");
}

bool Aes128CtrCipher::HasAesInstructions() { return aesni::Available(); }

Aes128CtrCipher::Aes128CtrCipher(std::span<const uint8_t> key, std::span<const uint8_t> iv, Backend backend) {
    // Both lengths must be checked first, as the copy and the key setup below read fixed sizes
    // through bare pointers.
    CheckCipherKey(key.size());
    CheckCipherIv(iv.size());
    // Only the first 12 IV bytes are kept; the block index fills the last four of each counter
    // block.
    std::memcpy(nonce_.data(), iv.data(), nonce_.size());
    if (backend == Backend::AesNi && !aesni::Available())
        throw engine::NotSupportedException("This CPU has no AES instructions.");
    if (backend != Backend::Portable && aesni::Available()) {
        round_keys_ = aesni::ExpandKey(key.data());
        return;
    }
    ctx_ = EVP_CIPHER_CTX_new();
    if (!ctx_) ThrowOpenSsl("Cannot create the AES context");
    if (EVP_EncryptInit_ex(ctx_, EVP_aes_128_ecb(), nullptr, key.data(), nullptr) != 1) {
        // The destructor does not run when a constructor throws, so the context has to be freed
        // here.
        EVP_CIPHER_CTX_free(ctx_);
        ThrowOpenSsl("Cannot initialise AES-128");
    }
    EVP_CIPHER_CTX_set_padding(ctx_, 0);
}

Aes128CtrCipher::~Aes128CtrCipher() {
    EVP_CIPHER_CTX_free(ctx_);
    // Unlike a plain memset, OPENSSL_cleanse is not optimised away on memory that is about to die.
    OPENSSL_cleanse(round_keys_.data(), round_keys_.size());
}

void Aes128CtrCipher::Transform(uint64_t offset, std::span<uint8_t> data) { Transform(offset, data, data.data()); }

void Aes128CtrCipher::Transform(uint64_t offset, std::span<const uint8_t> in, uint8_t* out) {
    if (ctx_) return TransformPortable(offset, in, out);
    blocks_computed_ += aesni::CtrXor(round_keys_, nonce_.data(), offset, in.data(), out, in.size());
}

void Aes128CtrCipher::TransformPortable(uint64_t offset, std::span<const uint8_t> in, uint8_t* out) {
    alignas(16) uint8_t counters[kBatchBlocks * kBlock];
    alignas(16) uint8_t keystream[kBatchBlocks * kBlock];
    size_t done = 0;
    while (done < in.size()) {
        // For offset 20 and 30 bytes: firstBlock is 1, skip is 4, blocks is (4 + 30 + 15) / 16 =
        // 3, and take is min(30, 48 - 4) = 30. After a full batch the position is a multiple of
        // 16, so only the first pass can have a non-zero skip.
        const uint64_t position = offset + done;
        const uint64_t firstBlock = position / kBlock;
        const size_t skip = static_cast<size_t>(position % kBlock);
        const size_t want = in.size() - done;
        const size_t blocks = std::min(kBatchBlocks, (skip + want + kBlock - 1) / kBlock);

        for (size_t i = 0; i < blocks; ++i) {
            uint8_t* c = counters + i * kBlock;
            std::memcpy(c, nonce_.data(), nonce_.size());
            const auto n = static_cast<uint32_t>(firstBlock + i);  // wraps by design
            // Shifts fix the little-endian order whatever the host's: block 258 is stored as 2, 1,
            // 0, 0.
            c[12] = static_cast<uint8_t>(n);
            c[13] = static_cast<uint8_t>(n >> 8);
            c[14] = static_cast<uint8_t>(n >> 16);
            c[15] = static_cast<uint8_t>(n >> 24);
        }
        int outLength = 0;
        if (EVP_EncryptUpdate(ctx_, keystream, &outLength, counters, static_cast<int>(blocks * kBlock)) != 1 ||
            outLength != static_cast<int>(blocks * kBlock))
            ThrowOpenSsl("AES-128 keystream failed");
        blocks_computed_ += blocks;

        const size_t take = std::min(want, blocks * kBlock - skip);
        const uint8_t* src = in.data() + done;
        uint8_t* dst = out + done;
        const uint8_t* ks = keystream + skip;
        // Each output byte depends only on the input byte at the same index, which is why `out`
        // may be the input buffer.
        for (size_t i = 0; i < take; ++i) dst[i] = static_cast<uint8_t>(src[i] ^ ks[i]);
        done += take;
    }
}

}  // namespace framework
