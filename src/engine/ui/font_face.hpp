#pragma once
// Fonts for text labels: a FreeType face opened from a font asset's bytes or
// the default font file, and per pixel size an atlas texture of the glyphs
// drawn so far (white, with the glyph's coverage as alpha). An atlas starts
// small and doubles its side when a glyph does not fit, up to kMaxSide.
// A code point a face lacks is drawn, at the same size and into the same
// atlas, by the first face of the fallback chain that has it: the default
// font, then the fallback font files (opened on the first glyph that needs
// them). FreeType starts the first time a face is opened.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class FontAsset;
class Texture2D;

struct GlyphInfo {
    float advance = 0;          // pen advance, pixels
    int left = 0, top = 0;      // bitmap offset from the pen and the baseline (y up)
    int width = 0, height = 0;  // bitmap size
    int atlasX = 0, atlasY = 0; // bitmap's top-left corner in the atlas
    bool inAtlas = false;       // false: nothing to draw (blank, or the largest atlas is full)
};

class FontFace;

class GlyphAtlas {
public:
    // The side an atlas grows to at most (4096² RGBA is 64 MiB).
    static constexpr int kMaxSide = 4096;

    GlyphAtlas(FontFace& face, int pixelSize);
    const GlyphInfo& Glyph(char32_t codepoint);
    int pixelSize() const { return pixel_size_; }
    float ascender() const { return ascender_; }
    float descender() const { return descender_; }  // negative below the baseline
    float lineHeight() const { return line_height_; }
    // Width and height in pixels; a power of two.
    int side() const { return side_; }
    // Bumps each time the side grows. Glyphs keep their pixel positions, but
    // texture coordinates made for an earlier generation are stale.
    unsigned generation() const { return generation_; }
    // The same object for the atlas's whole life; growing replaces its pixels.
    std::shared_ptr<Texture2D> texture() const { return texture_; }

private:
    void Draw(void* ftFace, unsigned glyphIndex, GlyphInfo& info);
    bool Reserve(int w, int h, int& x, int& y);
    void Grow();

    FontFace& face_;
    int pixel_size_;
    float ascender_ = 0, descender_ = 0, line_height_ = 0;
    int side_;
    unsigned generation_ = 0;
    int shelf_x_ = 1, shelf_y_ = 1, shelf_h_ = 0;
    bool full_warned_ = false;
    std::shared_ptr<Texture2D> texture_;
    std::unordered_map<char32_t, GlyphInfo> glyphs_;
};

class FontFace {
public:
    // Throws FormatException when FreeType cannot open the bytes.
    FontFace(std::vector<uint8_t> bytes, std::string name);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const std::string& Name() const { return name_; }
    GlyphAtlas& Atlas(int pixelSize);

    // The default font (DejaVu Sans), or null when its file is missing
    // (logged once). The path may be changed for tests.
    static std::shared_ptr<FontFace> Default();
    static void SetDefaultFontPath(std::string path);
    static const std::string& DefaultFontPath();
    // The face of a font asset, opened once per asset; null (logged) when
    // the asset is released or FreeType cannot read it.
    static std::shared_ptr<FontFace> ForAsset(const FontAsset& asset);
    // Font files searched after the default font for a code point a face
    // lacks, in order. By default the CJK fonts Debian installs (WenQuanYi
    // Micro Hei, Droid Sans Fallback, Noto Sans CJK). A missing file is
    // skipped; one FreeType cannot read is logged once and skipped. Setting
    // the list closes the faces opened from the old one.
    static void SetFallbackFontPaths(std::vector<std::string> paths);
    static const std::vector<std::string>& FallbackFontPaths();

private:
    friend class GlyphAtlas;
    struct FromFile {};
    FontFace(FromFile, const std::string& path);
    // The glyph index of the code point in this face; 0 when it lacks it.
    unsigned CharIndex(char32_t codepoint) const;
    void SetSize(int pixelSize);
    // The first face after `self` in the fallback chain that has the code
    // point, or null when none has it.
    static std::shared_ptr<FontFace> FallbackWith(const FontFace& self, char32_t codepoint);

    void* face_ = nullptr;  // FT_Face
    int current_size_ = 0;
    std::vector<uint8_t> bytes_;
    std::string name_;
    std::unordered_map<int, std::unique_ptr<GlyphAtlas>> atlases_;
};

}  // namespace engine
