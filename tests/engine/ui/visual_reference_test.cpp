// Whole frames of the image kinds, masks and mesh effects, and one template
// at three screen sizes, compared with reference PNG files
// (tests/data/ui_visual_*.png). After a deliberate rendering change:
// FERLOW_UPDATE_REFERENCE=1, then look at the new images.
#include <gtest/gtest.h>

#include <functional>

#include "engine/component_registry.hpp"
#include "engine/object_tree.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/canvas_scaler.hpp"
#include "engine/ui/register_ui_components.hpp"
#include "engine/ui/sprite_atlas.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/mask.hpp"
#include "engine/ui/shadow.hpp"
#include "engine/ui/text.hpp"
#include "sprite_fixture.hpp"
#include "support/reference_image.hpp"
#include "support/temp_dir.hpp"
#include "ui_fixture.hpp"

namespace {

using engine::Color;
using engine::FillMethod;
using engine::ImageType;

// A 16 x 16 sprite with a 4-pixel frame: a diagonal gradient inside a dark
// rim with lighter corners, so stretching, slicing and tiling all show.
std::shared_ptr<engine::Sprite> PanelSprite() {
    // Rows and columns 0 to 3 and 12 to 15 form the rim, so the gradient covers 4 to 11: red runs
    // from 128 to 212 and green from 172 to 228, within the range of uint8_t, so the casts lose
    // nothing.
    auto tex = ui_test::Painted(16, 16, [](int x, int y) {
        const bool rimX = x < 4 || x >= 12, rimY = y < 4 || y >= 12;
        if (rimX && rimY) return engine::Color32{230, 200, 90, 255};
        if (rimX || rimY) return engine::Color32{60, 50, 120, 255};
        return engine::Color32{static_cast<uint8_t>(80 + x * 12), static_cast<uint8_t>(140 + y * 8), 200, 255};
    });
    // The border of 4 on each side matches the painted rim, so slicing cuts exactly where the
    // colours change. A border that was read wrongly would smear rim colour into the centre or the
    // corners. Change the two together.
    return std::make_shared<engine::Sprite>("panel", tex, engine::Rect{0, 0, 16, 16}, engine::Vector2{0.5f, 0.5f},
                                            engine::Vector4{4, 4, 4, 4});
}

// Renders the inherited canvas through a camera, because the comparison works on what a camera
// captures. Tests place images with Img or Add and finish with one call to Check; the template
// test makes its own captures in a loop instead.
class VisualReferenceTest : public ui_test::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        auto go = engine::GameObject::Create("Camera", scene.get());
        camera = go->AddComponent<engine::Camera>().get();
        canvas->renderMode = engine::RenderMode::ScreenSpaceCamera;
        canvas->worldCamera = std::static_pointer_cast<engine::Camera>(camera->shared_from_this());
    }
    // The default sprite is built anew on each call, so images that omit it do not share a sprite
    // object or texture. The returned pointer does not own the component.
    engine::Image* Img(float x, float y, float w, float h, ImageType type, std::shared_ptr<engine::Sprite> s = PanelSprite()) {
        auto* img = Add("image", x, y, w, h)->AddComponent<engine::Image>().get();
        img->SetSprite(std::move(s));
        img->SetType(type);
        return img;
    }
    // Captures the frame, then either stores it as the new reference or compares it. GTEST_SKIP
    // returns from this function alone, so code after a Check call would still run; keep the call
    // as the last statement of a test. The size must leave room for every image placed.
    void Check(const std::string& name, int w, int h) {
        auto frame = ferlow_test::CapturePng(*camera, w, h, (tmp / (name + ".png")).string(), {0.1f, 0.1f, 0.12f, 1});
        const std::string reference = "tests/data/ui_visual_" + name + ".png";
        if (ferlow_test::RewriteReference(*frame, reference)) GTEST_SKIP() << "reference written to " << reference;
        EXPECT_TRUE(ferlow_test::MatchesReference(*frame, reference));
    }
    engine::Camera* camera = nullptr;
    ferlow_test::TempDir tmp;
};

// Seven images that end at x = 236 and y = 56 inside a frame of 240 by 64. The first turns the
// square sprite into 32 by 48, so its rim stretches unevenly, while the sliced one beside it
// should keep an even rim.
TEST_F(VisualReferenceTest, SpriteModes) {
    Img(4, 8, 32, 48, ImageType::Simple);
    Img(40, 8, 48, 48, ImageType::Sliced);
    Img(92, 8, 40, 48, ImageType::Tiled);
    auto* hollow = Img(136, 8, 30, 48, ImageType::Sliced);
    hollow->SetFillCenter(false);
    // The two fills share a column: this one spans y from 36 to 56, the next from 8 to 32. An
    // amount of 0.6 over 40 units shows 24 of them.
    auto* h = Img(170, 36, 40, 20, ImageType::Filled);
    h->SetFillMethod(FillMethod::Horizontal);
    h->SetFillAmount(0.6f);
    auto* v = Img(170, 8, 40, 24, ImageType::Filled);
    v->SetFillMethod(FillMethod::Vertical);
    v->SetFillOrigin(1);
    v->SetFillAmount(0.4f);
    auto* aspect = Img(214, 8, 22, 48, ImageType::Simple);
    // A square sprite in a box of 22 by 48 can be at most 22 by 22 with its aspect kept; ignoring
    // the flag would stretch it to the full height.
    aspect->SetPreserveAspect(true);
    Check("sprite_modes", 240, 64);
}

TEST_F(VisualReferenceTest, ANineSliceButtonAtThreeSizes) {
    float x = 4;
    for (auto [w, h] : {std::pair{28.f, 16.f}, {64.f, 28.f}, {120.f, 44.f}}) {
        auto* img = Img(x, 4, w, h, ImageType::Sliced);
        img->gameObject()->AddComponent<engine::Button>();
        // Each button starts 6 units after the previous one ends: x is 4, 38 and 108, and the last
        // ends at 228 in a frame 230 wide.
        x += w + 6;
    }
    Check("nine_slice_button", 230, 52);
}

TEST_F(VisualReferenceTest, RadialFillsAtSeveralAmounts) {
    struct Case {
        FillMethod method;
        int origin;
        bool clockwise;
        float amount;
    };
    // The four Radial360 amounts each end in a different quarter of the turn (45, 144, 234 and 324
    // degrees), and the Radial180 pair ends once in the first half of its sweep and once in the
    // second. Origins and directions vary as well, so a swapped direction or a wrong start changes
    // the image.
    const Case cases[] = {
        {FillMethod::Radial360, 0, true, 0.125f}, {FillMethod::Radial360, 0, true, 0.4f},
        {FillMethod::Radial360, 2, false, 0.65f}, {FillMethod::Radial360, 1, true, 0.9f},
        {FillMethod::Radial180, 0, true, 0.3f},   {FillMethod::Radial180, 1, false, 0.75f},
        {FillMethod::Radial90, 0, true, 0.33f},   {FillMethod::Radial90, 2, false, 0.8f},
    };
    float x = 4;
    for (const Case& c : cases) {
        auto* img = Img(x, 4, 32, 32, ImageType::Filled);
        img->SetFillMethod(c.method);
        img->SetFillOrigin(c.origin);
        img->SetFillClockwise(c.clockwise);
        img->SetFillAmount(c.amount);
        // A step of 36 leaves 4 units between images of 32; eight steps from 4 give 292, the width
        // of the frame.
        x += 36;
    }
    Check("radial_fills", 292, 40);
}

TEST_F(VisualReferenceTest, OutlineAndShadow) {
    auto* panel = Img(6, 10, 60, 40, ImageType::Sliced);
    auto* shadow = panel->gameObject()->AddComponent<engine::Shadow>().get();
    // The shadow copy is shifted by 4 and -4, to x 10 to 70 and y 6 to 46, so it stays clear of
    // the disc, whose outline begins at x = 78.
    shadow->SetEffectDistance({4, -4});
    auto* framed = Img(80, 10, 40, 40, ImageType::Simple, ui_test::DiscSprite());
    framed->SetColor({0.9f, 0.4f, 0.3f, 1});
    auto* outline = framed->gameObject()->AddComponent<engine::Outline>().get();
    outline->SetEffectColor({1, 1, 1, 1});
    outline->SetEffectDistance({2, 2});
    auto* label = Add("label", 130, 24, 110, 30);
    auto* text = label->AddComponent<engine::Text>().get();
    text->SetText("Ferlow");
    text->SetFontSize(20);
    text->SetColor({1, 0.9f, 0.3f, 1});
    auto* textOutline = label->AddComponent<engine::Outline>().get();
    textOutline->SetEffectColor({0.1f, 0.2f, 0.6f, 1});
    auto* caption = Add("caption", 130, 2, 110, 20);
    auto* small = caption->AddComponent<engine::Text>().get();
    small->SetText("shadow");
    small->SetFontSize(14);
    caption->AddComponent<engine::Shadow>()->SetEffectDistance({2, -2});
    Check("outline_shadow", 240, 60);
}

TEST_F(VisualReferenceTest, AMaskShapedLikeADisc) {
    auto* m = Img(8, 4, 56, 56, ImageType::Simple, ui_test::DiscSprite(64));
    m->gameObject()->AddComponent<engine::Mask>()->SetShowMaskGraphic(false);
    // The content measures 90 by 70 against a disc of 56, so it can look round in the image only
    // if the mask clips it.
    auto* content = Add("content", -20, -10, 90, 70, m->gameObject());
    auto* tiled = content->AddComponent<engine::Image>().get();
    tiled->SetSprite(PanelSprite());
    tiled->SetType(ImageType::Tiled);
    auto* shown = Img(72, 4, 56, 56, ImageType::Simple, ui_test::DiscSprite(64));
    shown->SetColor({0.3f, 0.3f, 0.4f, 1});
    shown->gameObject()->AddComponent<engine::Mask>();
    auto* bar = Add("bar", -10, 20, 76, 16, shown->gameObject());  // wider than the disc: cut at its rim
    bar->AddComponent<engine::Image>()->SetColor({1, 0.5f, 0.2f, 1});
    Check("mask", 136, 64);
}

// A game screen in reference units of 1280 x 720, matching width and height
// equally: a top bar of tabs laid out in a row, a menu column in the middle
// (its last row locked by a canvas group), a health bar, a radial cool-down
// and an action button with a shadow, each pinned to its own edge or corner.
const char* kHudTemplate = R"({"name": "Hud", "components": [
  {"type": "RectTransform"}, {"type": "Canvas"},
  {"type": "CanvasScaler", "fields": {"uiScaleMode": 1, "referenceResolution": {"x": 1280, "y": 720}, "matchWidthOrHeight": 0.5}}],
 "children": [
  {"name": "Background", "components": [
    {"type": "RectTransform", "fields": {"anchorMin": {"x": 0, "y": 0}, "anchorMax": {"x": 1, "y": 1}, "sizeDelta": {"x": 0, "y": 0}}},
    {"type": "Image", "fields": {"color": {"r": 0.12, "g": 0.14, "b": 0.2, "a": 1}}}]},
  {"name": "TopBar", "components": [
    {"type": "RectTransform", "fields": {"anchorMin": {"x": 0, "y": 1}, "anchorMax": {"x": 1, "y": 1}, "pivot": {"x": 0.5, "y": 1}, "sizeDelta": {"x": 0, "y": 90}}},
    {"type": "Image", "fields": {"sprite": "ui#panel", "type": 1}},
    {"type": "HorizontalLayoutGroup", "fields": {"paddingLeft": 16, "paddingRight": 16, "paddingTop": 14, "paddingBottom": 14, "spacing": 12, "childAlignment": 4}}],
   "children": [
    {"name": "Tab1", "components": [{"type": "RectTransform"}, {"type": "Image", "fields": {"sprite": "ui#button", "type": 1}}, {"type": "Button"}]},
    {"name": "Tab2", "components": [{"type": "RectTransform"}, {"type": "Image", "fields": {"sprite": "ui#button", "type": 1}}, {"type": "Button"},
      {"type": "LayoutElement", "fields": {"flexibleWidth": 2}}]},
    {"name": "Tab3", "components": [{"type": "RectTransform"}, {"type": "Image", "fields": {"sprite": "ui#button", "type": 1}}, {"type": "Button"}]}]},
  {"name": "Menu", "components": [
    {"type": "RectTransform", "fields": {"sizeDelta": {"x": 420, "y": 300}}},
    {"type": "Image", "fields": {"sprite": "ui#panel", "type": 1}},
    {"type": "VerticalLayoutGroup", "fields": {"paddingLeft": 24, "paddingRight": 24, "paddingTop": 24, "paddingBottom": 24, "spacing": 14,
      "childAlignment": 1, "childForceExpandHeight": false}}],
   "children": [
    {"name": "Play", "components": [{"type": "RectTransform"}, {"type": "Image", "fields": {"sprite": "ui#button", "type": 1}}, {"type": "Button"},
      {"type": "LayoutElement", "fields": {"preferredHeight": 64}}]},
    {"name": "Settings", "components": [{"type": "RectTransform"}, {"type": "Image", "fields": {"sprite": "ui#button", "type": 1}}, {"type": "Button"},
      {"type": "LayoutElement", "fields": {"preferredHeight": 64}}]},
    {"name": "Shop", "components": [{"type": "RectTransform"}, {"type": "Image", "fields": {"sprite": "ui#button", "type": 1}}, {"type": "Button"},
      {"type": "LayoutElement", "fields": {"preferredHeight": 64}}, {"type": "CanvasGroup", "fields": {"interactable": false}}]}]},
  {"name": "HealthTrack", "components": [
    {"type": "RectTransform", "fields": {"anchorMin": {"x": 0, "y": 1}, "anchorMax": {"x": 0, "y": 1}, "pivot": {"x": 0, "y": 1}, "sizeDelta": {"x": 320, "y": 28}, "anchoredPosition": {"x": 24, "y": -110}}},
    {"type": "Image", "fields": {"color": {"r": 0.3, "g": 0.1, "b": 0.1, "a": 1}}}],
   "children": [
    {"name": "Health", "components": [
      {"type": "RectTransform", "fields": {"anchorMin": {"x": 0, "y": 0}, "anchorMax": {"x": 1, "y": 1}, "sizeDelta": {"x": 0, "y": 0}}},
      {"type": "Image", "fields": {"type": 3, "fillMethod": 0, "fillAmount": 0.7, "color": {"r": 0.9, "g": 0.35, "b": 0.3, "a": 1}}}]}]},
  {"name": "Cooldown", "components": [
    {"type": "RectTransform", "fields": {"anchorMin": {"x": 0, "y": 0}, "anchorMax": {"x": 0, "y": 0}, "pivot": {"x": 0, "y": 0}, "sizeDelta": {"x": 120, "y": 120}, "anchoredPosition": {"x": 30, "y": 30}}},
    {"type": "Image", "fields": {"sprite": "ui#disc", "type": 3, "fillMethod": 4, "fillAmount": 0.65, "color": {"r": 0.4, "g": 0.8, "b": 1, "a": 1}}}]},
  {"name": "Action", "components": [
    {"type": "RectTransform", "fields": {"anchorMin": {"x": 1, "y": 0}, "anchorMax": {"x": 1, "y": 0}, "pivot": {"x": 1, "y": 0}, "sizeDelta": {"x": 220, "y": 80}, "anchoredPosition": {"x": -30, "y": 30}}},
    {"type": "Image", "fields": {"sprite": "ui#button", "type": 1}}, {"type": "Button"},
    {"type": "Shadow", "fields": {"effectDistance": {"x": 5, "y": -5}}}]}]})";

// Builds the template once and captures the same live objects at three sizes, so the images differ
// through scaling and layout, not through a new load. The menu has room to spare: three rows of 64
// and two gaps of 14 need 220 of the 252 units left between its paddings.
TEST_F(VisualReferenceTest, TheSameTemplateAtThreeScreenSizes) {
    // The template names its component types as strings, so the types are registered before it is
    // parsed and instantiated.
    engine::RegisterEngineComponents();
    engine::RegisterUiComponents();
    auto panel = PanelSprite(), disc = ui_test::DiscSprite(64);
    auto button = ui_test::ButtonSprite();
    // A field such as "ui#panel" reaches the resolver as atlas "ui" and name "panel"; an unknown
    // atlas or name gives null. The lambda holds references to the local sprites, so it must not
    // outlive this test.
    engine::SpriteLookup::SetResolver([&](const std::string& atlas, const std::string& name) -> std::shared_ptr<engine::Sprite> {
        if (atlas != "ui") return nullptr;
        return name == "panel" ? panel : name == "disc" ? disc : name == "button" ? button : nullptr;
    });
    auto hud = engine::Engine::Instantiate(*engine::ObjectTree::ParseTemplate(kHudTemplate, "hud.prefab"), nullptr);
    // The sprites are resolved by now, and an empty resolver drops the lambda before its locals go
    // away; a later lookup would otherwise use dead references.
    engine::SpriteLookup::SetResolver({});
    scene->AddRoot(hud);
    // The template does not name a camera, so its canvas is tied to the one from SetUp here,
    // before the first step.
    auto* hudCanvas = hud->GetComponent<engine::Canvas>();
    hudCanvas->renderMode = engine::RenderMode::ScreenSpaceCamera;
    hudCanvas->worldCamera = std::static_pointer_cast<engine::Camera>(camera->shared_from_this());
    eng->Step();
    bool rewritten = false;
    // 1280 x 720 is the reference itself and 1920 x 1080 is 1.5 times it on both axes. 750 x 1334
    // pulls the scale both ways, about 0.59 by width and 1.85 by height, so it is the case that
    // exercises the equal match.
    for (auto [w, h] : {std::pair{1280, 720}, {1920, 1080}, {750, 1334}}) {
        const std::string name = "screen_" + std::to_string(w) + "x" + std::to_string(h);
        SCOPED_TRACE(name);
        auto frame = ferlow_test::CapturePng(*camera, w, h, (tmp / (name + ".png")).string(), {0, 0, 0, 1});
        const std::string reference = "tests/data/ui_visual_" + name + ".png";
        // Continuing, where a skip would leave the test at once, lets one run rewrite all three
        // files; the skip follows after the loop.
        if (ferlow_test::RewriteReference(*frame, reference)) {
            rewritten = true;
            continue;
        }
        EXPECT_TRUE(ferlow_test::MatchesReference(*frame, reference));
    }
    if (rewritten) GTEST_SKIP() << "references written";
}

}  // namespace
