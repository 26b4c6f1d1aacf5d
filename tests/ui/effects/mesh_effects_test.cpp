// TextSpacing, UIGradient and UIPolygon on real graphics, rebuilt by the
// engine's UI pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine/assets/texture_2d.hpp"
#include "engine/exceptions.hpp"
#include "engine/render/texture_readback.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_fixture.hpp"
#include "ui/text_spacing.hpp"
#include "ui/ui_gradient.hpp"
#include "ui/ui_polygon.hpp"

namespace {

using engine::TextAnchor;
using Script::TextSpacing;
using Script::UIGradient;
using Script::UIPolygon;

// Adds nothing to the UI fixture. It is the common base of the plain tests and of the two
// parameterised suites below, which mix in their own parameter type.
class MeshEffectsTest : public ui_test::UiFixture {};

// ---------- TextSpacing ----------

struct SpacingCase {
    // Becomes the suffix of the test's name through the generator at the instantiation, so it must
    // be unique in the suite and made of letters, digits or underscores.
    const char* name;
    const char* text;
    TextAnchor anchor;
    std::vector<float> shifts;  // per quad, line breaks included
};

class TextSpacingShifts : public MeshEffectsTest, public ::testing::WithParamInterface<SpacingCase> {};

// Builds the same label twice, first without the effect and then with it, and compares the two
// meshes vertex by vertex. Only differences are checked, so the expected numbers do not depend on
// the font's glyph widths.
TEST_P(TextSpacingShifts, MovesEachCharacterBySpacingTimesItsPlace) {
    const SpacingCase& c = GetParam();
    auto* go = Add("label", 0, 0, 190, 90);
    auto* text = go->AddComponent<engine::Text>().get();
    text->SetText(c.text);
    text->SetAlignment(c.anchor);
    eng->Step();
    // A copy, because the rebuild below replaces the label's mesh. A reference here would compare
    // the new mesh with itself.
    const std::vector<engine::UIVertex> before = text->mesh().vertices;
    // Four vertices make a quad, and a line break has a quad of its own: "ab\ncd" has five shifts
    // and so needs 20 vertices.
    ASSERT_EQ(before.size(), 4 * c.shifts.size());

    // The value is set before the next step, so the rebuild already uses 2. Each expected shift is
    // a multiple of it.
    go->AddComponent<TextSpacing>()->Spacing = 2;
    eng->Step();  // enabling the effect asks the label for a rebuild
    const std::vector<engine::UIVertex>& after = text->mesh().vertices;
    ASSERT_EQ(after.size(), before.size());
    for (size_t v = 0; v < after.size(); ++v) {
        // The division gives all four corners of a quad the same shift: vertices 4 to 7 read
        // shifts[1]. The glyph moves without being stretched.
        EXPECT_FLOAT_EQ(after[v].position.x - before[v].position.x, c.shifts[v / 4]) << "vertex " << v;
        EXPECT_EQ(after[v].position.y, before[v].position.y);
        EXPECT_EQ(after[v].color, before[v].color);
        EXPECT_EQ(after[v].uv0, before[v].uv0);
    }
}

// With n characters in a line and spacing 2, character i moves by 2i when left aligned, 2(i - (n -
// 1) / 2) when centred and 2(i - (n - 1)) when right aligned. For the first of "abcd" that is 0,
// -3 and -6. The break's quad takes the place after its line's last character, hence the 2 in the
// middle of RightTwoLines.
INSTANTIATE_TEST_SUITE_P(
    Alignments, TextSpacingShifts,
    ::testing::Values(SpacingCase{"LeftFour", "abcd", TextAnchor::UpperLeft, {0, 2, 4, 6}},
                      SpacingCase{"CentreFour", "abcd", TextAnchor::MiddleCenter, {-3, -1, 1, 3}},
                      SpacingCase{"CentreThree", "abc", TextAnchor::LowerCenter, {-2, 0, 2}},
                      SpacingCase{"RightFour", "abcd", TextAnchor::MiddleRight, {-6, -4, -2, 0}},
                      // The second line counts from 0 again after the break's quad.
                      SpacingCase{"LeftTwoLines", "ab\ncd", TextAnchor::LowerLeft, {0, 2, 4, 0, 2}},
                      SpacingCase{"RightTwoLines", "ab\ncd", TextAnchor::UpperRight, {-2, 0, 2, -2, 0}},
                      // Characters, not bytes: two-byte letters count once.
                      SpacingCase{"LeftUtf8", "\xC3\xA9\xC3\xA9x", TextAnchor::UpperLeft, {0, 2, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MeshEffectsTest, TextSpacingWithoutALabelLogsAndLeavesTheMeshAlone) {
    auto* go = Add("image", 0, 0, 40, 20);
    auto* image = go->AddComponent<engine::Image>().get();
    auto* spacing = go->AddComponent<TextSpacing>().get();
    eng->Step();
    EXPECT_TRUE(Logged(engine::LogType::Error, "Missing Text component"));
    engine::VertexHelper vh(image->mesh());
    // Called by hand after the frame, so that the effect's own handling of an object without a
    // label is tested and not just what the UI pass did with it.
    spacing->ModifyMesh(vh);
    EXPECT_EQ(vh.Vertices(), image->mesh().vertices);
}

TEST_F(MeshEffectsTest, DisabledEffectsChangeNothing) {
    auto* go = Add("label", 0, 0, 190, 40);
    auto* text = go->AddComponent<engine::Text>().get();
    text->SetText("abc");
    auto spacing = go->AddComponent<TextSpacing>();
    spacing->Spacing = 5;
    // Both effects are switched off before the first step, so the label's mesh is built without
    // either having been enabled during a frame.
    spacing->SetEnabled(false);
    auto gradient = go->AddComponent<UIGradient>();
    gradient->gradient = std::make_shared<engine::Gradient>();
    // A single red key would turn the white label red throughout, so a gradient that ran by
    // mistake could not go unnoticed.
    gradient->gradient->SetKeys({{engine::Color::red(), 0}}, {});
    gradient->SetEnabled(false);
    eng->Step();
    engine::VertexHelper vh(text->mesh());
    // The direct calls bypass whatever the UI pass does with disabled effects: ModifyMesh itself
    // has to leave the vertices as they are.
    spacing->ModifyMesh(vh);
    gradient->ModifyMesh(vh);
    EXPECT_EQ(vh.Vertices(), text->mesh().vertices);
    // Needed beside the comparison above. Had the step already painted the label red, a second
    // painting would give equal meshes and only this line would fail.
    EXPECT_EQ(vh.Vertices()[0].color, (engine::Color32{255, 255, 255, 255}));
}

// ---------- UIGradient ----------

std::shared_ptr<engine::Gradient> RedToBlue() {
    auto g = std::make_shared<engine::Gradient>();
    // Colour keys come first, then alpha keys. Alpha is 1 at both ends, which is why every colour
    // expected from this gradient has alpha 255.
    g->SetKeys({{engine::Color::red(), 0}, {engine::Color::blue(), 1}}, {{1, 0}, {1, 1}});
    return g;
}

// The image under test is a single quad, so its vertices have just two different coordinates along
// either axis, and two expected colours describe the whole result.
struct GradientCase {
    UIGradient::Type type;
    float offset;
    engine::Color32 low, high;  // bottom (left) and top (right) vertices
};

class GradientColours : public MeshEffectsTest, public ::testing::WithParamInterface<GradientCase> {};

TEST_P(GradientColours, ReplacesVertexColoursAlongTheAxis) {
    const GradientCase& c = GetParam();
    auto* go = Add("image", 10, 10, 60, 30);
    auto* image = go->AddComponent<engine::Image>().get();
    image->SetColor({0.2f, 0.9f, 0.2f, 0.5f});  // replaced, not blended
    auto g = go->AddComponent<UIGradient>();
    g->GradientType = c.type;
    g->Offset = c.offset;
    g->gradient = RedToBlue();
    eng->Step();
    const auto& verts = image->mesh().vertices;
    ASSERT_EQ(verts.size(), 4u);
    // Selects the axis the gradient runs along: y for the vertical type, x for the horizontal one.
    auto coordinate = [&](const engine::UIVertex& v) {
        return c.type == UIGradient::Type::Vertical ? v.position.y : v.position.x;
    };
    // The low edge is searched for, so the test does not rely on the order in which the image
    // emits its corners. The exact comparison below is sound because this value is taken from the
    // vertices themselves.
    float lowest = coordinate(verts[0]);
    for (const auto& v : verts) lowest = std::min(lowest, coordinate(v));
    for (const auto& v : verts)
        EXPECT_EQ(v.color, coordinate(v) == lowest ? c.low : c.high) << v.position.x << "," << v.position.y;
}

INSTANTIATE_TEST_SUITE_P(
    Axes, GradientColours,
    ::testing::Values(GradientCase{UIGradient::Type::Vertical, 0, {255, 0, 0, 255}, {0, 0, 255, 255}},
                      GradientCase{UIGradient::Type::Horizontal, 0, {255, 0, 0, 255}, {0, 0, 255, 255}},
                      // Offset 0.5: bottom reads -0.5 (first key), top 0.5 (halfway,
                      // 127.5 rounds to the even 128).
                      GradientCase{UIGradient::Type::Vertical, 0.5f, {255, 0, 0, 255}, {128, 0, 128, 255}}));

// All vertices share y = 7, so the vertical extent is zero and a relative height cannot be found
// by dividing by it. The expected colour is the one for height 0: 0 - (-0.5) = 0.5, halfway from
// red to blue, where 127.5 rounds to 128.
TEST_F(MeshEffectsTest, GradientOverOneHeightReadsAtMinusOffset) {
    auto g = Add("flat", 0, 0, 10, 10)->AddComponent<UIGradient>();
    g->gradient = RedToBlue();
    g->Offset = -0.5f;
    eng->Step();
    engine::VertexHelper vh;
    // The starting colour differs from the expected one in all four channels, alpha included, so a
    // vertex that was skipped would show.
    for (float x : {0.f, 10.f, 20.f}) vh.AddVert({x, 7, 0}, {1, 2, 3, 4}, {});
    vh.AddTriangle(0, 1, 2);
    g->ModifyMesh(vh);
    for (const auto& v : vh.Vertices()) EXPECT_EQ(v.color, (engine::Color32{128, 0, 128, 255}));
}

TEST_F(MeshEffectsTest, GradientWithoutAGradientOrWithAnUnknownTypeLeavesColours) {
    auto* go = Add("image", 0, 0, 20, 20);
    auto* image = go->AddComponent<engine::Image>().get();
    auto g = go->AddComponent<UIGradient>();
    eng->Step();
    // The component is enabled during this step but its gradient pointer is still empty, and the
    // image keeps its default white.
    EXPECT_EQ(image->mesh().vertices[0].color, (engine::Color32{255, 255, 255, 255}));
    g->gradient = RedToBlue();
    // The gradient is now set, so the type is the sole reason left for the colours to stay. The
    // cast yields a value that is neither Vertical nor Horizontal.
    g->GradientType = static_cast<UIGradient::Type>(7);
    engine::VertexHelper vh(image->mesh());
    g->ModifyMesh(vh);
    EXPECT_EQ(vh.Vertices(), image->mesh().vertices);
}

// ---------- UIPolygon ----------

class PolygonTest : public MeshEffectsTest {
protected:
    // A 100 × 60 polygon with its pivot in the middle, after one frame.
    UIPolygon* Polygon() {
        auto* go = Add("poly", 50, 20, 100, 60);
        // With the pivot in the middle the polygon's local origin is its centre, which lets Rim
        // measure distances and angles straight from the vertex positions.
        Rt(go)->SetPivot({0.5f, 0.5f});
        return go->AddComponent<UIPolygon>().get();
    }
    // Vertex 1 of every quad: the rim points, as (distance, angle in degrees).
    static std::vector<std::pair<float, float>> Rim(const UIPolygon& p) {
        std::vector<std::pair<float, float>> out;
        const auto& v = p.mesh().vertices;
        // The bound skips an incomplete last quad, and written as a sum it also holds for an empty
        // mesh, where size() - 3 would wrap around.
        for (size_t q = 0; q + 3 < v.size(); q += 4) {
            const auto pos = v[q + 1].position;
            float deg = std::atan2(pos.y, pos.x) * 180 / std::numbers::pi_v<float>;
            // atan2 gives -180 to 180, and this maps the negative half upwards, so -90 becomes
            // 270. The small margin leaves a rounding error just below 0 where it is instead of
            // turning it into nearly 360.
            if (deg < -0.01f) deg += 360;
            out.push_back({std::hypot(pos.x, pos.y), deg});
        }
        return out;
    }
};

TEST_F(PolygonTest, RegularSquareFitsTheShorterSideOnTheOppositeSide) {
    UIPolygon* p = Polygon();
    p->DrawPolygon(4);
    eng->Step();
    // The shorter side of 100 × 60 is the diameter, so the rim points below lie at 30.
    EXPECT_FLOAT_EQ(p->Size(), 60);
    auto rim = Rim(*p);
    ASSERT_EQ(rim.size(), 5u);  // sides + 1 quads, the last closing the fan
    const float angles[] = {180, 270, 0, 90, 180};
    for (size_t i = 0; i < rim.size(); ++i) {
        EXPECT_NEAR(rim[i].first, 30, 1e-3) << i;
        // Both sides are shifted by 0.01 before wrapping, so an angle a hair below zero is not
        // compared as one near 360.
        EXPECT_NEAR(std::fmod(rim[i].second + 0.01f, 360.f), angles[i] + 0.01f, 0.05) << i;
    }
    // A fan from the centre; the first quad starts there and has no area.
    const auto& v = p->mesh().vertices;
    EXPECT_EQ(v[0].position, (engine::Vector3{0, 0, 0}));
    EXPECT_EQ(v[2].position, (engine::Vector3{0, 0, 0}));
    EXPECT_EQ(v[4].position, v[1].position);  // each quad starts at the previous rim point
    EXPECT_EQ(v[1].uv0, (engine::Vector2{1, 1}));
    EXPECT_EQ(v[1].color, (engine::Color32{255, 255, 255, 255}));
}

TEST_F(PolygonTest, ListFormSetsEachCornersDistance) {
    UIPolygon* p = Polygon();
    p->SetColor({1, 0, 0, 0.5f});
    p->DrawPolygon(std::vector<float>{1, 0.5f, 1, 0.5f});
    EXPECT_EQ(p->sides, 4);
    // The first distance is repeated at the end: four corners need five entries, the last of which
    // closes the outline.
    EXPECT_EQ(p->VerticesDistances, (std::vector<float>{1, 0.5f, 1, 0.5f, 1}));
    eng->Step();
    auto rim = Rim(*p);
    ASSERT_EQ(rim.size(), 5u);
    // Each entry scales the radius of 30, so 0.5 puts its corner at 15.
    const float distances[] = {30, 15, 30, 15, 30};
    for (size_t i = 0; i < rim.size(); ++i) EXPECT_NEAR(rim[i].first, distances[i], 1e-3) << i;
    EXPECT_EQ(p->mesh().vertices[1].color, (engine::Color32{255, 0, 0, 128}));
}

TEST_F(PolygonTest, BadShapesAreRejectedOrDrawNothing) {
    UIPolygon* p = Polygon();
    p->DrawPolygon(5);
    eng->Step();
    // The step before this cleared the dirty flag set by the valid shape. The checks that follow
    // can therefore show that the rejected call changed neither the shape nor the flag.
    EXPECT_THROW(p->DrawPolygon(std::vector<float>{}), engine::ArgumentException);
    EXPECT_EQ(p->sides, 5);
    EXPECT_EQ(p->VerticesDistances.size(), 6u);
    EXPECT_FALSE(p->IsVerticesDirty());

    for (int sides : {0, -2}) {
        p->sides = sides;
        // Assigning the public field does not go through DrawPolygon, so the rebuild has to be
        // requested by hand.
        p->SetVerticesDirty();
        eng->Step();
        EXPECT_TRUE(p->mesh().vertices.empty()) << sides;
    }
    // A distance list of the wrong length becomes a regular polygon.
    p->sides = 3;
    p->VerticesDistances = {0.1f};
    p->SetVerticesDirty();
    eng->Step();
    // The rebuild writes the corrected list back into the public field. Three sides need 3 + 1
    // entries, and the same four quads give the 16 vertices below.
    EXPECT_EQ(p->VerticesDistances, (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(p->mesh().vertices.size(), 16u);
}

TEST_F(PolygonTest, TextureChangesAskForARebuildOnlyWhenTheyChangeSomething) {
    UIPolygon* p = Polygon();
    eng->Step();
    EXPECT_EQ(p->mainTexture(), engine::WhiteTexture());
    // No texture was set before, so this assigns the value already held. The flags were cleared by
    // the step above and must stay clear.
    p->SetTexture(nullptr);
    EXPECT_FALSE(p->IsVerticesDirty());
    EXPECT_FALSE(p->IsMaterialDirty());
    auto tex = std::make_shared<engine::Texture2D>("t", 1, 1, std::vector<uint8_t>{1, 2, 3, 4});
    p->SetTexture(tex);
    EXPECT_TRUE(p->IsVerticesDirty());
    EXPECT_TRUE(p->IsMaterialDirty());
    // Once a texture is set it takes the place of the white one that mainTexture returns when
    // there is none.
    EXPECT_EQ(p->mainTexture(), tex);
    EXPECT_EQ(p->texture(), tex);
}

}  // namespace
