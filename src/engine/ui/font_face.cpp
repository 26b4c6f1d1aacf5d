#include "engine/ui/font_face.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <filesystem>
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

// A fallback font file, opened the first time a glyph needs it.
struct Fallback {
    std::string path;
    bool tried = false;
    std::shared_ptr<FontFace> face;  // null: missing or unreadable
};

std::vector<Fallback> Slots(const std::vector<std::string>& paths) {
    std::vector<Fallback> out;
    for (const auto& p : paths) out.push_back({p, false, nullptr});
    return out;
}

struct FontCache {
    std::string default_path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::shared_ptr<FontFace> default_face;
    bool default_failed = false;
    std::vector<std::string> fallback_paths = {
        "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
        "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
        "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    };
    std::vector<Fallback> fallbacks = Slots(fallback_paths);
    bool missing_logged = false;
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

// Opened from the file, which FreeType maps rather than reads: a fallback
// font may be many megabytes of which a label needs a few glyphs.
FontFace::FontFace(FromFile, const std::string& path) : name_(path) {
    FT_Face face = nullptr;
    FT_Error err = FT_New_Face(Library(), path.c_str(), 0, &face);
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

unsigned FontFace::CharIndex(char32_t codepoint) const { return FT_Get_Char_Index(static_cast<FT_Face>(face_), codepoint); }

void FontFace::SetSize(int pixelSize) {
    if (current_size_ == pixelSize) return;
    FT_Set_Pixel_Sizes(static_cast<FT_Face>(face_), 0, static_cast<FT_UInt>(pixelSize));
    current_size_ = pixelSize;
}

void FontFace::SetFallbackFontPaths(std::vector<std::string> paths) {
    auto& c = C();
    c.fallback_paths = std::move(paths);
    c.fallbacks = Slots(c.fallback_paths);
    c.missing_logged = false;
}

const std::vector<std::string>& FontFace::FallbackFontPaths() { return C().fallback_paths; }

std::shared_ptr<FontFace> FontFace::FallbackWith(const FontFace& self, char32_t codepoint) {
    if (auto d = Default(); d && d.get() != &self && d->CharIndex(codepoint) != 0) return d;
    auto& c = C();
    for (auto& f : c.fallbacks) {
        if (!f.tried) {
            f.tried = true;
            std::error_code ec;
            if (!std::filesystem::is_regular_file(f.path, ec)) {
                // The default list names fonts a system may well not have.
                if (!c.missing_logged) {
                    c.missing_logged = true;
                    Debug::Log("Fallback font \"" + f.path + "\" is missing; skipped (other missing fallback fonts are not logged).");
                }
                continue;
            }
            try {
                f.face = std::shared_ptr<FontFace>(new FontFace(FromFile{}, f.path));
            } catch (const std::exception& e) {
                Debug::LogWarning(std::string(e.what()) + " It is skipped as a fallback font.");
            }
        }
        if (f.face && f.face->CharIndex(codepoint) != 0) return f.face;
    }
    return nullptr;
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
        Debug::LogError("The default font \"" + c.default_path + "\" is missing; labels without a font of their own draw no glyphs, and no label falls back to it.");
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
    face_.SetSize(pixelSize);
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
    if (unsigned index = face_.CharIndex(codepoint)) {
        face_.SetSize(pixel_size_);
        Draw(face_.face_, index, info);
    } else if (auto other = FontFace::FallbackWith(face_, codepoint)) {
        other->SetSize(pixel_size_);
        Draw(other->face_, other->CharIndex(codepoint), info);
    } else {
        // No face has it: the face's own missing-glyph box.
        face_.SetSize(pixel_size_);
        Draw(face_.face_, 0, info);
    }
    return glyphs_.emplace(codepoint, info).first->second;
}

// Renders glyph `glyphIndex` of `ftFace` (set to this atlas's size) into the
// atlas; line metrics stay those of the atlas's own face.
void GlyphAtlas::Draw(void* ftFace, unsigned glyphIndex, GlyphInfo& info) {
    auto* ft = static_cast<FT_Face>(ftFace);
    if (FT_Load_Glyph(ft, glyphIndex, FT_LOAD_RENDER) != 0) return;
    FT_GlyphSlot g = ft->glyph;
    info.advance = static_cast<float>(g->advance.x) / 64.f;
    info.left = g->bitmap_left;
    info.top = g->bitmap_top;
    int w = static_cast<int>(g->bitmap.width), h = static_cast<int>(g->bitmap.rows);
    if (w <= 0 || h <= 0 || g->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return;
    int ax = 0, ay = 0;
    bool placed = Reserve(w, h, ax, ay);
    while (!placed && side_ < kMaxSide) {
        Grow();
        placed = Reserve(w, h, ax, ay);
    }
    if (!placed) {
        if (!full_warned_) {
            full_warned_ = true;
            Debug::LogWarning("The glyph atlas of \"" + face_.Name() + "\" at " + std::to_string(pixel_size_) +
                              " px is full; further glyphs are not drawn.");
        }
        return;
    }
    info.width = w;
    info.height = h;
    info.atlasX = ax;
    info.atlasY = ay;
    info.inAtlas = true;
    auto& px = texture_->MutablePixels();
    for (int y = 0; y < h; ++y) {
        const unsigned char* src = g->bitmap.buffer + static_cast<long>(y) * g->bitmap.pitch;
        uint8_t* dst = px.data() + (static_cast<size_t>(ay + y) * static_cast<size_t>(side_) + static_cast<size_t>(ax)) * 4;
        for (int x = 0; x < w; ++x) dst[x * 4 + 3] = src[x];
    }
}

}  // namespace engine
