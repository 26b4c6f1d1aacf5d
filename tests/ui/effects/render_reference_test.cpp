// A whole frame of a small screen (text with letter spacing, a textured
// image, a gradient, two polygons and a button with its caption), rendered
// through a camera, written as PNG, read back with libpng and compared with
// the reference committed in tests/data/. After a deliberate change to the
// rendering, regenerate it with
//   FERLOW_UPDATE_REFERENCE=1 ferlow_tests_ui --gtest_filter='EffectsFrame.*'
// and look at the new image before committing it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/texture_2d.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_fixture.hpp"
#include "support/reference_image.hpp"
#include "support/temp_dir.hpp"
#include "ui/text_spacing.hpp"
#include "ui/ui_gradient.hpp"
#include "ui/ui_polygon.hpp"

namespace {

using engine::Color;

constexpr int kW = 160, kH = 100;

class EffectsFrame : public ui_test::UiFixture {
protected:
    std::shared_ptr<engine::Texture2D> RenderToPng() {
        auto go = engine::GameObject::Create("Camera", scene.get());
        auto* cam = go->AddComponent<engine::Camera>().get();
        canvas->renderMode = engine::RenderMode::ScreenSpaceCamera;
        canvas->worldCamera = std::static_pointer_cast<engine::Camera>(cam->shared_from_this());
        eng->Step();  // Update: the polygons learn their size before the UI pass
        return ferlow_test::CapturePng(*cam, kW, kH, (tmp / "frame.png").string());
    }

    ferlow_test::TempDir tmp;
};

TEST_F(EffectsFrame, MatchesTheReferenceImage) {
    Add("background", 0, 0, kW, kH)->AddComponent<engine::Image>()->SetColor({0.12f, 0.14f, 0.2f, 1});

    auto* grad = Add("gradient", 6, 52, 40, 42);
    grad->AddComponent<engine::Image>();
    auto ug = grad->AddComponent<Script::UIGradient>();
    ug->gradient = std::make_shared<engine::Gradient>();
    ug->gradient->SetKeys({{{1, 0.3f, 0.1f, 1}, 0}, {{0.1f, 0.4f, 1, 1}, 1}}, {{1, 0}, {0.6f, 1}});

    // A 4 × 4 checker, opaque yellow and half-transparent white.
    std::vector<uint8_t> px(4 * 4 * 4);
    for (int i = 0; i < 16; ++i) {
        const bool on = (i % 4 + i / 4) % 2 == 0;
        px[i * 4 + 0] = 250, px[i * 4 + 1] = on ? 210 : 250, px[i * 4 + 2] = on ? 40 : 250;
        px[i * 4 + 3] = on ? 255 : 128;
    }
    Add("image", 52, 52, 40, 42)->AddComponent<engine::Image>()->SetTexture(
        std::make_shared<engine::Texture2D>("checker", 4, 4, px));

    auto* hex = Add("hexagon", 100, 52, 26, 42);
    Rt(hex)->SetPivot({0.5f, 0.5f});
    Rt(hex)->SetAnchoredPosition({113, 73});
    auto poly = hex->AddComponent<Script::UIPolygon>();
    poly->SetColor({0.3f, 0.9f, 0.5f, 1});
    poly->DrawPolygon(6);
    auto* star = Add("star", 130, 52, 28, 42);
    Rt(star)->SetPivot({0.5f, 0.5f});
    Rt(star)->SetAnchoredPosition({144, 73});
    auto four = star->AddComponent<Script::UIPolygon>();
    four->SetColor({0.95f, 0.6f, 0.9f, 0.8f});
    four->rotation = 45;
    four->DrawPolygon(std::vector<float>{1, 0.4f, 1, 0.4f});

    auto* label = Add("label", 6, 30, 150, 18);
    auto* text = label->AddComponent<engine::Text>().get();
    text->SetText("Ferlow UI");
    text->SetFontSize(14);
    text->SetColor({1, 1, 0.9f, 1});
    label->AddComponent<Script::TextSpacing>()->Spacing = 3;

    auto* button = Add("button", 40, 4, 80, 22);
    button->AddComponent<engine::Image>()->SetColor({0.25f, 0.45f, 0.85f, 1});
    button->AddComponent<engine::Button>();
    auto* caption = Add("caption", 0, 0, 80, 22, button);
    auto* ct = caption->AddComponent<engine::Text>().get();
    ct->SetText("Press");
    ct->SetFontSize(12);
    ct->SetAlignment(engine::TextAnchor::MiddleCenter);

    auto frame = RenderToPng();
    const std::string reference = "tests/data/ui_effects_frame.png";
    if (ferlow_test::RewriteReference(*frame, reference)) GTEST_SKIP() << "reference written to " << reference;
    EXPECT_TRUE(ferlow_test::MatchesReference(*frame, reference));

    // Checks that hold whatever the font, so a wrong reference cannot pass.
    auto at = [&](int x, int yFromBottom) { return ferlow_test::PixelFromBottom(*frame, x, yFromBottom); };
    EXPECT_GT(at(26, 53).r, at(26, 92).r) << "the gradient is red at the bottom";
    EXPECT_LT(at(26, 53).b, at(26, 92).b) << "and blue at the top";
    EXPECT_EQ(at(113, 73), engine::ToVertexColor(poly->color())) << "the hexagon's centre";
    EXPECT_EQ(at(101, 53), (engine::Color32{31, 36, 51, 255})) << "outside the hexagon: the background";
    EXPECT_EQ(at(63, 53), (engine::Color32{250, 210, 40, 255})) << "an opaque checker texel";
    EXPECT_EQ(at(45, 5), (engine::Color32{64, 115, 217, 255})) << "the button";
}

}  // namespace
