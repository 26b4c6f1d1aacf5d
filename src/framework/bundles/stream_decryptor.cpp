/*
 * Keeps a copy of one key and IV and builds a new cipher from them for each stream or byte vector,
 * so decryptions share no cipher state.
 */
#include "framework/bundles/stream_decryptor.hpp"

#include <cstring>

#include "framework/bundles/decrypting_stream.hpp"

namespace framework {

AesCtrStreamDecryptor::AesCtrStreamDecryptor(std::span<const uint8_t> key, std::span<const uint8_t> iv) {
    // Both lengths are checked first, since memcpy reads 16 bytes whatever the spans hold.
    CheckCipherKey(key.size());
    CheckCipherIv(iv.size());
    std::memcpy(key_.data(), key.data(), key_.size());
    std::memcpy(iv_.data(), iv.data(), iv_.size());
}

AesCtrStreamDecryptor::AesCtrStreamDecryptor(std::string_view key, std::string_view iv)
    : AesCtrStreamDecryptor(AsBytes(key), AsBytes(iv)) {}

std::unique_ptr<engine::Stream> AesCtrStreamDecryptor::Decrypt(std::unique_ptr<engine::Stream> encrypted) const {
    return std::make_unique<DecryptingStream>(std::move(encrypted), key_, iv_);
}

std::vector<uint8_t> AesCtrStreamDecryptor::Decrypt(std::vector<uint8_t> encrypted) const {
    Aes128CtrCipher cipher(key_, iv_);
    // Offset 0: the vector must begin at the file's first byte.
    cipher.Transform(0, encrypted);
    return encrypted;
}

}  // namespace framework
