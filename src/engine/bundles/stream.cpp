/*
 * Builds whole-buffer and whole-stream reads on the virtual Read, and turns an offset and origin
 * into a checked absolute position.
 */
#include "engine/bundles/stream.hpp"

#include <fmt/format.h>

#include "engine/exceptions.hpp"

namespace engine {

size_t Stream::ReadFully(std::span<uint8_t> buffer) {
    size_t total = 0;
    while (total < buffer.size()) {
        size_t n = Read(buffer.subspan(total));
        if (n == 0) break;
        total += n;
    }
    return total;
}

std::vector<uint8_t> Stream::ReadToEnd() {
    int64_t remaining = Length() - Position();
    std::vector<uint8_t> bytes(remaining > 0 ? static_cast<size_t>(remaining) : 0);
    // Trims the buffer when the stream ends before its stated length.
    bytes.resize(ReadFully(bytes));
    return bytes;
}

int64_t Stream::ResolveSeek(int64_t offset, SeekOrigin origin) const {
    int64_t base = 0;
    switch (origin) {
        case SeekOrigin::Begin: base = 0; break;
        case SeekOrigin::Current: base = Position(); break;
        case SeekOrigin::End: base = Length(); break;
    }
    // From base 10, offset -10 gives 0 and -11 throws; the upper bound is compared by subtraction,
    // so that test cannot overflow.
    if ((offset < 0 && base < -offset) || (offset > 0 && base > INT64_MAX - offset))
        throw IOException(fmt::format("Cannot seek to offset {} from {} in {}.", offset, base, Description()));
    return base + offset;
}

}  // namespace engine
