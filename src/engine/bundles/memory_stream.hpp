/*
 * Holds a byte vector and hands out its bytes by copy or as direct views, both moving one shared
 * position.
 */
#pragma once
// A read-only stream over bytes it owns.
#include <vector>

#include "engine/bundles/stream.hpp"

namespace engine {

class MemoryStream : public Stream {
public:
    explicit MemoryStream(std::vector<uint8_t> bytes, std::string description = "memory")
        : bytes_(std::move(bytes)), description_(std::move(description)) {}

    size_t Read(std::span<uint8_t> buffer) override;
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    int64_t Position() const override { return position_; }
    int64_t Length() const override { return static_cast<int64_t>(bytes_.size()); }
    std::string Description() const override { return description_; }
    std::optional<std::span<const uint8_t>> ReadInPlace(size_t max) override;

private:
    // No method here resizes it, so views from ReadInPlace keep pointing at valid bytes while the
    // stream lives.
    std::vector<uint8_t> bytes_;
    std::string description_;
    int64_t position_ = 0;
};

}  // namespace engine
