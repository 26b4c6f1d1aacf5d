/*
 * Decrypts another stream as it is read, using the inner stream's position as the cipher offset
 * and keeping none of its own.
 */
#include "framework/bundles/decrypting_stream.hpp"

namespace framework {

DecryptingStream::DecryptingStream(std::unique_ptr<engine::Stream> encrypted, std::span<const uint8_t> key,
                                   std::span<const uint8_t> iv)
    : inner_(std::move(encrypted)), cipher_(key, iv) {}

size_t DecryptingStream::Read(std::span<uint8_t> buffer) {
    // Taken before reading, because the inner Read moves the position past the bytes to decrypt.
    const auto offset = static_cast<uint64_t>(inner_->Position());
    std::span<const uint8_t> encrypted;
    if (auto bytes = inner_->ReadInPlace(buffer.size()))
        encrypted = *bytes;
    else
        encrypted = buffer.first(inner_->Read(buffer));
    cipher_.Transform(offset, encrypted, buffer.data());
    bytes_decrypted_ += encrypted.size();
    return encrypted.size();
}

}  // namespace framework
