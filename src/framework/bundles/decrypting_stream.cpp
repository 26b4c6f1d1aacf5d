#include "framework/bundles/decrypting_stream.hpp"

namespace framework {

DecryptingStream::DecryptingStream(std::unique_ptr<engine::Stream> encrypted, std::span<const uint8_t> key,
                                   std::span<const uint8_t> iv)
    : inner_(std::move(encrypted)), cipher_(key, iv) {}

size_t DecryptingStream::Read(std::span<uint8_t> buffer) {
    const int64_t offset = inner_->Position();
    const size_t n = inner_->Read(buffer);
    cipher_.Transform(static_cast<uint64_t>(offset), buffer.first(n));
    bytes_decrypted_ += n;
    return n;
}

}  // namespace framework
