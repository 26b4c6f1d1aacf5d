#include "engine/assets/font_asset.hpp"

#include <cstring>

#include <fmt/format.h>

#include "engine/exceptions.hpp"

namespace engine {

namespace {
// sfnt version tags: TrueType outlines, OpenType CFF, Apple TrueType, and a collection.
bool LooksLikeFont(const std::vector<uint8_t>& b) {
    if (b.size() < 12) return false;
    static const uint8_t kTags[][4] = {{0, 1, 0, 0}, {'O', 'T', 'T', 'O'}, {'t', 'r', 'u', 'e'}, {'t', 't', 'c', 'f'}};
    for (const auto& tag : kTags)
        if (std::memcmp(b.data(), tag, 4) == 0) return true;
    return false;
}
}  // namespace

FontAsset::FontAsset(std::string path, std::vector<uint8_t> bytes) : Asset(std::move(path)), bytes_(std::move(bytes)) {
    if (!LooksLikeFont(bytes_)) throw FormatException(fmt::format("Asset '{}' is not a TrueType or OpenType font.", Path()));
}

}  // namespace engine
