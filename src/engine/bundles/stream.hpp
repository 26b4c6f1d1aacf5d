#pragma once
// A seekable byte stream: what an asset bundle is read through, so the bytes
// can come from a file, from memory or from a decrypting filter over either.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

enum class SeekOrigin : int { Begin = 0, Current = 1, End = 2 };

class Stream {
public:
    virtual ~Stream() = default;

    // Reads up to buffer.size() bytes at the current position and advances by
    // what was read; 0 means the end. Throws IOException on a read failure.
    virtual size_t Read(std::span<uint8_t> buffer) = 0;
    // Moves the position and returns the new one. A position before the start
    // throws IOException; one past the end is allowed (reads there give 0).
    virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
    virtual int64_t Position() const = 0;
    virtual int64_t Length() const = 0;

    // What the stream reads, for error messages (a file path, "memory").
    virtual std::string Description() const = 0;

    // Streams over bytes already in memory hand out their next bytes without
    // copying them: up to `max` bytes at the current position (empty at the
    // end), and the position moves past them. The bytes stay valid while the
    // stream lives. Other streams return nullopt and are read with Read.
    virtual std::optional<std::span<const uint8_t>> ReadInPlace(size_t /*max*/) { return std::nullopt; }

    // Reads until the buffer is full or the stream ends; returns the count.
    size_t ReadFully(std::span<uint8_t> buffer);
    // The rest of the stream from the current position.
    std::vector<uint8_t> ReadToEnd();

protected:
    // Shared rule for Seek: the resulting absolute position, checked.
    int64_t ResolveSeek(int64_t offset, SeekOrigin origin) const;
};

}  // namespace engine
