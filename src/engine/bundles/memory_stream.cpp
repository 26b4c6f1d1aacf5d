#include "engine/bundles/memory_stream.hpp"

#include <algorithm>
#include <cstring>

namespace engine {

size_t MemoryStream::Read(std::span<uint8_t> buffer) {
    if (position_ >= Length()) return 0;
    size_t n = std::min(buffer.size(), static_cast<size_t>(Length() - position_));
    if (n > 0) std::memcpy(buffer.data(), bytes_.data() + position_, n);
    position_ += static_cast<int64_t>(n);
    return n;
}

int64_t MemoryStream::Seek(int64_t offset, SeekOrigin origin) {
    position_ = ResolveSeek(offset, origin);
    return position_;
}

}  // namespace engine
