// Font fallback with real fonts: a code point a face lacks is drawn by the
// default font or a fallback font file into the face's own atlas, and only
// when no face has it by the face's missing-glyph box.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "engine/assets/font_asset.hpp"
#include "engine/assets/texture_2d.hpp"
#include "engine/ui/font_face.hpp"
#include "engine/ui/text.hpp"
#include "ui_fixture.hpp"

namespace {

const std::string kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const std::string kCjk = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
constexpr int kSize = 24;
constexpr char32_t kHuan = U'\u6B22';      // 欢: in the CJK font only
constexpr char32_t kArmenian = U'\u0531';  // Ա: in both DejaVu fonts, not the CJK font
constexpr char32_t kNowhere = U'\U0010FFFD', kNowhere2 = U'\U0010FFFE';

// A glyph as the atlas holds it.
struct Bitmap {
    float advance;
    int w, h;
    std::vector<uint8_t> alpha;
    bool operator==(const Bitmap&) const = default;
};

Bitmap Read(engine::GlyphAtlas& atlas, char32_t cp) {
    const engine::GlyphInfo& g = atlas.Glyph(cp);
    Bitmap b{g.advance, g.width, g.height, {}};
    const auto& px = atlas.texture()->Pixels();
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            b.alpha.push_back(px[(static_cast<size_t>(g.atlasY + y) * static_cast<size_t>(atlas.side()) + static_cast<size_t>(g.atlasX + x)) * 4 + 3]);
    return b;
}

bool HasInk(const Bitmap& b) {
    for (uint8_t a : b.alpha)
        if (a > 0) return true;
    return false;
}

class FontFallbackTest : public ui_test::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        for (const auto& f : {kSans, kMono, kCjk})
            if (!std::filesystem::exists(f)) GTEST_SKIP() << f << " missing (scripts/install-deps.sh installs it)";
        saved_default = engine::FontFace::DefaultFontPath();
        saved_fallbacks = engine::FontFace::FallbackFontPaths();
        junk = std::filesystem::temp_directory_path() / ("ferlow_fallback_junk_" + std::to_string(::getpid()) + ".ttf");
        std::ofstream(junk) << "not a font";
    }
    void TearDown() override {
        // A fresh default face, so no test keeps glyphs drawn with its chain.
        engine::FontFace::SetDefaultFontPath(saved_default);
        engine::FontFace::SetFallbackFontPaths(saved_fallbacks);
        std::filesystem::remove(junk);
        UiFixture::TearDown();
    }
    // A font asset of a file; each opens a face with empty atlases.
    std::shared_ptr<engine::FontAsset> Font(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return fonts.emplace_back(std::make_shared<engine::FontAsset>("Assets/Fonts/" + std::filesystem::path(path).filename().string(), bytes));
    }
    engine::GlyphAtlas& AtlasOf(const std::string& path) { return engine::FontFace::ForAsset(*Font(path))->Atlas(kSize); }
    int Count(engine::LogType type, const std::string& part) const {
        int n = 0;
        for (auto& [t, text] : logs) n += t == type && text.find(part) != std::string::npos;
        return n;
    }

    std::string saved_default;
    std::vector<std::string> saved_fallbacks;
    std::filesystem::path junk;
    std::vector<std::shared_ptr<engine::FontAsset>> fonts;
};

TEST_F(FontFallbackTest, AChineseLabelInTheDefaultFontGetsCjkGlyphsInItsOwnAtlas) {
    engine::FontFace::SetDefaultFontPath(kSans);  // a fresh default face
    ASSERT_EQ(engine::FontFace::FallbackFontPaths().front(), kCjk);  // the default list
    auto* go = Add("label", 0, 0, 200, 100);
    auto* t = go->AddComponent<engine::Text>().get();
    t->SetFontSize(kSize);
    t->SetHorizontalOverflow(engine::HorizontalWrapMode::Overflow);
    t->SetText("欢迎");
    eng->Step();

    engine::GlyphAtlas& atlas = engine::FontFace::Default()->Atlas(kSize);
    EXPECT_EQ(t->mainTexture(), atlas.texture());
    const Bitmap box = Read(atlas, kNowhere);
    engine::GlyphAtlas& cjk = AtlasOf(kCjk);
    for (char32_t cp : {kHuan, U'\u8FCE'}) {
        const Bitmap got = Read(atlas, cp);
        EXPECT_TRUE(atlas.Glyph(cp).inAtlas);
        EXPECT_TRUE(HasInk(got));
        EXPECT_NE(got, box);
        EXPECT_EQ(got, Read(cjk, cp));  // the CJK font's glyph at the label's size
    }
    ASSERT_EQ(t->mesh().vertices.size(), 8u);
    EXPECT_GT(t->mesh().vertices[1].position.x, t->mesh().vertices[0].position.x);
    // Lines keep the default font's metrics.
    const float height = t->preferredHeight();
    t->SetText("Ab");
    EXPECT_EQ(t->preferredHeight(), height);
}

TEST_F(FontFallbackTest, TheFirstFaceOfTheChainThatHasTheCodePointDrawsIt) {
    struct Case {
        const char* name;
        std::string face;  // the label's font asset; empty: the default font
        std::vector<std::string> fallbacks;
        char32_t cp;
        std::string from;  // the font expected to draw it; empty: the label face's box
    };
    const std::string missing = "/nonexistent/font.ttc";
    const Case cases[] = {
        {"no fallback files: the box, as without fallback", "", {}, kHuan, ""},
        {"missing, unreadable and lacking files are passed over", "", {missing, junk.string(), kMono, kCjk}, kHuan, kCjk},
        {"a code point no face has", "", {kMono, kCjk}, kNowhere, ""},
        {"a font asset falls back to the default font", kCjk, {}, kArmenian, kSans},
        {"the default font comes before the fallback files", kCjk, {kMono}, kArmenian, kSans},
        {"a font asset lacking Chinese reaches the fallback files", kMono, {kCjk}, kHuan, kCjk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::FontFace::SetDefaultFontPath(kSans);
        engine::FontFace::SetFallbackFontPaths(c.fallbacks);
        engine::GlyphAtlas& atlas = c.face.empty() ? engine::FontFace::Default()->Atlas(kSize) : AtlasOf(c.face);
        const Bitmap got = Read(atlas, c.cp), box = Read(atlas, kNowhere2);
        EXPECT_TRUE(HasInk(got));
        if (c.from.empty()) {
            EXPECT_EQ(got, box);
        } else {
            EXPECT_NE(got, box);
            EXPECT_EQ(got, Read(AtlasOf(c.from), c.cp));
        }
    }
    // The two DejaVu fonts' Armenian letters differ, so the order case tells them apart.
    EXPECT_NE(Read(AtlasOf(kSans), kArmenian), Read(AtlasOf(kMono), kArmenian));
}

TEST_F(FontFallbackTest, FallbackFilesOpenOnTheFirstGlyphThatNeedsThemAndProblemsAreLoggedOnce) {
    engine::FontFace::SetDefaultFontPath(kSans);
    engine::FontFace::SetFallbackFontPaths({"/nonexistent/a.ttf", "/nonexistent/b.ttf", junk.string(), kCjk});
    engine::GlyphAtlas& atlas = engine::FontFace::Default()->Atlas(kSize);
    for (char32_t cp : std::u32string_view(U"Hello")) atlas.Glyph(cp);
    EXPECT_TRUE(logs.empty());  // no fallback file touched yet

    for (char32_t cp : {kHuan, U'\u8FCE', kNowhere}) EXPECT_TRUE(HasInk(Read(atlas, cp)));
    EXPECT_EQ(Count(engine::LogType::Warning, junk.string()), 1);
    EXPECT_EQ(Count(engine::LogType::Log, "/nonexistent/"), 1);
    EXPECT_EQ(Count(engine::LogType::Error, ""), 0);
}

}  // namespace
