// One template laid out at three screen sizes by a canvas scaler: the scale
// factors, the rectangles of its pieces and the pixels of the drawn frame.
#include "engine/ui/canvas_scaler.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/component_registry.hpp"
#include "engine/object_tree.hpp"
#include "engine/render/frame_renderer.hpp"
#include "engine/render/render_texture.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/register_ui_components.hpp"
#include "ui_fixture.hpp"

namespace {

// A canvas in reference units of 1280 × 720 (matching width and height
// equally): a red bar across the top, a green button 20 units in from the
// lower-right corner, a blue panel in the middle.
const char* kTemplate = R"({"name": "Hud", "components": [
  {"type": "RectTransform"}, {"type": "Canvas"},
  {"type": "CanvasScaler", "fields": {"uiScaleMode": 1, "referenceResolution": {"x": 1280, "y": 720}, "matchWidthOrHeight": 0.5}}],
 "children": [
  {"name": "Bar", "components": [
    {"type": "RectTransform", "fields": {"anchorMin": {"x": 0, "y": 1}, "anchorMax": {"x": 1, "y": 1}, "pivot": {"x": 0.5, "y": 1}, "sizeDelta": {"x": 0, "y": 80}}},
    {"type": "Image", "fields": {"color": {"r": 1, "g": 0, "b": 0, "a": 1}}}]},
  {"name": "Button", "components": [
    {"type": "RectTransform", "fields": {"anchorMin": {"x": 1, "y": 0}, "anchorMax": {"x": 1, "y": 0}, "pivot": {"x": 1, "y": 0}, "sizeDelta": {"x": 200, "y": 60}, "anchoredPosition": {"x": -20, "y": 20}}},
    {"type": "Image", "fields": {"color": {"r": 0, "g": 1, "b": 0, "a": 1}}}]},
  {"name": "Panel", "components": [
    {"type": "RectTransform", "fields": {"sizeDelta": {"x": 600, "y": 400}}},
    {"type": "Image", "fields": {"color": {"r": 0, "g": 0, "b": 1, "a": 1}}}]}]})";

// The fixture supplies the scene and engine that the layout test steps. The table of scale modes
// further down is a plain TEST, as it needs neither.
class CanvasScalerTest : public ui_test::UiFixture {};

// Takes corner 0 as the origin and corner 2 as the opposite one, so the size is their difference.
// The cast is unchecked: the object must carry a RectTransform, as each object in kTemplate does.
engine::Rect WorldRect(engine::GameObject* go) {
    engine::Vector3 c[4];
    static_cast<engine::RectTransform*>(go->transform())->GetWorldCorners(c);
    return {c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y};
}

// Searches direct children only and gives nullptr when no name matches. The test passes the result
// straight to WorldRect, which dereferences it, so the names in wants must match those in
// kTemplate.
engine::GameObject* Child(engine::GameObject* root, const char* name) {
    for (auto& c : root->transform()->Children())
        if (c->Name() == name) return c.get();
    return nullptr;
}

TEST_F(CanvasScalerTest, OneTemplateFitsLandscapeHdFullHdAndPortraitPhone) {
    // Registered before parsing, because the template names its components by type strings.
    engine::RegisterEngineComponents();
    engine::RegisterUiComponents();
    auto original = engine::ObjectTree::ParseTemplate(kTemplate, "hud.prefab");
    struct Case {
        int w, h;
        // With a match of 0.5 the factor is the geometric mean of the width and height ratios. For
        // 750 × 1334 that is sqrt(0.586 * 1.853), about 1.042; for 1920 × 1080 both ratios are
        // 1.5.
        float scale;
    } cases[] = {{1280, 720, 1}, {1920, 1080, 1.5f}, {750, 1334, std::sqrt(750.f / 1280 * 1334.f / 720)}};
    for (const auto& c : cases) {
        // The size is set before the hud exists, so its first layout already uses this case's
        // screen.
        engine::Screen::SetResolution(c.w, c.h);
        auto hud = engine::Engine::Instantiate(*original, nullptr);
        scene->AddRoot(hud);
        // The step comes before RenderFrame, so the frame shows the laid-out hud; the rectangles
        // and pixels below are read after both.
        eng->Step();
        engine::FrameRenderer::RenderFrame();
        const float s = c.scale, W = static_cast<float>(c.w), H = static_cast<float>(c.h);
        EXPECT_NEAR(hud->GetComponent<engine::CanvasScaler>()->ScaleFactorFor(c.w, c.h), s, 1e-4);
        struct Want {
            const char* name;
            // In screen pixels from the lower-left corner, reference units times s. At 1920 × 1080
            // the button's left edge is 1920 - 220 * 1.5 = 1590 and its width 300, which leaves
            // the 20-unit margin of 30 pixels on the right.
            engine::Rect rect;
            engine::Color32 pixel;
        } wants[] = {{"Bar", {0, H - 80 * s, W, 80 * s}, {255, 0, 0, 255}},
                     {"Button", {W - 220 * s, 20 * s, 200 * s, 60 * s}, {0, 255, 0, 255}},
                     {"Panel", {W / 2 - 300 * s, H / 2 - 200 * s, 600 * s, 400 * s}, {0, 0, 255, 255}}};
        auto& frame = engine::FrameRenderer::ScreenTarget();
        for (const auto& want : wants) {
            engine::Rect got = WorldRect(Child(hud.get(), want.name));
            SCOPED_TRACE(std::string(want.name) + " at " + std::to_string(c.w) + "x" + std::to_string(c.h));
            EXPECT_NEAR(got.x, want.rect.x, 0.01);
            EXPECT_NEAR(got.y, want.rect.y, 0.01);
            EXPECT_NEAR(got.width, want.rect.width, 0.01);
            EXPECT_NEAR(got.height, want.rect.height, 0.01);
            // Wholly on the screen, and drawn there (rows count from the top).
            EXPECT_GE(got.xMin(), -0.01);
            EXPECT_LE(got.xMax(), W + 0.01);
            EXPECT_GE(got.yMin(), -0.01);
            EXPECT_LE(got.yMax(), H + 0.01);
            // Samples the middle of the piece, away from its edges, and flips y. At 1280 × 720 the
            // bar spans y 640 to 720, so its centre 680 becomes row 720 - 1 - 680 = 39.
            int px = static_cast<int>(got.center().x), py = c.h - 1 - static_cast<int>(got.center().y);
            engine::Color32 k = frame.GetPixel(px, py);
            EXPECT_EQ(k.r, want.pixel.r);
            EXPECT_EQ(k.g, want.pixel.g);
            EXPECT_EQ(k.b, want.pixel.b);
        }
        // Each hud is destroyed and a step run before the next size is set, so that two huds do
        // not end up in one frame.
        engine::Engine::Destroy(hud.get());
        eng->Step();
    }
}

// Against the 800 × 600 reference, a 1600 × 300 screen has a width ratio of 2 and a height ratio
// of 0.5. Match 0 takes the width's and match 1 the height's, while Expand takes the smaller and
// Shrink the larger. A zero scale factor and a zero-sized screen both give 1.
TEST(CanvasScalerModes, ScaleFactorForEachModeAndDegenerateSettings) {
    using S = engine::CanvasScaler;
    struct Case {
        S::ScaleMode mode;
        S::ScreenMatchMode match;
        float match_value, factor;
        int w, h;
        float want;
    } cases[] = {
        {S::ScaleMode::ConstantPixelSize, S::ScreenMatchMode::MatchWidthOrHeight, 0, 2, 100, 100, 2},
        {S::ScaleMode::ConstantPixelSize, S::ScreenMatchMode::MatchWidthOrHeight, 0, 0, 100, 100, 1},
        {S::ScaleMode::ScaleWithScreenSize, S::ScreenMatchMode::MatchWidthOrHeight, 0, 1, 1600, 300, 2},
        {S::ScaleMode::ScaleWithScreenSize, S::ScreenMatchMode::MatchWidthOrHeight, 1, 1, 1600, 300, 0.5f},
        {S::ScaleMode::ScaleWithScreenSize, S::ScreenMatchMode::Expand, 0, 1, 1600, 300, 0.5f},
        {S::ScaleMode::ScaleWithScreenSize, S::ScreenMatchMode::Shrink, 0, 1, 1600, 300, 2},
        {S::ScaleMode::ScaleWithScreenSize, S::ScreenMatchMode::MatchWidthOrHeight, 0.5f, 1, 0, 0, 1},
        {S::ScaleMode::ConstantPhysicalSize, S::ScreenMatchMode::MatchWidthOrHeight, 0, 1, 100, 100, 96.f / 72},
    };
    for (const auto& c : cases) {
        // A bare scaler with no game object is enough, since ScaleFactorFor is given the screen
        // size as arguments. Every field that a row varies is set anew.
        S s;
        s.uiScaleMode = c.mode;
        s.screenMatchMode = c.match;
        s.matchWidthOrHeight = c.match_value;
        s.scaleFactor = c.factor;
        s.referenceResolution = {800, 600};
        EXPECT_NEAR(s.ScaleFactorFor(c.w, c.h), c.want, 1e-5) << static_cast<int>(c.mode) << " " << c.w << "x" << c.h;
    }
}

}  // namespace
