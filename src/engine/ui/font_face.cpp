#include "engine/ui/font_face.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

#include "engine/assets/font_asset.hpp"
#include "engine/assets/texture_2d.hpp"
#include "engine/debug.hpp"
#include "engine/exceptions.hpp"

namespace engine {

namespace {
FT_Library Library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) throw InvalidOperationException("FreeType could not start.");
        return l;
    }();
    return lib;
}

struct FontCache {
    std::string default_path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::shared_ptr<FontFace> default_face;
    bool default_failed = false;
    std::map<int, std::pair<std::weak_ptr<const Object>, std::shared_ptr<FontFace>>> by_asset;
};
FontCache& C() {
    static FontCache c;
    return c;
}

// The first side holds a few rows of glyphs of the size (256 up to 64 px), so
// the first label of a size does not pay for a large texture.
int FirstSide(int pixelSize) {
    int side = 256;
    while (side < 4 * pixelSize && side < GlyphAtlas::kMaxSide) side *= 2;
    return side;
}

// A side × side image, white everywhere; the alpha channel holds each glyph's
// coverage.
std::vector<uint8_t> BlankPixels(int side) {
    std::vector<uint8_t> pixels(static_cast<size_t>(side) * static_cast<size_t>(side) * 4, 0);
    for (size_t i = 0; i < pixels.size(); i += 4) pixels[i] = pixels[i + 1] = pixels[i + 2] = 255;
    return pixels;
}
}  // namespace

FontFace::FontFace(std::vector<uint8_t> bytes, std::string name) : bytes_(std::move(bytes)), name_(std::move(name)) {
    FT_Face face = nullptr;
    FT_Error err = FT_New_Memory_Face(Library(), bytes_.data(), static_cast<FT_Long>(bytes_.size()), 0, &face);
    if (err != 0 || !face) throw FormatException("Font '" + name_ + "' cannot be read by FreeType (error " + std::to_string(err) + ").");
    face_ = face;
}

FontFace::~FontFace() {
    atlases_.clear();
    if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
}

GlyphAtlas& FontFace::Atlas(int pixelSize) {
    auto& slot = atlases_[pixelSize];
    if (!slot) slot = std::make_unique<GlyphAtlas>(*this, pixelSize);
    return *slot;
}

void FontFace::SetDefaultFontPath(std::string path) {
    auto& c = C();
    c.default_path = std::move(path);
    c.default_face.reset();
    c.default_failed = false;
}

const std::string& FontFace::DefaultFontPath() { return C().default_path; }

std::shared_ptr<FontFace> FontFace::Default() {
    auto& c = C();
    if (c.default_face || c.default_failed) return c.default_face;
    std::ifstream in(c.default_path, std::ios::binary);
    if (!in) {
        c.default_failed = true;
        Debug::LogError("The default font \"" + c.default_path + "\" is missing; text is laid out without glyphs.");
        return nullptr;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        c.default_face = std::make_shared<FontFace>(std::move(bytes), c.default_path);
    } catch (const std::exception& e) {
        c.default_failed = true;
        Debug::LogError(e.what());
    }
    return c.default_face;
}

std::shared_ptr<FontFace> FontFace::ForAsset(const FontAsset& asset) {
    if (asset.IsDestroyed()) return nullptr;
    auto& c = C();
    auto it = c.by_asset.find(asset.InstanceId());
    if (it != c.by_asset.end()) {
        if (!it->second.first.expired()) return it->second.second;
        c.by_asset.erase(it);
    }
    std::shared_ptr<FontFace> face;
    try {
        face = std::make_shared<FontFace>(asset.Bytes(), asset.Path());
    } catch (const std::exception& e) {
        Debug::LogError(e.what());
    }
    std::weak_ptr<const Object> weak;
    try {
        weak = std::static_pointer_cast<const Object>(asset.shared_from_this());
    } catch (const std::bad_weak_ptr&) {
    }
    c.by_asset[asset.InstanceId()] = {weak, face};
    return face;
}

GlyphAtlas::GlyphAtlas(FontFace& face, int pixelSize) : face_(face), pixel_size_(pixelSize), side_(FirstSide(pixelSize)) {
    auto* ft = static_cast<FT_Face>(face_.face_);
    FT_Set_Pixel_Sizes(ft, 0, static_cast<FT_UInt>(pixelSize));
    face_.current_size_ = pixelSize;
    ascender_ = static_cast<float>(ft->size->metrics.ascender) / 64.f;
    descender_ = static_cast<float>(ft->size->metrics.descender) / 64.f;
    line_height_ = static_cast<float>(ft->size->metrics.height) / 64.f;
    texture_ = std::make_shared<Texture2D>(face.Name() + "@" + std::to_string(pixelSize), side_, side_, BlankPixels(side_));
}

// Shelf packing: glyphs left to right on a shelf as tall as its tallest
// glyph, a 1 px gap around each. Finds the w × h bitmap's place at the
// current side and takes it; false, with nothing taken, when it does not fit.
bool GlyphAtlas::Reserve(int w, int h, int& x, int& y) {
    int sx = shelf_x_, sy = shelf_y_, sh = shelf_h_;
    if (sx + w + 1 > side_) {
        sx = 1;
        sy += sh + 1;
        sh = 0;
    }
    if (sy + h + 1 > side_ || w + 2 > side_) return false;
    x = sx;
    y = sy;
    shelf_x_ = sx + w + 1;
    shelf_y_ = sy;
    shelf_h_ = std::max(sh, h);
    return true;
}

// Doubles the side with every glyph at the same pixel position (the old image
// becomes the new one's top-left quarter); the open shelf runs on to the right.
void GlyphAtlas::Grow() {
    const int side = std::min(side_ * 2, kMaxSide);
    std::vector<uint8_t> pixels = BlankPixels(side);
    const auto& old = texture_->Pixels();
    const size_t old_row = static_cast<size_t>(side_) * 4, row = static_cast<size_t>(side) * 4;
    for (int y = 0; y < side_; ++y)
        std::copy_n(old.data() + static_cast<size_t>(y) * old_row, old_row, pixels.data() + static_cast<size_t>(y) * row);
    side_ = side;
    texture_->Replace(side, side, std::move(pixels));
    ++generation_;
}

const GlyphInfo& GlyphAtlas::Glyph(char32_t codepoint) {
    auto it = glyphs_.find(codepoint);
    if (it != glyphs_.end()) return it->second;
    GlyphInfo info;
    auto* ft = static_cast<FT_Face>(face_.face_);
    if (face_.current_size_ != pixel_size_) {
        FT_Set_Pixel_Sizes(ft, 0, static_cast<FT_UInt>(pixel_size_));
        face_.current_size_ = pixel_size_;
    }
    // A code point the font lacks draws the font's missing-glyph box.
    FT_UInt index = FT_Get_Char_Index(ft, codepoint);
    if (FT_Load_Glyph(ft, index, FT_LOAD_RENDER) == 0) {
        FT_GlyphSlot g = ft->glyph;
        info.advance = static_cast<float>(g->advance.x) / 64.f;
        info.left = g->bitmap_left;
        info.top = g->bitmap_top;
        int w = static_cast<int>(g->bitmap.width), h = static_cast<int>(g->bitmap.rows);
        if (w > 0 && h > 0 && g->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            int ax = 0, ay = 0;
            bool placed = Reserve(w, h, ax, ay);
            while (!placed && side_ < kMaxSide) {
                Grow();
                placed = Reserve(w, h, ax, ay);
            }
            if (placed) {
                info.width = w;
                info.height = h;
                info.atlasX = ax;
                info.atlasY = ay;
                info.inAtlas = true;
                auto& px = texture_->MutablePixels();
                for (int y = 0; y < h; ++y) {
                    const unsigned char* src = g->bitmap.buffer + static_cast<long>(y) * g->bitmap.pitch;
                    uint8_t* dst =
                        px.data() + (static_cast<size_t>(ay + y) * static_cast<size_t>(side_) + static_cast<size_t>(ax)) * 4;
                    for (int x = 0; x < w; ++x) dst[x * 4 + 3] = src[x];
                }
            } else if (!full_warned_) {
                full_warned_ = true;
                Debug::LogWarning("The glyph atlas of \"" + face_.Name() + "\" at " + std::to_string(pixel_size_) +
                                  " px is full; further glyphs are not drawn.");
            }
        }
    }
    return glyphs_.emplace(codepoint, info).first->second;
}

}  // namespace engine
