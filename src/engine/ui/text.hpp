#pragma once
// A text label: the text laid out with a font at a pixel size, aligned to
// one of nine anchors in its rectangle, line feeds splitting lines (and, when
// wrapping, long lines broken at spaces). Its mesh holds exactly one quad per
// character, line feeds included; characters that draw nothing (spaces, line
// feeds, glyphs the atlas cannot hold) get a quad without area at the pen.
// Malformed UTF-8 shows as U+FFFD. When a glyph atlas grows, every label
// whose mesh was made for its old side is rebuilt before it is drawn again.
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/graphic.hpp"

namespace engine {

class FontAsset;
class FontFace;
class GlyphAtlas;

enum class TextAnchor : int {
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
};

enum class HorizontalWrapMode : int { Wrap = 0, Overflow = 1 };

class Text : public Cloneable<Text, MaskableGraphic> {
public:
    Text() = default;
    Text(const Text& other) = default;
    ~Text() override;
    const char* TypeName() const override { return "Text"; }

    const std::string& text() const { return text_; }
    void SetText(std::string text);
    // The font asset; none (or one that cannot be read, logged) uses the
    // default font. Without any font the quads have no area.
    std::shared_ptr<FontAsset> font() const { return font_; }
    void SetFont(std::shared_ptr<FontAsset> font);
    // Pixels; sizes below 1 lay out nothing visible, sizes above 512 draw at 512.
    int fontSize() const { return font_size_; }
    void SetFontSize(int size);
    TextAnchor alignment() const { return alignment_; }
    void SetAlignment(TextAnchor a);
    float lineSpacing() const { return line_spacing_; }
    void SetLineSpacing(float s);
    HorizontalWrapMode horizontalOverflow() const { return wrap_; }
    void SetHorizontalOverflow(HorizontalWrapMode m);
    // Kept for scenes that set it; markup is shown as typed.
    bool supportRichText = false;

    std::shared_ptr<Texture2D> mainTexture() const override;
    bool alignsToPixels() const override { return true; }
    // Width of the longest line without wrapping; height of all lines at the
    // current width (wrapping when on).
    float preferredWidth() const override;
    float preferredHeight() const override;

protected:
    void OnPopulateMesh(VertexHelper& vh) override;

private:
    struct Placed {
        float x0, y0, x1, y1;  // local rectangle (y up)
        const struct GlyphInfo* glyph;
    };
    struct Layout {
        std::vector<Placed> chars;
        float width = 0, height = 0;
    };
    // The atlas and generation the mesh's texture coordinates were made for;
    // a copy has no mesh yet, so it starts with none.
    struct BuiltWith {
        const GlyphAtlas* atlas = nullptr;
        unsigned generation = 0;
        BuiltWith() = default;
        BuiltWith(const BuiltWith&) {}
        BuiltWith& operator=(const BuiltWith&) { return *this; }
    };
    GlyphAtlas* Atlas() const;
    Layout LayOut(float wrapWidth) const;
    Layout LayOutNoticingGrowth(float wrapWidth) const;
    void FillMesh(VertexHelper& vh);
    int EffectiveSize() const;
    // After `atlas` grew: marks every label built for an older generation
    // dirty, and rebuilds it at once when the UI pass is already rebuilding
    // graphics (it would otherwise be drawn once with stale coordinates).
    static void RefreshStale(const GlyphAtlas& atlas);

    std::string text_;
    std::shared_ptr<FontAsset> font_;
    int font_size_ = 14;
    TextAnchor alignment_ = TextAnchor::UpperLeft;
    float line_spacing_ = 1;
    HorizontalWrapMode wrap_ = HorizontalWrapMode::Wrap;
    mutable std::shared_ptr<FontFace> face_;
    mutable const FontAsset* face_for_ = nullptr;
    mutable bool face_resolved_ = false;
    BuiltWith built_;
    bool populating_ = false;
};

}  // namespace engine
