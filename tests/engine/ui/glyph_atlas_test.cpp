// Glyph atlases that grow: labels with many distinct glyphs at large sizes,
// with the real default font. Each test opens its own face (a font asset of
// the default font's bytes), so its atlases start empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/assets/font_asset.hpp"
#include "engine/assets/texture_2d.hpp"
#include "engine/ui/font_face.hpp"
#include "engine/ui/text.hpp"
#include "ui_fixture.hpp"

namespace {

// A quad's place in the atlas, in texels, read back from its coordinates.
struct TexelRect {
    int x0, y0, x1, y1;
};

class GlyphAtlasTest : public ui_test::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        std::ifstream in(engine::FontFace::DefaultFontPath(), std::ios::binary);
        if (!in) GTEST_SKIP() << "default font missing";
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        NewFont();
    }
    // A font asset of its own opens a face of its own, with empty atlases.
    void NewFont() { font = std::make_shared<engine::FontAsset>("Assets/Fonts/DejaVuSans.ttf", bytes); }
    engine::GlyphAtlas& Atlas(int size) { return engine::FontFace::ForAsset(*font)->Atlas(size); }

    engine::Text* Label(const std::string& s, int size, float y = 0) {
        auto* go = Add("label", 0, y, 100, 100);
        auto* t = go->AddComponent<engine::Text>().get();
        t->SetFont(font);
        t->SetFontSize(size);
        t->SetHorizontalOverflow(engine::HorizontalWrapMode::Overflow);
        t->SetText(s);
        return t;
    }

    // Quad q of the label's mesh (TL, TR, BR, BL) in atlas texels; fails the
    // test unless the coordinates land on whole texels of the current texture.
    static TexelRect Texels(const engine::Text& t, size_t q) {
        const auto& v = t.mesh().vertices;
        const auto tex = t.mainTexture();
        const float w = static_cast<float>(tex->width()), h = static_cast<float>(tex->height());
        const float fx0 = v[q * 4].uv0.x * w, fx1 = v[q * 4 + 2].uv0.x * w;
        const float fy0 = (1 - v[q * 4].uv0.y) * h, fy1 = (1 - v[q * 4 + 2].uv0.y) * h;
        for (float f : {fx0, fx1, fy0, fy1}) EXPECT_NEAR(f, std::round(f), 1e-3f) << "quad " << q;
        return {static_cast<int>(std::lround(fx0)), static_cast<int>(std::lround(fy0)), static_cast<int>(std::lround(fx1)),
                static_cast<int>(std::lround(fy1))};
    }
    static float QuadWidth(const engine::Text& t, size_t q) {
        return t.mesh().vertices[q * 4 + 1].position.x - t.mesh().vertices[q * 4].position.x;
    }
    static float QuadHeight(const engine::Text& t, size_t q) {
        return t.mesh().vertices[q * 4].position.y - t.mesh().vertices[q * 4 + 3].position.y;
    }
    // The alpha (coverage) of the texels under quad q, row by row.
    static std::vector<uint8_t> Coverage(const engine::Text& t, size_t q) {
        const TexelRect r = Texels(t, q);
        const auto tex = t.mainTexture();
        std::vector<uint8_t> out;
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x)
                out.push_back(tex->Pixels()[(static_cast<size_t>(y) * static_cast<size_t>(tex->width()) + static_cast<size_t>(x)) * 4 + 3]);
        return out;
    }
    // Every quad has area, maps one to one onto its texels, and those hold ink.
    static void ExpectEveryGlyphDrawn(const engine::Text& t, size_t quads) {
        ASSERT_EQ(t.mesh().vertices.size(), quads * 4);
        for (size_t q = 0; q < quads; ++q) {
            const TexelRect r = Texels(t, q);
            ASSERT_GT(QuadWidth(t, q), 0) << "quad " << q;
            ASSERT_GT(QuadHeight(t, q), 0) << "quad " << q;
            EXPECT_EQ(static_cast<float>(r.x1 - r.x0), QuadWidth(t, q)) << "quad " << q;
            EXPECT_EQ(static_cast<float>(r.y1 - r.y0), QuadHeight(t, q)) << "quad " << q;
            auto cov = Coverage(t, q);
            EXPECT_TRUE(std::any_of(cov.begin(), cov.end(), [](uint8_t a) { return a > 0; })) << "quad " << q;
        }
    }

    std::vector<uint8_t> bytes;
    std::shared_ptr<engine::FontAsset> font;
};

// Letters and digits: 62 distinct glyphs, about three 256² atlases' worth at 64 px.
std::string Alphanumerics() {
    std::string s;
    for (char c = 'A'; c <= 'Z'; ++c) s += c;
    for (char c = 'a'; c <= 'z'; ++c) s += c;
    for (char c = '0'; c <= '9'; ++c) s += c;
    return s;
}

TEST_F(GlyphAtlasTest, AFirstAtlasIsSmallAndGrowsInPlaceUntilEveryGlyphFits) {
    for (int size : {14, 64}) {
        EXPECT_EQ(Atlas(size).side(), 256) << size;
        EXPECT_EQ(Atlas(size).texture()->Pixels().size(), 256u * 256 * 4) << size;
    }
    auto texture = Atlas(64).texture();
    auto* t = Label(Alphanumerics(), 64);
    eng->Step();
    EXPECT_GT(Atlas(64).side(), 256);
    EXPECT_GT(Atlas(64).generation(), 0u);
    EXPECT_EQ(t->mainTexture(), texture);  // holders keep a valid texture
    EXPECT_EQ(texture->width(), Atlas(64).side());
    ExpectEveryGlyphDrawn(*t, 62);
    EXPECT_FALSE(Logged(engine::LogType::Warning, "is full"));
}

TEST_F(GlyphAtlasTest, ALabelBuiltBeforeAGrowthSamplesTheSameTexelsAfterIt) {
    // The growth comes from another label rebuilt in the same UI pass (this
    // label is not dirty then), or from a layout query between frames.
    for (bool in_ui_pass : {true, false}) {
        NewFont();
        auto* early = Label("Hello", 64, 50);
        eng->Step();
        ASSERT_EQ(Atlas(64).side(), 256);
        std::vector<std::vector<uint8_t>> before;
        for (size_t q = 0; q < 5; ++q) before.push_back(Coverage(*early, q));

        auto* late = Label(Alphanumerics(), 64);
        if (!in_ui_pass) late->preferredWidth();
        eng->Step();
        ASSERT_GT(Atlas(64).side(), 256) << in_ui_pass;
        for (size_t q = 0; q < 5; ++q) EXPECT_EQ(Coverage(*early, q), before[q]) << "quad " << q << " " << in_ui_pass;
        ExpectEveryGlyphDrawn(*late, 62);
        early->gameObject()->SetActive(false);
        late->gameObject()->SetActive(false);
    }
}

TEST_F(GlyphAtlasTest, AFullLargestAtlasWarnsOnceAndLeavesTheRestWithoutArea) {
    const int size = 512;
    EXPECT_LT(Atlas(size).side(), engine::GlyphAtlas::kMaxSide);
    // Latin, Greek and Cyrillic letters, more than a 4096² atlas holds at 512 px.
    std::u32string cps;
    for (char32_t c = U'A'; c <= U'Z'; ++c) cps += c;
    for (char32_t c = U'a'; c <= U'z'; ++c) cps += c;
    for (char32_t c = 0xC0; c <= 0xFF; ++c) cps += c;
    for (char32_t c = 0x391; c <= 0x3A9; ++c)
        if (c != 0x3A2) cps += c;
    for (char32_t c = 0x410; c <= 0x44F; ++c) cps += c;
    auto utf8 = [](const std::u32string& s) {
        std::string out;
        for (char32_t c : s) {
            if (c < 0x80) out += static_cast<char>(c);
            else out += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
        }
        return out;
    };
    const size_t half = cps.size() / 2;
    auto* first = Label(utf8(cps.substr(0, half)), size);
    auto* second = Label(utf8(cps.substr(half)), size);
    eng->Step();
    EXPECT_EQ(Atlas(size).side(), engine::GlyphAtlas::kMaxSide);
    int warnings = 0;
    for (auto& [type, text] : logs) warnings += type == engine::LogType::Warning && text.find("is full") != std::string::npos;
    EXPECT_EQ(warnings, 1);

    size_t drawn = 0, blank = 0;
    for (auto* t : {first, second})
        for (size_t q = 0; q < t->mesh().vertices.size() / 4; ++q) {
            if (QuadWidth(*t, q) > 0) {
                ++drawn;
                auto cov = Coverage(*t, q);
                EXPECT_TRUE(std::any_of(cov.begin(), cov.end(), [](uint8_t a) { return a > 0; }));
            } else {
                ++blank;
                EXPECT_EQ(QuadHeight(*t, q), 0);
            }
        }
    EXPECT_EQ(drawn + blank, cps.size());
    EXPECT_GT(drawn, 0u);
    EXPECT_GT(blank, 0u);
}

}  // namespace
