// A panel sliding in (OutBack on its anchored position) while its canvas
// group fades it in, rendered frame by frame through the camera and
// compared with reference images. After a deliberate change of the
// rendering, run with FERLOW_UPDATE_REFERENCE=1 and look at the new images.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/camera.hpp"
#include "engine/tweening/targets.hpp"
#include "engine/ui/canvas_group.hpp"
#include "engine/ui/image.hpp"
#include "support/reference_image.hpp"
#include "support/temp_dir.hpp"
#include "tween_fixture.hpp"

namespace {

using engine::Color;
using engine::tweening::Ease;
namespace tw = engine::tweening;

class PanelSlide : public tween_test::TweenFixture {
protected:
    ferlow_test::TempDir tmp;
};

TEST_F(PanelSlide, APanelSlidesInAndFadesInFrameByFrame) {
    auto* cam = engine::GameObject::Create("Camera", scene.get())->AddComponent<engine::Camera>().get();
    canvas->renderMode = engine::RenderMode::ScreenSpaceCamera;
    canvas->worldCamera = std::static_pointer_cast<engine::Camera>(cam->shared_from_this());
    Add("background", 0, 0, 120, 80)->AddComponent<engine::Image>()->SetColor({0.1f, 0.12f, 0.2f, 1});
    auto* panel = Add("panel", -70, 10, 70, 60);
    panel->AddComponent<engine::Image>()->SetColor({0.95f, 0.6f, 0.2f, 1});
    auto* stripe = Add("stripe", 10, 10, 50, 12, panel);
    stripe->AddComponent<engine::Image>()->SetColor({0.2f, 0.5f, 0.9f, 1});
    auto* group = panel->AddComponent<engine::CanvasGroup>().get();
    group->SetAlpha(0);

    tw::AnchorPos(*Rt(panel), {25, 10}, 0.5)->SetEase(Ease::OutBack);
    tw::Fade(*group, 1, 0.3)->SetEase(Ease::Linear);

    struct Shot {
        int frames;    // 100 ms frames before it
        float panelX;  // where the panel is then
    } shots[] = {{0, -70}, {1, -70 + 95 * 0.7058022f}, {1, -70 + 95 * 1.0290275f}, {1, -70 + 95 * 1.0993517f},
                 {2, 25}};
    for (size_t i = 0; i < std::size(shots); ++i) {
        Frames(shots[i].frames);
        SCOPED_TRACE(::testing::Message() << "shot " << i);
        EXPECT_NEAR(Rt(panel)->anchoredPosition().x, shots[i].panelX, 1e-3);
        const std::string name = "tween_panel_slide_" + std::to_string(i) + ".png";
        auto frame = ferlow_test::CapturePng(*cam, 120, 80, (tmp / name).string());
        const std::string reference = "tests/data/" + name;
        if (ferlow_test::RewriteReference(*frame, reference)) continue;
        EXPECT_TRUE(ferlow_test::MatchesReference(*frame, reference));
    }
    // Spot checks that hold whatever the references: at the end the panel is
    // opaque where it lies and the group fades its child with it.
    auto frame = ferlow_test::CapturePng(*cam, 120, 80, (tmp / "end.png").string());
    auto at = [&](int x, int y) { return ferlow_test::PixelFromBottom(*frame, x, y); };
    EXPECT_EQ(at(30, 60), (engine::Color32{242, 153, 51, 255}));  // the panel
    EXPECT_EQ(at(40, 25), (engine::Color32{51, 128, 230, 255}));  // its stripe
    EXPECT_EQ(at(100, 60), (engine::Color32{26, 31, 51, 255}));   // the background beside it
}

TEST_F(PanelSlide, AGroupAtHalfAlphaBlendsWhatItHolds) {
    auto* cam = engine::GameObject::Create("Camera", scene.get())->AddComponent<engine::Camera>().get();
    canvas->renderMode = engine::RenderMode::ScreenSpaceCamera;
    canvas->worldCamera = std::static_pointer_cast<engine::Camera>(cam->shared_from_this());
    auto* outer = Add("outer", 0, 0, 40, 40);
    outer->AddComponent<engine::Image>()->SetColor({1, 1, 1, 1});
    outer->AddComponent<engine::CanvasGroup>()->SetAlpha(0.5f);
    auto* inner = Add("inner", 0, 0, 20, 20, outer);
    inner->AddComponent<engine::Image>()->SetColor({1, 1, 1, 1});
    inner->AddComponent<engine::CanvasGroup>()->SetAlpha(0.5f);
    auto frame = ferlow_test::CapturePng(*cam, 40, 40, (tmp / "groups.png").string(), Color::black());
    // Over black: the outer image at 0.5, then the inner one (0.25) over it.
    EXPECT_NEAR(ferlow_test::PixelFromBottom(*frame, 30, 30).r, 128, 1);
    EXPECT_NEAR(ferlow_test::PixelFromBottom(*frame, 5, 5).r, 128 + 0.25 * 127, 1);
}

}  // namespace
