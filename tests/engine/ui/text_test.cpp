/*
 * Checks the mesh that a text component builds: how many quads it has, where they lie and what
 * happens when the font or the text cannot be used. Label creates a text object and runs a step,
 * after which the mesh can be read; tests that then change the text, font or size step again
 * before they look at it. The tests rely on one quad of four vertices per character, so character
 * i starts at vertex 4 × i. The UTF-8 decoder is also tested by itself, without the engine.
 */
#include "engine/ui/text.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/assets/font_asset.hpp"
#include "engine/exceptions.hpp"
#include "engine/ui/font_face.hpp"
#include "engine/ui/utf8.hpp"
#include "ui_fixture.hpp"

namespace {

using engine::TextAnchor;

class TextTest : public ui_test::UiFixture {
protected:
    // Runs a step before returning, so the mesh already matches the arguments. The pointer is not
    // owning: the component belongs to its game object.
    engine::Text* Label(const std::string& s, TextAnchor a = TextAnchor::UpperLeft, float w = 120, float h = 60) {
        auto* go = Add("label", 40, 20, w, h);
        auto* t = go->AddComponent<engine::Text>().get();
        t->SetText(s);
        t->SetAlignment(a);
        t->SetFontSize(16);
        eng->Step();
        return t;
    }
    // The bounding box of the quads that draw something.
    static engine::Rect InkBounds(const engine::Text& t) {
        // The limits start inverted so that the first vertex replaces them all. Quads without area
        // still count as points, so a mesh made only of such quads at one x has width 0.
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (auto& v : t.mesh().vertices) {
            x0 = std::min(x0, v.position.x), x1 = std::max(x1, v.position.x);
            y0 = std::min(y0, v.position.y), y1 = std::max(y1, v.position.y);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }
};

TEST_F(TextTest, OneQuadPerCharacterLineFeedsIncluded) {
    // Quads are counted per decoded character, not per byte: the last text is six bytes but two
    // characters. A line feed counts too, so "ab\ncd" needs 5 quads, which is 20 vertices and 30
    // indices.
    struct Case {
        const char* text;
        size_t quads;
    } cases[] = {{"", 0}, {"abcd", 4}, {"ab\ncd", 5}, {"a b", 3}, {"\n\n", 2}, {"h\xC3\xA9llo", 5}, {"\xE4\xB8\xAD\xE6\x96\x87", 2}};
    for (auto c : cases) {
        auto* t = Label(c.text);
        EXPECT_EQ(t->mesh().vertices.size(), 4 * c.quads) << c.text;
        EXPECT_EQ(t->mesh().indices.size(), 6 * c.quads) << c.text;
        t->gameObject()->SetActive(false);
    }
}

TEST_F(TextTest, LineFeedsStartNewLinesAndTheSecondLineStartsAtTheSameX) {
    auto* t = Label("AB\nAB");
    const auto& v = t->mesh().vertices;
    // Five quads: A, B, the line feed, A, B. Vertex 12 therefore opens the second A, and vertices
    // 8 to 11 belong to the line feed, with 8 and 10 at opposite corners.
    ASSERT_EQ(v.size(), 20u);
    // Quad 0 (first A) and quad 3 (second A) share x; the second line is lower.
    EXPECT_EQ(v[0].position.x, v[12].position.x);
    EXPECT_GT(v[0].position.y, v[12].position.y + 10);
    // The line feed's quad has no area.
    EXPECT_EQ(v[8].position, v[10].position);
}

TEST_F(TextTest, NineAnchorsPlaceTheTextInsideTheRectangle) {
    // rect: local (-0,-0) .. (120, 60) with the pivot at the lower left.
    for (int a = 0; a < 9; ++a) {
        auto* t = Label("Mg", static_cast<TextAnchor>(a));
        engine::Rect ink = InkBounds(*t);
        // The cast above depends on the anchors being numbered row by row from the upper left. For
        // example, 5 gives column 2 and row 1, the middle of the right edge.
        const int column = a % 3, row = a / 3;
        const float slack = 8;  // glyph side bearings and line gaps
        if (column == 0) {
            EXPECT_NEAR(ink.xMin(), 0, slack) << a;
        }
        if (column == 1) {
            EXPECT_NEAR(ink.center().x, 60, slack) << a;
        }
        if (column == 2) {
            EXPECT_NEAR(ink.xMax(), 120, slack) << a;
        }
        if (row == 0) {
            EXPECT_NEAR(ink.yMax(), 60, slack) << a;
        }
        if (row == 1) {
            EXPECT_NEAR(ink.center().y, 30, slack) << a;
        }
        if (row == 2) {
            EXPECT_NEAR(ink.yMin(), 0, slack) << a;
        }
        t->gameObject()->SetActive(false);
    }
}

TEST_F(TextTest, WrapsLongLinesAtSpacesWithoutDroppingCharacters) {
    auto* t = Label("aaaa bbbb cccc", TextAnchor::UpperLeft, 50, 60);
    // The two spaces keep their quads, so there are 14, and quad 10 is the first c after two
    // groups of four letters and a space. The assertion also guards the indexing below.
    ASSERT_EQ(t->mesh().vertices.size(), 14u * 4);
    float first_line_y = t->mesh().vertices[0].position.y;
    float c_line_y = t->mesh().vertices[10 * 4].position.y;
    EXPECT_LT(c_line_y, first_line_y);
    t->SetHorizontalOverflow(engine::HorizontalWrapMode::Overflow);
    eng->Step();
    EXPECT_EQ(t->mesh().vertices[10 * 4].position.y, first_line_y);
}

TEST(Utf8, MalformedSequencesBecomeReplacementCharacters) {
    // A broken sequence gives one replacement character as a whole, not one per byte: the three
    // surrogate bytes become a single U+FFFD. Decoding then resumes at the next byte that can
    // start a character, so the z after a truncated sequence is kept.
    struct Case {
        std::string in;
        std::u32string out;
    } cases[] = {
        {"abc", U"abc"},
        {"\xC3\xA9", U"\u00E9"},
        {"\xF0\x9F\x98\x80", U"\U0001F600"},
        {"a\x80z", U"a\uFFFDz"},          // stray continuation byte
        {"a\xE4\xB8", U"a\uFFFD"},         // truncated at the end
        {"\xE4\xB8z", U"\uFFFDz"},         // truncated before a letter
        {"\xC0\xAF", U"\uFFFD"},           // overlong
        {"\xED\xA0\x80", U"\uFFFD"},       // surrogate
        {"\xFF", U"\uFFFD"},
    };
    for (auto& c : cases) {
        auto got = engine::DecodeUtf8(c.in);
        EXPECT_EQ(std::u32string(got.begin(), got.end()), c.out) << c.in;
    }
}

TEST_F(TextTest, InvalidUtf8DrawsTheReplacementGlyph) {
    auto* bad = Label("\xFF");
    ASSERT_EQ(bad->mesh().vertices.size(), 4u);
    engine::Rect ink = InkBounds(*bad);
    EXPECT_GT(ink.width, 0);  // U+FFFD has a glyph in the default font
}

TEST_F(TextTest, AnUnreadableFontAssetFallsBackToTheDefaultFont) {
    // Starts like a TrueType file, but FreeType cannot read the rest.
    std::vector<uint8_t> bytes = {0, 1, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    auto font = std::make_shared<engine::FontAsset>("Assets/Fonts/broken.ttf", bytes);
    auto* t = Label("");
    t->SetFont(font);
    // Set after the font, so "Hi" is first laid out with the unreadable asset in place. The error
    // must name that asset, and the text must still get visible quads.
    t->SetText("Hi");
    eng->Step();
    EXPECT_TRUE(Logged(engine::LogType::Error, "broken.ttf"));
    EXPECT_GT(InkBounds(*t).width, 0);
}

TEST_F(TextTest, AMissingDefaultFontGivesEmptyQuadsAndOneError) {
    // The default path is static and outlives this test, so it is put back at the end. The checks
    // in between use EXPECT, since a failing ASSERT would return early and leave the false path
    // set for later tests.
    std::string saved = engine::FontFace::DefaultFontPath();
    engine::FontFace::SetDefaultFontPath("/nonexistent/font.ttf");
    auto* t = Label("abc");
    EXPECT_EQ(t->mesh().vertices.size(), 12u);
    EXPECT_EQ(InkBounds(*t).width, 0);
    EXPECT_TRUE(Logged(engine::LogType::Error, "/nonexistent/font.ttf"));
    engine::FontFace::SetDefaultFontPath(saved);
}

TEST_F(TextTest, FontSizesBelowOneDrawNothingButKeepOneQuadPerCharacter) {
    for (int size : {0, -5}) {
        auto* t = Label("ab");
        // The label was already built at size 16, so the step has to replace a visible mesh and
        // drop its texture, not merely start out empty.
        t->SetFontSize(size);
        eng->Step();
        EXPECT_EQ(t->mesh().vertices.size(), 8u);
        EXPECT_EQ(InkBounds(*t).width, 0);
        EXPECT_EQ(t->mainTexture(), nullptr);
        t->gameObject()->SetActive(false);
    }
}

TEST_F(TextTest, PreferredSizeGrowsWithTheText) {
    auto* t = Label("a");
    float w1 = t->preferredWidth(), h1 = t->preferredHeight();
    // No step follows, so the preferred size has to be measured from the new text and not from the
    // last mesh built. Four letters must exceed three times the width of one, and two lines nearly
    // double the height.
    t->SetText("aaaa\naaaa");
    EXPECT_GT(t->preferredWidth(), 3 * w1);
    EXPECT_GT(t->preferredHeight(), 1.8f * h1);
}

}  // namespace
