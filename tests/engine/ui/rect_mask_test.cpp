// Rectangular masks: what they clip when drawn and when hit by the pointer.
#include "engine/ui/rect_mask_2d.hpp"

#include <gtest/gtest.h>

#include "engine/render/frame_renderer.hpp"
#include "engine/render/render_texture.hpp"
#include "engine/ui/image.hpp"
#include "ui_fixture.hpp"

namespace {

using engine::Color;
using engine::Color32;

constexpr Color32 kRed{255, 0, 0, 255};
constexpr Color32 kNone{0, 0, 0, 0};

class RectMaskTest : public ui_test::UiFixture {
protected:
    // A canvas-wide red image under a mask at (x, y, w, h).
    engine::GameObject* MaskedImage(float x, float y, float w, float h, engine::GameObject* parent = nullptr) {
        auto* viewport = Add("viewport", x, y, w, h, parent);
        mask = viewport->AddComponent<engine::RectMask2D>().get();
        // The negative offset cancels the viewport's position, so the image starts at the parent's
        // origin whatever the mask's place, and any missing part is due to clipping.
        auto* content = Add("content", -x, -y, 200, 100, viewport);
        image = content->AddComponent<engine::Image>().get();
        image->SetColor(Color::red());
        return viewport;
    }
    engine::RectMask2D* mask = nullptr;
    engine::Image* image = nullptr;
};

TEST_F(RectMaskTest, GraphicsBelowAMaskDrawAndTakeHitsOnlyInsideIt) {
    MaskedImage(50, 20, 60, 40);  // x 50..110, y 20..60
    struct Case {
        int x, y;
        bool inside;
    };
    // The edges are half open: pixel 50 is the first inside and 110 the first outside.
    for (const Case& c : {Case{50, 20, true}, Case{109, 59, true}, Case{80, 40, true}, Case{49, 40, false},
                          Case{110, 40, false}, Case{80, 19, false}, Case{80, 60, false}, Case{5, 95, false}}) {
        EXPECT_EQ(Drawn(c.x, c.y), c.inside ? kRed : kNone) << c.x << "," << c.y;
        // The hit is tested at the pixel's centre, so 109.5 is inside and 110.5 outside, in step
        // with what is drawn.
        EXPECT_EQ(Hit(c.x + 0.5f, c.y + 0.5f), c.inside) << c.x << "," << c.y;
    }
}

TEST_F(RectMaskTest, NestedMasksClipToTheirOverlap) {
    auto* outer = Add("outer", 0, 0, 100, 100);
    outer->AddComponent<engine::RectMask2D>();
    MaskedImage(50, 20, 100, 40, outer);  // overlap: x 50..100
    EXPECT_EQ(Drawn(99, 30), kRed);
    EXPECT_EQ(Drawn(100, 30), kNone);
    // This point is inside the inner mask, which reaches x 150, but beyond the outer one.
    EXPECT_FALSE(Hit(120, 30));
    // Masks that do not overlap leave nothing.
    Rt(mask->gameObject())->SetAnchoredPosition({150, 20});
    EXPECT_EQ(Drawn(99, 30), kNone);
    // The image moved along with its mask and now starts at x 100, so both cover this point and
    // only the outer mask hides it.
    EXPECT_EQ(Drawn(160, 30), kNone);
}

TEST_F(RectMaskTest, ADisabledMaskOrAnUnmaskableGraphicDrawsWhole) {
    MaskedImage(50, 20, 60, 40);
    mask->SetEnabled(false);
    // The point lies in the canvas-wide image but far from the mask, so it shows red only while no
    // clipping applies. Each switch is turned back and checked before the next one is tried.
    EXPECT_EQ(Drawn(5, 95), kRed);
    EXPECT_TRUE(Hit(5, 95));
    mask->SetEnabled(true);
    EXPECT_EQ(Drawn(5, 95), kNone);
    image->maskable = false;
    EXPECT_EQ(Drawn(5, 95), kRed);
    EXPECT_TRUE(Hit(5, 95));
    image->maskable = true;
    EXPECT_EQ(Drawn(5, 95), kNone);
    // `mask` dangles from here on and must not be used again.
    engine::Engine::DestroyImmediate(mask);  // a destroyed mask clips no more
    EXPECT_EQ(engine::RectMask2D::ActiveCount(), 0);
    EXPECT_EQ(Drawn(5, 95), kRed);
}

TEST_F(RectMaskTest, AMaskClipsTheGraphicOnItsOwnObject) {
    auto* panel = Add("panel", 0, 0, 200, 100);
    panel->AddComponent<engine::Image>()->SetColor(Color::red());
    panel->AddComponent<engine::RectMask2D>();
    // Resized after the mask was added, so the clip has to follow the current rectangle and not
    // the one it began with.
    Rt(panel)->SetSizeDelta({100, 50});
    EXPECT_EQ(Drawn(99, 49), kRed);
    EXPECT_EQ(Drawn(100, 49), kNone);
    EXPECT_EQ(panel->GetComponent<engine::RectMask2D>()->worldRect().width, 100.f);
}

}  // namespace
