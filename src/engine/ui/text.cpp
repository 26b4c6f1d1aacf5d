#include "engine/ui/text.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "engine/assets/font_asset.hpp"
#include "engine/assets/texture_2d.hpp"
#include "engine/ui/canvas_update_registry.hpp"
#include "engine/ui/font_face.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/utf8.hpp"

namespace engine {

namespace {
// Labels whose mesh was made with an atlas: the ones a growth can make stale.
// Never freed, so labels outliving static destruction can still leave it.
std::unordered_set<Text*>& Built() {
    static auto* s = new std::unordered_set<Text*>;
    return *s;
}
bool g_refreshing = false;
}  // namespace

Text::~Text() { Built().erase(this); }

void Text::RefreshStale(const GlyphAtlas& atlas) {
    if (g_refreshing) return;  // the outer loop below sees this growth too
    g_refreshing = true;
    const bool now = CanvasUpdateRegistry::IsRebuildingGraphics();
    // A rebuilt label may grow the atlas again (its text changed too): repeat
    // until a pass leaves the generation alone. Sides double, so this ends.
    for (;;) {
        const unsigned generation = atlas.generation();
        // Held weakly: a rebuild runs mesh modifiers, which may destroy labels.
        std::vector<std::pair<Text*, std::weak_ptr<Object>>> stale;
        for (Text* t : Built())
            if (t->built_.atlas == &atlas && t->built_.generation != generation && !t->populating_)
                stale.emplace_back(t, t->weak_from_this());
        for (auto& [t, w] : stale) {
            auto alive = w.lock();
            if (!alive || t->IsDestroyed()) continue;
            t->SetVerticesDirty();
            if (now && t->isActiveAndEnabled()) t->Rebuild();
        }
        if (atlas.generation() == generation) break;
    }
    g_refreshing = false;
}

void Text::SetText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    SetVerticesDirty();
    SetLayoutDirty();
}

void Text::SetFont(std::shared_ptr<FontAsset> font) {
    if (font == font_) return;
    font_ = std::move(font);
    face_resolved_ = false;
    SetAllDirty();
}

void Text::SetFontSize(int size) {
    if (size == font_size_) return;
    font_size_ = size;
    SetVerticesDirty();
    SetLayoutDirty();
}

void Text::SetAlignment(TextAnchor a) {
    if (a == alignment_) return;
    alignment_ = a;
    SetVerticesDirty();
}

void Text::SetLineSpacing(float s) {
    if (s == line_spacing_) return;
    line_spacing_ = s;
    SetVerticesDirty();
    SetLayoutDirty();
}

void Text::SetHorizontalOverflow(HorizontalWrapMode m) {
    if (m == wrap_) return;
    wrap_ = m;
    SetVerticesDirty();
    SetLayoutDirty();
}

int Text::EffectiveSize() const { return std::min(font_size_, 512); }

GlyphAtlas* Text::Atlas() const {
    if (EffectiveSize() < 1) return nullptr;
    if (!face_resolved_ || face_for_ != font_.get()) {
        face_resolved_ = true;
        face_for_ = font_.get();
        face_ = font_ ? FontFace::ForAsset(*font_) : nullptr;
        if (!face_) face_ = FontFace::Default();
    }
    return face_ ? &face_->Atlas(EffectiveSize()) : nullptr;
}

std::shared_ptr<Texture2D> Text::mainTexture() const {
    GlyphAtlas* atlas = Atlas();
    return atlas ? atlas->texture() : nullptr;
}

Text::Layout Text::LayOut(float wrapWidth) const {
    Layout out;
    std::vector<char32_t> cps = DecodeUtf8(text_);
    GlyphAtlas* atlas = Atlas();
    static const GlyphInfo kNone{};
    std::vector<const GlyphInfo*> glyphs(cps.size(), &kNone);
    std::vector<float> advance(cps.size(), 0.f);
    float space = atlas ? atlas->Glyph(U' ').advance : 0.f;
    for (size_t i = 0; i < cps.size(); ++i) {
        char32_t c = cps[i];
        if (c == U'\n' || c == U'\r' || !atlas) continue;
        if (c == U'\t') {
            advance[i] = space * 4;
            continue;
        }
        glyphs[i] = &atlas->Glyph(c);
        advance[i] = glyphs[i]->advance;
    }

    // Lines as [begin, end) ranges of characters; a line feed ends its line.
    struct Line {
        size_t begin, end;
        float width;
    };
    std::vector<Line> lines;
    const bool wrap = wrap_ == HorizontalWrapMode::Wrap && wrapWidth > 0;
    size_t begin = 0;
    float width = 0;
    size_t last_space = SIZE_MAX;  // index after which the line may break
    for (size_t i = 0; i < cps.size(); ++i) {
        char32_t c = cps[i];
        if (c == U'\n') {
            lines.push_back({begin, i + 1, width});
            begin = i + 1, width = 0, last_space = SIZE_MAX;
            continue;
        }
        bool blank = c == U' ' || c == U'\t';
        if (wrap && !blank && width + advance[i] > wrapWidth && i > begin) {
            size_t cut = last_space != SIZE_MAX ? last_space + 1 : i;
            float w = 0;
            for (size_t k = begin; k < cut; ++k) w += advance[k];
            lines.push_back({begin, cut, w});
            begin = cut;
            width = 0;
            for (size_t k = begin; k < i; ++k) width += advance[k];
            last_space = SIZE_MAX;
        }
        if (blank) last_space = i;
        width += advance[i];
    }
    lines.push_back({begin, cps.size(), width});

    const float asc = atlas ? atlas->ascender() : 0.f;
    const float desc = atlas ? atlas->descender() : 0.f;
    const float line_h = (atlas ? atlas->lineHeight() : 0.f) * line_spacing_;
    const float block_h = lines.empty() ? 0.f : line_h * static_cast<float>(lines.size() - 1) + (asc - desc);
    out.height = block_h;
    for (auto& l : lines) out.width = std::max(out.width, l.width);

    Rect r = rectTransform() ? rectTransform()->rect() : Rect{};
    const int a = static_cast<int>(alignment_);
    const int column = a % 3, row = a / 3;
    float top = row == 0 ? r.yMax() : row == 1 ? r.center().y + block_h * 0.5f : r.yMin() + block_h;
    out.chars.resize(cps.size());
    for (size_t li = 0; li < lines.size(); ++li) {
        const Line& l = lines[li];
        float start = column == 0 ? r.xMin() : column == 1 ? r.center().x - l.width * 0.5f : r.xMax() - l.width;
        // Whole pixels, so glyph bitmaps map one to one onto the target.
        float pen = std::round(start);
        float baseline = std::round(top - asc - line_h * static_cast<float>(li));
        for (size_t i = l.begin; i < l.end; ++i) {
            const GlyphInfo* g = glyphs[i];
            Placed& p = out.chars[i];
            p.glyph = g;
            if (g->inAtlas) {
                p.x0 = pen + static_cast<float>(g->left);
                p.x1 = p.x0 + static_cast<float>(g->width);
                p.y1 = baseline + static_cast<float>(g->top);
                p.y0 = p.y1 - static_cast<float>(g->height);
            } else {
                p.x0 = p.x1 = pen;
                p.y0 = p.y1 = baseline;
            }
            pen += advance[i];
        }
    }
    return out;
}

// Laying out draws new glyphs into the atlas, which may grow it: labels
// built for its old size are refreshed.
Text::Layout Text::LayOutNoticingGrowth(float wrapWidth) const {
    const GlyphAtlas* atlas = Atlas();
    const unsigned generation = atlas ? atlas->generation() : 0;
    Layout layout = LayOut(wrapWidth);
    if (atlas && atlas->generation() != generation) RefreshStale(*atlas);
    return layout;
}

float Text::preferredWidth() const { return LayOutNoticingGrowth(0).width; }

float Text::preferredHeight() const {
    auto* rt = rectTransform();
    return LayOutNoticingGrowth(rt ? rt->rect().width : 0).height;
}

void Text::OnPopulateMesh(VertexHelper& vh) {
    populating_ = true;
    const GlyphAtlas* atlas = Atlas();
    const unsigned generation = atlas ? atlas->generation() : 0;
    FillMesh(vh);
    if (atlas && atlas->generation() != generation) {
        RefreshStale(*atlas);
        // A label rebuilt there may have grown the atlas again; this one's
        // glyphs are all in it now, so one more fill cannot grow it.
        if (built_.generation != atlas->generation()) FillMesh(vh);
    }
    populating_ = false;
}

void Text::FillMesh(VertexHelper& vh) {
    vh.Clear();
    auto* rt = rectTransform();
    Layout layout = LayOut(rt ? rt->rect().width : 0);
    GlyphAtlas* atlas = Atlas();
    if (atlas) {
        built_.atlas = atlas;
        built_.generation = atlas->generation();
        Built().insert(this);
    }
    const float side = atlas ? static_cast<float>(atlas->side()) : 1.f;
    const Color32 c = ToVertexColor(color());
    // One quad per character: the mesh's exact size, with no doubling
    // series and no spare room kept with the label.
    vh.Reserve(layout.chars.size() * 4, layout.chars.size() * 6);
    for (const Placed& p : layout.chars) {
        float u0 = 0, u1 = 0, v0 = 0, v1 = 0;
        if (p.glyph->inAtlas) {
            u0 = static_cast<float>(p.glyph->atlasX) / side;
            u1 = static_cast<float>(p.glyph->atlasX + p.glyph->width) / side;
            v1 = 1.f - static_cast<float>(p.glyph->atlasY) / side;  // v = 1 is the atlas's top row
            v0 = 1.f - static_cast<float>(p.glyph->atlasY + p.glyph->height) / side;
        }
        UIVertex q[4];
        q[0].position = {p.x0, p.y1, 0}, q[0].uv0 = {u0, v1};
        q[1].position = {p.x1, p.y1, 0}, q[1].uv0 = {u1, v1};
        q[2].position = {p.x1, p.y0, 0}, q[2].uv0 = {u1, v0};
        q[3].position = {p.x0, p.y0, 0}, q[3].uv0 = {u0, v0};
        for (auto& v : q) v.color = c;
        vh.AddUIVertexQuad(q);
    }
}

}  // namespace engine
