#pragma once
// Packs the PNG files of one atlas description into one texture and its
// sprite table. Deterministic: the same files give the same bytes.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/content_build/content_description.hpp"

namespace framework {

struct AtlasSprite {
    std::string Name;             // the file name without ".png"
    std::filesystem::path File;   // on disk
};

struct PackedAtlas {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Png;  // the texture
    std::string Table;         // the ".spriteatlas" JSON
};

// Sprites are placed on shelves, tallest first (then widest, then by name),
// in the power-of-two texture of least area (then least width) that holds
// them within maxSize. Throws FormatException for a file that is not a PNG,
// ArgumentException for two sprites of one name, settings that name no
// sprite or borders that do not fit, and InvalidOperationException when they
// do not fit; each names the description file and the atlas.
PackedAtlas PackAtlas(const AtlasDescription& atlas, std::vector<AtlasSprite> sprites,
                      const std::filesystem::path& descriptionPath);

}  // namespace framework
