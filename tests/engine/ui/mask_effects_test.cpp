// Graphic masks (the children drawn through the mask graphic's alpha) and the
// Shadow and Outline mesh effects.
#include "engine/ui/mask.hpp"

#include <gtest/gtest.h>

#include "engine/render/frame_renderer.hpp"
#include "engine/render/render_texture.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_mask_2d.hpp"
#include "engine/ui/shadow.hpp"
#include "sprite_fixture.hpp"
#include "ui_fixture.hpp"

namespace {

using engine::Color;
using engine::Color32;

constexpr Color32 kRed{255, 0, 0, 255};
constexpr Color32 kWhite{255, 255, 255, 255};
constexpr Color32 kNone{0, 0, 0, 0};

// Builds masks on the fixture's canvas and remembers the latest one, so a second DiscMask call
// would replace `mask`.
class MaskEffectsTest : public ui_test::UiFixture {
protected:
    // A disc-shaped mask at (x, y) of size s, and a red image filling it.
    engine::GameObject* DiscMask(float x, float y, float s, engine::GameObject* parent = nullptr) {
        auto* go = Add("mask", x, y, s, s, parent);
        go->AddComponent<engine::Image>()->SetSprite(ui_test::DiscSprite());
        mask = go->AddComponent<engine::Mask>().get();
        // The content fills the whole square of the mask, so its corners show red whenever the
        // disc does not clip them.
        auto* child = Add("content", 0, 0, s, s, go);
        child->AddComponent<engine::Image>()->SetColor(Color::red());
        return go;
    }
    engine::Mask* mask = nullptr;
};

TEST_F(MaskEffectsTest, ChildrenOfAMaskDrawOnlyWhereItsGraphicHasAlpha) {
    DiscMask(20, 20, 64);  // a disc of radius 32 about (52, 52)
    EXPECT_EQ(Drawn(52, 52), kRed);
    // This point is 30 above the centre and within the radius of 32, while (22, 22) is 30 away on
    // both axes, about 42 in all, and falls outside.
    EXPECT_EQ(Drawn(52, 82), kRed);
    EXPECT_EQ(Drawn(22, 22), kNone) << "the corner lies outside the disc";
    EXPECT_EQ(Drawn(82, 82), kNone);
    EXPECT_FALSE(Hit(10, 10)) << "hits stay inside the mask's rectangle";
    mask->SetShowMaskGraphic(false);
    EXPECT_EQ(Drawn(52, 52), kRed);
    // The search lists the mask's own Image first, so index 1 is the content.
    mask->gameObject()->GetComponentsInChildren<engine::Image>()[1]->gameObject()->SetActive(false);
    EXPECT_EQ(Drawn(52, 52), kNone) << "a hidden mask graphic draws nothing of its own";
    mask->SetShowMaskGraphic(true);
    EXPECT_EQ(Drawn(52, 52), kWhite);
}

TEST_F(MaskEffectsTest, TheMaskGraphicsAlphaScalesWhatItMasks) {
    DiscMask(20, 20, 64);
    // With the white disc hidden, the pixel holds only the masked red, and its alpha shows the
    // scaling alone: 0.5 * 255 is about 128.
    mask->SetShowMaskGraphic(false);
    mask->gameObject()->GetComponent<engine::Image>()->SetColor({1, 1, 1, 0.5f});
    const Color32 half = Drawn(52, 52);
    EXPECT_NEAR(half.a, 128, 1);
    EXPECT_EQ(half.r, 255) << "red (read back straight) at half coverage";
    EXPECT_EQ(half.g, 0);
}

TEST_F(MaskEffectsTest, WhatAMaskHoldsIsHitOnlyWhereTheMaskIsDrawnOpaqueEnough) {
    DiscMask(20, 20, 64);  // a disc of radius 32 about (52, 52)
    auto* image = mask->gameObject()->GetComponent<engine::Image>();
    auto* content = mask->gameObject()->transform()->GetChild(0)->gameObject();
    // Runs a frame so that the new objects are laid out before the first raycast.
    eng->Step();
    // The topmost object hit at a canvas point, or null.
    auto top = [this](float x, float y) -> engine::GameObject* {
        engine::PointerEventData data(events);
        data.position = {x, y};
        std::vector<engine::RaycastResult> hits;
        events->RaycastAll(data, hits);
        return hits.empty() ? nullptr : hits.front().gameObject.lock().get();
    };
    struct Case {
        const char* what;
        float threshold, maskAlpha, fill;
        float x, y;
        bool contentHit;
    };
    const Case cases[] = {
        {"the disc's middle", 0.5f, 1, 1, 52, 52, true},
        {"a transparent corner of the sprite", 0.5f, 1, 1, 22, 22, false},
        {"a corner with the threshold off: the rectangle alone", 0, 1, 1, 22, 22, true},
        {"the middle of a mask drawn at 30 %", 0.5f, 0.3f, 1, 52, 52, false},
        {"the same with a threshold below 30 %", 0.25f, 0.3f, 1, 52, 52, true},
        // Clockwise from the bottom, half a turn fills the left half.
        {"inside the sprite but outside a half radial fill", 0.5f, 1, 0.5f, 64, 52, false},
        {"inside the half radial fill", 0.5f, 1, 0.5f, 40, 52, true},
    };
    // Every case sets threshold, colour, type and fill again, so nothing carries over from the one
    // before. The content is hit when the mask's drawn alpha reaches the threshold: 0.3 fails
    // against 0.5 but passes against 0.25. With half the disc filled, x 40 lies in the left half
    // and x 64 in the empty right half about the centre at 52.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mask->SetAlphaHitThreshold(c.threshold);
        image->SetColor({1, 1, 1, c.maskAlpha});
        image->SetType(c.fill < 1 ? engine::ImageType::Filled : engine::ImageType::Simple);
        image->SetFillAmount(c.fill);
        eng->Step();
        engine::GameObject* hit = top(c.x, c.y);
        // When the mask rejects the point, the hit falls through to the mask's own graphic, so the
        // result is a different object and not null.
        EXPECT_EQ(hit == content, c.contentHit);
        EXPECT_TRUE(hit) << "the mask's own graphic still takes the hit in its rectangle";
    }
}

TEST_F(MaskEffectsTest, ADisabledMaskOrOneWithoutAGraphicHidesNothing) {
    DiscMask(20, 20, 64);
    mask->SetEnabled(false);
    EXPECT_EQ(Drawn(22, 22), kRed);
    mask->SetEnabled(true);
    // The mask component stays enabled here, but without an enabled graphic it has no shape to
    // clip with, and MaskEnabled reports false.
    mask->gameObject()->GetComponent<engine::Image>()->SetEnabled(false);
    EXPECT_EQ(Drawn(22, 22), kRed);
    EXPECT_FALSE(mask->MaskEnabled());
}

TEST_F(MaskEffectsTest, NestedMasksAndRectMasksClipToTheirOverlap) {
    auto* outer = DiscMask(0, 0, 100);  // disc about (50, 50), radius 50
    auto* inner = Add("inner", 50, 0, 100, 100, outer);
    inner->AddComponent<engine::RectMask2D>();
    // The offset of -50 undoes the inner object's 50, so `deep` covers x 0 to 100, the same square
    // as the disc. What is missing from it was therefore cut by one of the masks: the disc, or the
    // rectangle that starts at x 50.
    auto* deep = Add("deep", -50, 0, 100, 100, inner);
    deep->AddComponent<engine::Image>()->SetColor(Color::red());
    // Unmask the outer's own child to see only `deep`.
    outer->GetComponentsInChildren<engine::Image>()[1]->SetEnabled(false);
    mask->SetShowMaskGraphic(false);
    EXPECT_EQ(Drawn(75, 50), kRed) << "inside the disc and the rectangle";
    EXPECT_EQ(Drawn(25, 50), kNone) << "inside the disc, left of the rectangle";
    EXPECT_EQ(Drawn(97, 97), kNone) << "inside the rectangle, outside the disc";
}

TEST_F(MaskEffectsTest, ShadowAndOutlineDrawOffsetCopiesUnderTheGraphic) {
    auto* go = Add("box", 40, 40, 20, 20);
    auto* img = go->AddComponent<engine::Image>().get();
    img->SetColor(Color::red());
    auto* shadow = go->AddComponent<engine::Shadow>().get();
    shadow->SetEffectColor({0, 0, 1, 1});
    shadow->SetEffectDistance({4, -4});
    EXPECT_EQ(Drawn(50, 50), kRed) << "the graphic is drawn over its shadow";
    // The box covers 40 to 60 on both axes and its shadow x 44 to 64, y 36 to 56. This point lies
    // in the shadow alone, so the alpha checks below are not mixed with the graphic; (38, 62) is
    // on the side away from it.
    EXPECT_EQ(Drawn(62, 38), (Color32{0, 0, 255, 255}));
    EXPECT_EQ(Drawn(38, 62), kNone);
    img->Rebuild();
    // Four vertices for the image and four for its shadow copy.
    EXPECT_EQ(img->mesh().vertices.size(), 8u);
    // With the graphic's alpha, a half-transparent graphic casts a half-transparent shadow.
    img->SetColor({1, 0, 0, 0.5f});
    EXPECT_NEAR(Drawn(62, 38).a, 128, 1);
    shadow->SetUseGraphicAlpha(false);
    EXPECT_EQ(Drawn(62, 38).a, 255);
    shadow->SetEnabled(false);
    EXPECT_EQ(Drawn(62, 38), kNone);

    auto* ogo = Add("outlined", 120, 40, 20, 20);
    auto* oimg = ogo->AddComponent<engine::Image>().get();
    oimg->SetColor(Color::red());
    auto* outline = ogo->AddComponent<engine::Outline>().get();
    outline->SetEffectColor({0, 1, 0, 1});
    outline->SetEffectDistance({2, 2});
    // One pixel on each side, within the 2 that the outline adds around the box at x 120 to 140, y
    // 40 to 60.
    for (auto [x, y] : {std::pair{118, 50}, {141, 50}, {130, 38}, {130, 61}})
        EXPECT_EQ(Drawn(x, y), (Color32{0, 255, 0, 255})) << x << "," << y;
    EXPECT_EQ(Drawn(130, 50), kRed);
    oimg->Rebuild();
    // Five quads of four vertices: the image and four copies of it.
    EXPECT_EQ(oimg->mesh().vertices.size(), 20u);
    // Extreme input is tamed by the setter: a huge distance is cut to the maximum and NaN becomes
    // 0, so neither reaches the mesh.
    outline->SetEffectDistance({1e9f, NAN});
    EXPECT_EQ(outline->effectDistance(), (engine::Vector2{engine::Shadow::kMaxDistance, 0}));
}

}  // namespace
