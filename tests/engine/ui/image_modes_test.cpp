// Image kinds (simple, sliced, tiled, filled), sprites and raw images, checked
// on the drawn frame and on the mesh.
#include "engine/ui/image.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/component_registry.hpp"
#include "engine/exceptions.hpp"
#include "engine/game_object.hpp"
#include "engine/object_tree.hpp"
#include "engine/serialized_fields.hpp"
#include "engine/ui/mask.hpp"
#include "engine/ui/register_ui_components.hpp"
#include "engine/ui/shadow.hpp"
#include "engine/ui/sprite_atlas.hpp"
#include "engine/render/frame_renderer.hpp"
#include "engine/render/render_texture.hpp"
#include "engine/ui/image_mesh.hpp"
#include "engine/ui/raw_image.hpp"
#include "sprite_fixture.hpp"
#include "ui_fixture.hpp"

namespace {

using engine::Color32;
using engine::FillMethod;
using engine::ImageType;
using ui_test::kBlue;
using ui_test::kGreenPx;
using ui_test::kRedPx;

// Compared on all four channels, so an opaque black pixel does not pass for an empty one.
constexpr Color32 kNone{0, 0, 0, 0};

class ImageModesTest : public ui_test::UiFixture {
protected:
    engine::Image* MakeImage(float x, float y, float w, float h, std::shared_ptr<engine::Sprite> sprite, ImageType type) {
        auto* img = Add("image", x, y, w, h)->AddComponent<engine::Image>().get();
        img->SetSprite(std::move(sprite));
        img->SetType(type);
        return img;
    }
    // The area the image's mesh covers (sum of its triangles), in square units.
    static double MeshArea(const engine::Image& img) {
        // Half the cross product of two edges gives each triangle's area, and fabs makes the
        // winding irrelevant. The corners (0,0), (80,0), (80,40) give 80 * 40 / 2 = 1600.
        // Overlapping triangles would be counted twice, so an exact share also means the pieces do
        // not overlap.
        const auto& m = img.mesh();
        double area = 0;
        for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
            const auto& a = m.vertices[static_cast<size_t>(m.indices[i])].position;
            const auto& b = m.vertices[static_cast<size_t>(m.indices[i + 1])].position;
            const auto& c = m.vertices[static_cast<size_t>(m.indices[i + 2])].position;
            area += std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
        }
        return area;
    }
};

TEST_F(ImageModesTest, SlicedKeepsTheBordersAtTheirPixelSizeAtEverySize) {
    for (auto [w, h] : {std::pair{12, 12}, {40, 20}, {150, 60}}) {
        auto* img = MakeImage(10, 10, static_cast<float>(w), static_cast<float>(h), ui_test::ButtonSprite(), ImageType::Sliced);
        // x1 and y1 are the last pixels inside: a width of 12 from 10 ends at 21, and 22 must be
        // empty.
        const int x0 = 10, y0 = 10, x1 = 10 + w - 1, y1 = 10 + h - 1;
        // The border is 3 pixels wide, so offsets 0 to 2 from a corner are still blue and offset 3
        // is the first pixel of an edge or of the middle.
        for (auto [x, y] : {std::pair{x0, y0}, {x0 + 2, y0 + 2}, {x1, y1}, {x1 - 2, y1 - 2}, {x0, y1}, {x1, y0}})
            EXPECT_EQ(Drawn(x, y), kBlue) << w << "x" << h << " corner pixel " << x << "," << y;
        EXPECT_EQ(Drawn(x0 + 3, y0), kRedPx) << w << "x" << h << ": the bottom edge starts after the corner";
        EXPECT_EQ(Drawn(x0, y0 + 3), kRedPx) << w << "x" << h;
        // Two pixels below the top row is still inside the 3 pixel top border, at half the width.
        EXPECT_EQ(Drawn(x0 + w / 2, y1 - 2), kRedPx) << w << "x" << h;
        EXPECT_EQ(Drawn(x0 + 3, y0 + 3), kGreenPx) << w << "x" << h << ": the middle stretches";
        EXPECT_EQ(Drawn(x1 - 3, y1 - 3), kGreenPx) << w << "x" << h;
        EXPECT_EQ(Drawn(x1 + 1, y0), kNone) << w << "x" << h;
        // The sizes share one corner, so the finished image is hidden before the next is drawn
        // over the same pixels.
        img->gameObject()->SetActive(false);
    }
}

TEST_F(ImageModesTest, SlicedBordersShrinkInProportionWhenTheRectangleIsSmaller) {
    // The left and right borders want 3 + 3 = 6 pixels but have 4, so both scale by 4/6 to 2
    // pixels. Row 20 is well between the top and bottom borders, which is why the edge colour is
    // expected there and not a corner.
    auto* img = MakeImage(10, 10, 4, 30, ui_test::ButtonSprite(), ImageType::Sliced);
    EXPECT_EQ(Drawn(10, 20), kRedPx);  // 2 + 2 pixels of left and right border, no middle
    EXPECT_EQ(Drawn(13, 20), kRedPx);
    EXPECT_EQ(Drawn(14, 20), kNone);
    EXPECT_EQ(img->type(), ImageType::Sliced);
    auto* hollow = MakeImage(100, 10, 40, 40, ui_test::ButtonSprite(), ImageType::Sliced);
    hollow->SetFillCenter(false);
    EXPECT_EQ(Drawn(120, 30), kNone) << "without fillCenter the middle stays empty";
    EXPECT_EQ(Drawn(101, 30), kRedPx);
    hollow->Rebuild();
    // A sliced mesh is a three by three grid; leaving out the centre gives 8 quads of 4 vertices.
    EXPECT_EQ(hollow->mesh().vertices.size(), 8u * 4);
}

TEST_F(ImageModesTest, TiledRepeatsTheMiddleAtItsPixelSizeAndCapsTheQuadCount) {
    // A 4 x 4 checker sprite without borders: tiles repeat every 4 pixels.
    auto tex = ui_test::Painted(4, 4, [](int x, int) { return x < 2 ? kRedPx : kGreenPx; });
    auto* img = MakeImage(0, 0, 18, 8, engine::Sprite::Create(tex), ImageType::Tiled);
    // Columns 16 and 17 belong to the fifth tile, of which 2 of its 4 pixels fit. A tile squeezed
    // into that space would show green at 17.
    for (int x : {0, 1, 4, 5, 16, 17}) EXPECT_EQ(Drawn(x, 3), kRedPx) << x;
    for (int x : {2, 3, 6, 7}) EXPECT_EQ(Drawn(x, 3), kGreenPx) << x;
    EXPECT_EQ(Drawn(18, 3), kNone) << "the last tile is cut, not scaled";
    img->Rebuild();
    // 18 / 4 rounds up to 5 columns and 8 / 4 gives 2 rows, so 10 quads of 4 vertices.
    EXPECT_EQ(img->mesh().vertices.size(), 5u * 2 * 4);
    // A huge rectangle of tiny tiles stays within the cap.
    Rt(img->gameObject())->SetSizeDelta({100000, 100000});
    // Uncapped this would be 25000 tiles along each side, 625 million quads. The lower bound
    // checks that the capped mesh is still tiled and did not collapse to a few stretched quads.
    img->Rebuild();
    EXPECT_LE(img->mesh().vertices.size() / 4, static_cast<size_t>(engine::image_mesh::kMaxTiles));
    EXPECT_GT(img->mesh().vertices.size(), 1000u);
    // An infinite width has no finite tile count, so a loop over tiles could not finish. Nine
    // quads is the most that a stretched three by three grid needs.
    Rt(img->gameObject())->SetSizeDelta({INFINITY, 8});
    img->Rebuild();  // must end: drawn stretched
    EXPECT_LE(img->mesh().vertices.size(), 9u * 4);
}

TEST_F(ImageModesTest, FillsCoverTheirShareOfTheRectangle) {
    struct Case {
        FillMethod method;
        int origin;
        bool clockwise;
        float amount;
        double share;  // of the area
    };
    // Where the area share equals the amount for symmetric reasons (quarter
    // turns, half turns, the diagonal of a quarter).
    const Case cases[] = {
        {FillMethod::Horizontal, 0, true, 0.3f, 0.3},  {FillMethod::Vertical, 1, true, 0.7f, 0.7},
        {FillMethod::Radial360, 0, true, 0.25f, 0.25}, {FillMethod::Radial360, 1, false, 0.5f, 0.5},
        {FillMethod::Radial360, 2, true, 0.75f, 0.75}, {FillMethod::Radial360, 3, false, 1.0f, 1.0},
        {FillMethod::Radial180, 0, true, 0.5f, 0.5},   {FillMethod::Radial180, 3, false, 1.0f, 1.0},
        {FillMethod::Radial90, 0, true, 0.5f, 0.5},    {FillMethod::Radial90, 2, false, 0.5f, 0.5},
        {FillMethod::Radial360, 0, true, 0.0f, 0.0},   {FillMethod::Radial90, 1, true, -3.0f, 0.0},
    };
    // One image serves all the cases, so each case sets method, origin, direction and amount, and
    // nothing carries over from the one before.
    auto* img = MakeImage(0, 0, 80, 40, ui_test::ButtonSprite(), ImageType::Filled);
    for (const Case& c : cases) {
        img->SetFillMethod(c.method);
        img->SetFillOrigin(c.origin);
        img->SetFillClockwise(c.clockwise);
        img->SetFillAmount(c.amount);
        img->Rebuild();
        // The full area is 80 * 40 = 3200, so an amount of 0.3 must cover 960, within one square
        // unit. The amount of -3 must cover nothing, as 0 does.
        EXPECT_NEAR(MeshArea(*img), c.share * 80 * 40, 1.0)
            << "method " << static_cast<int>(c.method) << " origin " << c.origin << " amount " << c.amount;
    }
}

TEST_F(ImageModesTest, RadialFillsTurnFromTheirOriginInTheirDirection) {
    auto white = ui_test::Painted(1, 1, [](int, int) { return Color32{255, 255, 255, 255}; });
    // In a square, a quarter turn from the middle of an edge covers exactly one quadrant, so the
    // probes at 25 and 75 sit in the centres of the quadrants, far from any fill edge.
    auto* img = MakeImage(0, 0, 100, 100, engine::Sprite::Create(white), ImageType::Filled);
    img->SetFillMethod(FillMethod::Radial360);
    img->SetFillAmount(0.25f);
    // From the bottom, clockwise on screen (y up): the lower-left quarter.
    EXPECT_EQ(Drawn(25, 25).a, 255);
    EXPECT_EQ(Drawn(75, 25).a, 0);
    EXPECT_EQ(Drawn(25, 75).a, 0);
    // Turning the other way from the same origin mirrors the fill: the lower-right quarter is
    // drawn and the lower-left one is empty.
    img->SetFillClockwise(false);
    EXPECT_EQ(Drawn(75, 25).a, 255);
    EXPECT_EQ(Drawn(25, 25).a, 0);
    img->SetFillMethod(FillMethod::Radial90);  // from the lower-left corner, counter-clockwise: from the x axis up
    img->SetFillAmount(0.5f);
    // Half of a 90 degree sweep stops at the diagonal: (90, 10) lies below it and is filled, (10,
    // 90) lies above it and is not.
    EXPECT_EQ(Drawn(90, 10).a, 255);
    EXPECT_EQ(Drawn(10, 90).a, 0);
}

TEST_F(ImageModesTest, PreserveAspectCentresTheSpriteInsideSimpleAndFilledImages) {
    auto wide = ui_test::Painted(20, 10, [](int, int) { return kRedPx; });
    auto* img = MakeImage(0, 0, 100, 100, engine::Sprite::Create(wide), ImageType::Simple);
    // A 20 x 10 sprite fits into 100 x 100 at a scale of 5, as 100 x 50. Centred, it spans y 25 to
    // 75, so the probes at 24 and 76 fall just outside and those at 26 and 74 just inside.
    img->SetPreserveAspect(true);
    EXPECT_EQ(Drawn(50, 24), kNone);
    EXPECT_EQ(Drawn(50, 26), kRedPx);
    EXPECT_EQ(Drawn(50, 74), kRedPx);
    EXPECT_EQ(Drawn(50, 76), kNone);
    img->SetType(ImageType::Sliced);  // sliced images ignore it
    // y = 5 was in the empty band below the sprite; sliced, the image fills the whole rectangle
    // again.
    EXPECT_EQ(Drawn(50, 5), kRedPx);
}

TEST_F(ImageModesTest, ASpriteDrawsOnlyItsRectangleOfTheTextureAndGivesTheNativeSize) {
    // Left half red, right half green; the sprite is the right half.
    auto tex = ui_test::Painted(8, 4, [](int x, int) { return x < 4 ? kRedPx : kGreenPx; });
    auto sprite = std::make_shared<engine::Sprite>("right", tex, engine::Rect{4, 0, 4, 4});
    auto* img = MakeImage(0, 0, 50, 50, sprite, ImageType::Simple);
    // Probes near both ends show that the green half alone is stretched over the 50 units, with no
    // red at the left side.
    EXPECT_EQ(Drawn(1, 1), kGreenPx);
    EXPECT_EQ(Drawn(48, 48), kGreenPx);
    img->SetNativeSize();
    // The native size follows the sprite's 4 x 4 rectangle and not the 8 x 4 texture.
    EXPECT_EQ(Rt(img->gameObject())->rect().size(), (engine::Vector2{4, 4}));
    // The sprite refers to the full texture object and holds no cropped copy, so sprites of one
    // texture share it.
    EXPECT_EQ(img->mainTexture(), tex);
}

TEST_F(ImageModesTest, SpritesRefuseRectanglesAndBordersThatDoNotFit) {
    auto tex = ui_test::Painted(8, 8, [](int, int) { return kRedPx; });
    // In turn: starts left of the texture, ends at 6 + 4 = 10 of 8 texels, has no width, has a NaN
    // height. NaN makes every ordered comparison false, so a plain test for height <= 0 would let
    // it through.
    const engine::Rect bad[] = {{-1, 0, 4, 4}, {6, 0, 4, 4}, {0, 0, 0, 4}, {0, 0, 4, NAN}};
    for (const auto& r : bad) EXPECT_THROW(engine::Sprite("s", tex, r), engine::ArgumentException) << r.ToString();
    // The first and third borders face each other and need 5 + 4 = 9 of 8 texels. The next line
    // has a border that would fit but for its negative sign.
    EXPECT_THROW(engine::Sprite("s", tex, {0, 0, 8, 8}, {0.5f, 0.5f}, {5, 0, 4, 0}), engine::ArgumentException);
    EXPECT_THROW(engine::Sprite("s", tex, {0, 0, 8, 8}, {0.5f, 0.5f}, {0, -1, 0, 0}), engine::ArgumentException);
    EXPECT_THROW(engine::Sprite("s", nullptr, {0, 0, 1, 1}), engine::ArgumentNullException);
}

TEST_F(ImageModesTest, RawImageShowsItsUvRectangle) {
    auto tex = ui_test::Painted(4, 4, [](int x, int) { return x < 2 ? kRedPx : kGreenPx; });
    auto* raw = Add("raw", 0, 0, 40, 20)->AddComponent<engine::RawImage>().get();
    raw->SetTexture(tex);
    EXPECT_EQ(Drawn(5, 5), kRedPx);
    EXPECT_EQ(Drawn(35, 5), kGreenPx);
    // The rectangle is x, y, width, height in texture fractions: u runs from 0.5 to 1, which is
    // texel columns 2 and 3, both green.
    raw->SetUvRect({0.5f, 0, 0.5f, 1});  // the right half only
    EXPECT_EQ(Drawn(5, 5), kGreenPx);
    raw->SetNativeSize();
    // The size counts just the part shown: 4 * 0.5 = 2 wide and 4 * 1 = 4 high.
    EXPECT_EQ(Rt(raw->gameObject())->rect().size(), (engine::Vector2{2, 4}));
}

TEST_F(ImageModesTest, TemplatesNameSpritesByAtlasAndSetEveryVisualField) {
    // Registration comes before parsing, because the template refers to its components by type
    // name.
    engine::RegisterEngineComponents();
    engine::RegisterUiComponents();
    auto button = ui_test::ButtonSprite();
    // The lambda holds button by reference, so this resolver must not outlive the test body. It
    // returns null for an unknown atlas or name, which the failing templates below depend on.
    engine::SpriteLookup::SetResolver([&](const std::string& atlas, const std::string& name) {
        return atlas == "Assets/UI/ui.spriteatlas" && name == "button" ? button : nullptr;
    });
    // Enums are given as numbers (type 3 is Filled, fillMethod 2 is Radial90), and the uv
    // rectangle's width and height travel as z and w. Each value is meant to differ from the
    // component's default, so a field that was skipped shows up.
    const std::string json = R"({"name": "Panel", "components": [
        {"type": "RectTransform"},
        {"type": "Image", "fields": {"sprite": "Assets/UI/ui.spriteatlas#button", "type": 3, "fillMethod": 2,
                                     "fillAmount": 0.25, "fillClockwise": false, "fillOrigin": 2, "fillCenter": false}},
        {"type": "Mask", "fields": {"showMaskGraphic": false}},
        {"type": "Outline", "fields": {"effectColor": {"r": 1, "g": 0, "b": 0, "a": 1}, "effectDistance": {"x": 3, "y": 4},
                                       "useGraphicAlpha": false}}],
      "children": [{"name": "Raw", "components": [{"type": "RectTransform"},
                   {"type": "RawImage", "fields": {"uvRect": {"x": 0.5, "y": 0, "z": 0.5, "w": 1}}}]}]})";
    auto root = engine::ObjectTree::ParseTemplate(json, "panel.prefab");
    auto* img = root->GetComponent<engine::Image>();
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->sprite(), button);
    EXPECT_EQ(img->type(), ImageType::Filled);
    EXPECT_EQ(img->fillMethod(), FillMethod::Radial90);
    EXPECT_FLOAT_EQ(img->fillAmount(), 0.25f);
    EXPECT_FALSE(img->fillClockwise());
    EXPECT_EQ(img->fillOrigin(), 2);
    EXPECT_FALSE(img->fillCenter());
    EXPECT_FALSE(root->GetComponent<engine::Mask>()->showMaskGraphic());
    auto* outline = root->GetComponent<engine::Outline>();
    EXPECT_EQ(outline->effectDistance(), (engine::Vector2{3, 4}));
    EXPECT_FALSE(outline->useGraphicAlpha());
    auto* raw = root->transform()->GetChild(0)->gameObject()->GetComponent<engine::RawImage>();
    EXPECT_EQ(raw->uvRect(), (engine::Rect{0.5f, 0, 0.5f, 1}));

    // In turn: a name the resolver does not know, a reference without an atlas part, and one with
    // nothing after the separator. Each must stop the parse instead of leaving an image without
    // its sprite.
    for (const char* bad : {"Assets/UI/ui.spriteatlas#nope", "button", "Assets/UI/ui.spriteatlas#"}) {
        const std::string t = std::string(R"({"name": "P", "components": [{"type": "RectTransform"},
            {"type": "Image", "fields": {"sprite": ")") + bad + R"("}}]})";
        EXPECT_THROW(engine::ObjectTree::ParseTemplate(t, "bad.prefab"), engine::ObjectTreeError) << bad;
    }
    // 4 is one past Filled and must be refused, not cast into an ImageType without a meaning.
    EXPECT_THROW(engine::ObjectTree::ParseTemplate(R"({"name": "P", "components": [{"type": "RectTransform"},
        {"type": "Image", "fields": {"type": 4}}]})", "bad.prefab"), engine::ObjectTreeError);
    // Drops the lambda while the local sprite it refers to still exists.
    engine::SpriteLookup::SetResolver({});
}

}  // namespace
