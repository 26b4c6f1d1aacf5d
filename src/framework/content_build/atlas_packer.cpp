/*
 * Lays the sprites out on shelves at each power-of-two width, keeps the width whose texture has
 * the least area, and copies the pixels there. Names, settings and borders are checked first, so
 * bad input fails before any layout. All trials share one item list and overwrite its positions,
 * so the chosen width has to be laid out again before copying.
 */
#include "framework/content_build/atlas_packer.hpp"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include <fmt/format.h>

#include "engine/assets/texture_2d.hpp"
#include "engine/exceptions.hpp"
#include "engine/render/png_codec.hpp"
#include "engine/ui/sprite_atlas.hpp"

namespace framework {

namespace {

// x and y are valid only after a Shelve call that did not return -1.
struct Item {
    std::string name;
    std::shared_ptr<engine::Texture2D> image;
    int x = 0, y = 0;  // top-left corner in the atlas
};

// Places the items on shelves in a texture `width` wide; returns the height
// used, or -1 when one is wider than the texture.
int Shelve(std::vector<Item>& items, int width, int pad) {
    // x and y are the next free corner, shelf the tallest item on the current shelf. With width
    // 16, pad 2 and items of 6x8, 4x6 and 4x4, the first two land at x = 2 and 10. The third would
    // need 22 columns, so it starts a shelf at y = 2 + 8 + 2 = 12, and the result is 12 + 4 + 2 =
    // 18.
    int x = pad, y = pad, shelf = 0;
    for (Item& it : items) {
        const int w = it.image->width(), h = it.image->height();
        if (w + 2 * pad > width) return -1;
        if (x + w + pad > width) {
            y += shelf + pad;
            x = pad;
            shelf = 0;
        }
        it.x = x, it.y = y;
        x += w + pad;
        shelf = std::max(shelf, h);
    }
    return y + shelf + pad;
}

// 18 gives 32, and 32 stays 32.
int PowerOfTwoAtLeast(int v) {
    int p = 1;
    while (p < v) p *= 2;
    return p;
}

}  // namespace

PackedAtlas PackAtlas(const AtlasDescription& atlas, std::vector<AtlasSprite> sprites,
                      const std::filesystem::path& descriptionPath) {
    const std::string where = fmt::format("Content description '{}': atlas '{}'", descriptionPath.string(), atlas.Name);
    // Puts equal names side by side for the check below, and makes the layout independent of the
    // order in which the caller lists the sprites.
    std::sort(sprites.begin(), sprites.end(), [](const auto& a, const auto& b) { return a.Name < b.Name; });
    std::vector<Item> items;
    for (size_t i = 0; i < sprites.size(); ++i) {
        if (i > 0 && sprites[i].Name == sprites[i - 1].Name)
            throw engine::ArgumentException(fmt::format("{}: two sprites are named '{}' ('{}' and '{}').", where,
                                                        sprites[i].Name, sprites[i - 1].File.string(),
                                                        sprites[i].File.string()));
        items.push_back({sprites[i].Name, engine::LoadPngFile(sprites[i].File.string())});
    }
    for (const auto& [name, s] : atlas.Settings) {
        auto it = std::find_if(items.begin(), items.end(), [&](const Item& i) { return i.name == name; });
        if (it == items.end())
            throw engine::ArgumentException(fmt::format("{}: the settings name the sprite '{}', which it does not have.", where, name));
        // Opposite borders may meet but not overlap: an image 16 pixels wide accepts 8 and 8, but
        // not 8 and 9.
        if (s.Border[0] + s.Border[2] > static_cast<float>(it->image->width()) ||
            s.Border[1] + s.Border[3] > static_cast<float>(it->image->height()))
            throw engine::ArgumentException(fmt::format("{}: the borders of '{}' do not fit its {}x{} pixels.", where,
                                                        name, it->image->width(), it->image->height()));
    }
    // Items of similar height share a shelf this way, which wastes less space. The sort must be
    // stable so that equal sizes stay in name order.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.image->height() != b.image->height()) return a.image->height() > b.image->height();
        return a.image->width() > b.image->width();
    });

    const int pad = atlas.Padding;
    int bestW = 0, bestH = 0;
    for (int w = 1; w <= atlas.MaxSize; w *= 2) {
        const int used = Shelve(items, w, pad);
        if (used < 0) continue;
        const int h = PowerOfTwoAtLeast(used);
        if (h > atlas.MaxSize) continue;
        // The strict comparison keeps the narrower of two equal areas: 256x512 is tried before
        // 512x256 and stays. The products are 64-bit so that large sizes do not overflow int.
        if (bestW == 0 || int64_t{w} * h < int64_t{bestW} * bestH) bestW = w, bestH = h;
    }
    if (bestW == 0)
        throw engine::InvalidOperationException(
            fmt::format("{}: its {} sprites do not fit a texture of at most {}x{} pixels (\"maxSize\").", where,
                        items.size(), atlas.MaxSize, atlas.MaxSize));
    // The items still hold positions from the last trial, which may have been another width.
    Shelve(items, bestW, pad);

    PackedAtlas out;
    out.Width = bestW, out.Height = bestH;
    // Starts as zeros, so padding and unused space are fully transparent.
    std::vector<uint8_t> rgba(static_cast<size_t>(bestW) * static_cast<size_t>(bestH) * 4, 0);
    std::vector<engine::SpriteEntry> entries;
    for (const Item& it : items) {
        const int w = it.image->width(), h = it.image->height();
        const auto& px = it.image->Pixels();
        for (int row = 0; row < h; ++row)
            std::memcpy(&rgba[(static_cast<size_t>(it.y + row) * static_cast<size_t>(bestW) + static_cast<size_t>(it.x)) * 4],
                        &px[static_cast<size_t>(row) * static_cast<size_t>(w) * 4], static_cast<size_t>(w) * 4);
        // In an atlas 64 high, a sprite 10 high at y = 2 gets the table row 64 - 2 - 10 = 52.
        engine::SpriteEntry e;
        e.name = it.name;
        // Table rectangles count rows from the bottom, as texture coordinates do.
        e.rect = {static_cast<float>(it.x), static_cast<float>(bestH - it.y - h), static_cast<float>(w),
                  static_cast<float>(h)};
        if (auto s = atlas.Settings.find(it.name); s != atlas.Settings.end()) {
            e.pivot = {s->second.Pivot[0], s->second.Pivot[1]};
            e.border = {s->second.Border[0], s->second.Border[1], s->second.Border[2], s->second.Border[3]};
        }
        entries.push_back(std::move(e));
    }
    // Back from placement order to name order for the table.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    out.Png = engine::EncodePng(bestW, bestH, rgba);
    out.Table = engine::SpriteAtlas::ToJson(atlas.TexturePath(), bestW, bestH, entries);
    return out;
}

}  // namespace framework
