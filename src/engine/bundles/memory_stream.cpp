/*
 * Serves reads from the owned vector; the copying read goes through the in-place one, which alone
 * clamps and advances the position.
 */
#include "engine/bundles/memory_stream.hpp"

#include <algorithm>
#include <cstring>

namespace engine {

size_t MemoryStream::Read(std::span<uint8_t> buffer) {
    std::span<const uint8_t> bytes = *ReadInPlace(buffer.size());
    if (!bytes.empty()) std::memcpy(buffer.data(), bytes.data(), bytes.size());
    return bytes.size();
}

std::optional<std::span<const uint8_t>> MemoryStream::ReadInPlace(size_t max) {
    // A seek may leave the position past the end, so this test also keeps the unsigned cast below
    // from wrapping.
    if (position_ >= Length()) return std::span<const uint8_t>();
    const size_t n = std::min(max, static_cast<size_t>(Length() - position_));
    std::span<const uint8_t> bytes(bytes_.data() + position_, n);
    position_ += static_cast<int64_t>(n);
    return bytes;
}

int64_t MemoryStream::Seek(int64_t offset, SeekOrigin origin) {
    position_ = ResolveSeek(offset, origin);
    return position_;
}

}  // namespace engine
