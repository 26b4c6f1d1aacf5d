#pragma once
// The bundle cipher: AES-128 in counter mode over a whole file, no header,
// padding or trailer. For the byte at offset p the counter block is bytes 0-11
// of the IV followed by p / 16 as a 32-bit little-endian number, and the byte
// is XORed with byte p % 16 of that block's AES-128 encryption. Encrypting
// and decrypting are the same operation, and any offset can be transformed
// on its own. (The block index is 32 bits, so it wraps after 64 GiB.)
//
// Two ways to make the keystream, giving the same bytes: on a CPU with the
// AES instructions, straight on them with eight blocks in flight (aes_ni_ctr);
// elsewhere in batches, many counter blocks through one AES-128-ECB call of
// OpenSSL's EVP interface. One object is not for use by two threads at once.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

namespace framework {

class Aes128CtrCipher {
public:
    static constexpr size_t KeySize = 16;
    static constexpr size_t IvSize = 16;

    enum class Backend {
        Auto,      // the AES instructions when the CPU has them, else EVP
        Portable,  // always OpenSSL's EVP interface
        AesNi,     // always the AES instructions (NotSupportedException without them)
    };
    // Whether this CPU has the AES instructions the fast backend needs.
    static bool HasAesInstructions();

    // Throws ArgumentException "The 'Key' must be 16 byte!" or
    // "The 'IV' must be 16 byte!" when a length is wrong.
    Aes128CtrCipher(std::span<const uint8_t> key, std::span<const uint8_t> iv, Backend backend = Backend::Auto);
    ~Aes128CtrCipher();
    Aes128CtrCipher(const Aes128CtrCipher&) = delete;
    Aes128CtrCipher& operator=(const Aes128CtrCipher&) = delete;

    // XORs the keystream for file offsets [offset, offset + data.size()) into data.
    void Transform(uint64_t offset, std::span<uint8_t> data);
    // The same from `in` into in.size() bytes at `out`: the same bytes as
    // `in`, or bytes that do not overlap them.
    void Transform(uint64_t offset, std::span<const uint8_t> in, uint8_t* out);

    // How many keystream blocks this object has computed so far.
    uint64_t BlocksComputed() const { return blocks_computed_; }
    // Auto resolved: Portable or AesNi.
    Backend ActiveBackend() const { return ctx_ ? Backend::Portable : Backend::AesNi; }

private:
    void TransformPortable(uint64_t offset, std::span<const uint8_t> in, uint8_t* out);

    EVP_CIPHER_CTX* ctx_ = nullptr;               // the EVP backend's context; none for AesNi
    std::array<uint8_t, 11 * 16> round_keys_{};  // the AesNi backend's expanded key
    std::array<uint8_t, 12> nonce_{};
    uint64_t blocks_computed_ = 0;
};

// The key and IV checks shared by everything that takes them.
void CheckCipherKey(size_t keyLength);
void CheckCipherIv(size_t ivLength);

// ASCII text as key or IV bytes.
inline std::span<const uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace framework
