// Whole frames through the camera: render, encode to PNG, write, decode with
// libpng and compare.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/assets/texture_2d.hpp"
#include "engine/exceptions.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/frame_renderer.hpp"
#include "engine/render/png_codec.hpp"
#include "engine/render/render_texture.hpp"
#include "engine/render/texture_readback.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/pointer_event_data.hpp"
#include "engine/ui/text.hpp"
#include "support/reference_image.hpp"
#include "support/temp_dir.hpp"
#include "../ui/ui_fixture.hpp"

namespace {

using engine::Color;

// Extends the UI fixture, which provides the engine, scene, canvas and the Add helper, with a
// camera and a folder for output files. Each test has its own fixture object and therefore its own
// folder.
class RenderTest : public ui_test::UiFixture {
protected:
    // The returned pointer does not own the camera; the object created in the scene keeps it
    // alive.
    engine::Camera* MakeCamera() {
        auto go = engine::GameObject::Create("Camera", scene.get());
        return go->AddComponent<engine::Camera>().get();
    }

    ferlow_test::TempDir tmp;
};

TEST_F(RenderTest, ACameraThatDrawsNothingGivesATransparentImageAndIsRestored) {
    engine::Camera* cam = MakeCamera();
    cam->clearFlags = engine::CameraClearFlags::Depth;
    // Its size differs from the 37 x 21 asked for below, so a capture that used the camera's own
    // target would fail the size checks.
    auto own = std::make_shared<engine::RenderTexture>(8, 8);
    cam->SetTargetTexture(own);
    auto png = ferlow_test::CapturePng(*cam, 37, 21, (tmp / "empty.png").string());
    ASSERT_EQ(png->width(), 37);
    ASSERT_EQ(png->height(), 21);
    // Colour bytes are checked as well as alpha: an untouched pixel is zero throughout.
    for (uint8_t b : png->Pixels()) ASSERT_EQ(b, 0);
    // Capturing must leave the camera's own target and clear flags as they were, and no render
    // texture active, or later frames would go to the wrong place.
    EXPECT_EQ(cam->targetTexture(), own);
    EXPECT_EQ(cam->clearFlags, engine::CameraClearFlags::Depth);
    EXPECT_EQ(engine::RenderTexture::active(), nullptr);
}

TEST_F(RenderTest, ASmallUiMatchesTheReferenceImage) {
    engine::Camera* cam = MakeCamera();
    canvas->renderMode = engine::RenderMode::ScreenSpaceCamera;
    // A canvas in this mode is drawn by the camera it names, so that camera must be the one
    // captured. The cast is needed because shared_from_this yields a pointer to a base type.
    canvas->worldCamera = std::static_pointer_cast<engine::Camera>(cam->shared_from_this());

    // Add takes x, y, width and height, with y counted upwards from the bottom edge.
    auto* bg = Add("background", 0, 0, 120, 80);
    bg->AddComponent<engine::Image>()->SetColor({0.15f, 0.18f, 0.25f, 1});
    auto* quad = Add("quad", 8, 44, 40, 28);
    quad->AddComponent<engine::Image>()->SetColor({1, 0.2f, 0.1f, 0.7f});
    // A 4 × 4 checker texture, green and transparent.
    std::vector<uint8_t> px(4 * 4 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            uint8_t* p = &px[static_cast<size_t>((y * 4 + x) * 4)];
            bool on = (x + y) % 2 == 0;
            // Transparent texels carry the same green as the opaque ones, so a blend that ignored
            // alpha would show up in the checks below.
            p[0] = 40, p[1] = 220, p[2] = 90, p[3] = on ? 255 : 0;
        }
    // The four texels stretch over 48 x 28 pixels, which makes each of them 12 wide and 7 high.
    auto* img = Add("image", 64, 44, 48, 28);
    img->AddComponent<engine::Image>()->SetTexture(std::make_shared<engine::Texture2D>("checker", 4, 4, px));
    auto* label = Add("label", 8, 24, 104, 18);
    auto* text = label->AddComponent<engine::Text>().get();
    text->SetText("Ferlow 1.0");
    text->SetFontSize(14);
    text->SetColor({1, 1, 0.9f, 1});
    auto* button = Add("button", 30, 2, 60, 20);
    button->AddComponent<engine::Image>()->SetColor({0.3f, 0.5f, 0.9f, 1});
    button->AddComponent<engine::Button>();
    // Made a child of the button, so its origin is the button's corner and the text is centred
    // over it.
    auto* caption = Add("caption", 0, 0, 60, 20, button);
    auto* ct = caption->AddComponent<engine::Text>().get();
    ct->SetText("OK");
    ct->SetFontSize(12);
    ct->SetAlignment(engine::TextAnchor::MiddleCenter);
    ct->SetRaycastTarget(false);

    auto frame = ferlow_test::CapturePng(*cam, 120, 80, (tmp / "ui.png").string());
    const std::string reference = "tests/engine/render/reference/small_ui.png";
    // When the reference has just been rewritten, the test ends as skipped: comparing a frame with
    // itself would prove nothing.
    if (ferlow_test::RewriteReference(*frame, reference)) GTEST_SKIP() << "reference written to " << reference;
    EXPECT_TRUE(ferlow_test::MatchesReference(*frame, reference));
    // Spot checks that hold whatever the font: the opaque background, the
    // red quad blended over it, a checker texel and a transparent one.
    auto at = [&](int x, int yFromBottom) { return ferlow_test::PixelFromBottom(*frame, x, yFromBottom); };
    // 0.15 * 255 = 38.25, 0.18 * 255 = 45.9 and 0.25 * 255 = 63.75 round to 38, 46 and 64.
    EXPECT_EQ(at(2, 78), (engine::Color32{38, 46, 64, 255}));
    // 70% red over the background: 0.7 * 255 + 0.3 * 38 = 189.9.
    EXPECT_NEAR(at(10, 46).r, 190, 1);
    // A translucent quad over an opaque background must leave the result opaque.
    EXPECT_EQ(at(10, 46).a, 255);
    // The image's lower-left texel column is transparent on the bottom texel row.
    EXPECT_EQ(at(65, 45), (engine::Color32{38, 46, 64, 255}));
    // Twelve pixels further right is the next texel, where 1 + 3 is even, so the texel is opaque.
    EXPECT_EQ(at(65 + 12, 45), (engine::Color32{40, 220, 90, 255}));
}

TEST_F(RenderTest, ScreenshotIntoAMissingFolderIsAClearError) {
    // Rendered beforehand so that there is a frame to write and only the path can make the first
    // call fail.
    engine::FrameRenderer::RenderFrame();
    EXPECT_THROW(engine::FrameRenderer::WriteScreenshot((tmp / "no/such/dir/shot.png").string()),
                 engine::DirectoryNotFoundException);
    // The same frame goes to a folder that exists, which shows that the failed attempt does not
    // stand in the way of a later one.
    engine::FrameRenderer::WriteScreenshot((tmp / "shot.png").string());
    auto png = engine::LoadPngFile((tmp / "shot.png").string());
    EXPECT_EQ(png->width(), 200);
    EXPECT_EQ(png->height(), 100);
}

TEST_F(RenderTest, ZeroOrNegativeSizesAreRejected) {
    // The last pair is positive on both sides but too wide, so the upper limit is tested together
    // with zero and negative sizes.
    for (auto [w, h] : {std::pair{0, 10}, {10, 0}, {-3, 5}, {20000, 5}}) {
        EXPECT_THROW(engine::RenderTexture::GetTemporary(w, h), engine::ArgumentException) << w << "x" << h;
        EXPECT_THROW(engine::CreateTexture(w, h), engine::ArgumentException) << w << "x" << h;
    }
}

TEST_F(RenderTest, ZeroAndNegativeRectanglesAndTextSizesRenderWithoutFault) {
    auto* empty = Add("empty", 10, 10, 0, 0);
    empty->AddComponent<engine::Image>()->SetColor(Color::red());
    auto* inverted = Add("inverted", 150, 60, -30, -20);  // mirrored: drawn over 120..150 × 40..60
    inverted->AddComponent<engine::Image>()->SetColor(Color::green());
    // These labels have no check of their own: with a negative width, no height and sizes from -5
    // to 100000, the frame only has to complete.
    for (int size : {0, -5, 100000}) {
        auto* label = Add("label", 20, 20, -40, 0);
        auto* text = label->AddComponent<engine::Text>().get();
        text->SetText("size " + std::to_string(size));
        text->SetFontSize(size);
    }
    engine::FrameRenderer::RenderFrame();
    const auto& screen = engine::FrameRenderer::ScreenTarget();
    // GetPixel counts rows from the top, so y = 10 from the bottom of 100 rows is row 89.
    EXPECT_EQ(screen.GetPixel(10, 89).a, 0) << "a rectangle of no size draws nothing";
    // The rectangle spans 150 - 30 = 120 to 150 across and 60 - 20 = 40 to 60 up, so this pixel
    // lies in its middle.
    EXPECT_EQ(screen.GetPixel(135, 49), (engine::Color32{0, 255, 0, 255})) << "a negative size mirrors the rectangle";
}

TEST_F(RenderTest, AnImageWhoseTextureWasReleasedDrawsItsColourAlone) {
    auto tex = std::make_shared<engine::Texture2D>("t", 1, 1, std::vector<uint8_t>{0, 0, 255, 255});
    auto* image = Add("image", 0, 0, 20, 20)->AddComponent<engine::Image>().get();
    image->SetTexture(tex);
    image->SetColor(Color::red());
    engine::FrameRenderer::RenderFrame();
    // This reference is read again after the second frame, so both frames have to be drawn into
    // the same target.
    const auto& screen = engine::FrameRenderer::ScreenTarget();
    EXPECT_EQ(screen.GetPixel(5, 95), (engine::Color32{0, 0, 0, 255})) << "red times the blue texel";
    // The test still holds tex, so the object stays in memory after being destroyed and the image
    // has to notice the released state, not a null pointer.
    engine::Engine::DestroyImmediate(tex.get());  // as unloading its bundle does
    // Marks the image for rebuilding, so that the next frame does not reuse what was prepared
    // while the texture was there.
    image->SetVerticesDirty();
    engine::FrameRenderer::RenderFrame();
    EXPECT_EQ(screen.GetPixel(5, 95), (engine::Color32{255, 0, 0, 255}));
}

TEST_F(RenderTest, TheScreenFrameDrawsOverlayCanvasesAndReadsBackUpright) {
    auto* top = Add("top", 0, 90, 200, 10);  // the top ten rows
    top->AddComponent<engine::Image>()->SetColor(Color::red());
    engine::FrameRenderer::RenderFrame();
    auto image = engine::CreateTexture(200, 100);
    engine::ReadPixels(*image, engine::Rect(0, 0, 200, 100), 0, 0);
    // Images hold their top row first.
    EXPECT_EQ(image->Pixels()[0], 255);
    EXPECT_EQ(image->Pixels()[3], 255);
    // The alpha byte of the first pixel in row 50, below the ten red rows: nothing was drawn
    // there, so it stays transparent. A flipped copy would already fail at the first pixel above.
    EXPECT_EQ(image->Pixels()[(50 * 200) * 4 + 3], 0);
}

}  // namespace

// A default button shows its state: normal, highlighted under the pointer,
// pressed, disabled, each a tint of its image that a player can tell apart.
TEST_F(RenderTest, DefaultButtonTintsShowNormalHighlightedPressedAndDisabled) {
    constexpr int kW = 200, kH = 40;
    // Screen, canvas and capture all get the same size, so the positions given to Add are also
    // pixel positions in the frame.
    engine::Screen::SetResolution(kW, kH);
    canvas->LayoutFor(kW, kH);
    engine::Camera* cam = MakeCamera();
    canvas->renderMode = engine::RenderMode::ScreenSpaceCamera;
    canvas->worldCamera = std::static_pointer_cast<engine::Camera>(cam->shared_from_this());
    Add("background", 0, 0, kW, kH)->AddComponent<engine::Image>()->SetColor({0.95f, 0.95f, 0.95f, 1});
    std::vector<engine::Button*> buttons;
    // Button i covers x from 10 + 48 * i to 50 + 48 * i, so the last one ends at 194, inside the
    // width of 200.
    for (int i = 0; i < 4; ++i) {
        auto* go = Add("button" + std::to_string(i), 10 + 48.f * i, 8, 40, 24);
        go->AddComponent<engine::Image>()->SetColor({0.2f, 0.5f, 0.85f, 1});
        buttons.push_back(go->AddComponent<engine::Button>().get());
    }
    eng->Step();
    // Highlighted through real input: the pointer moves over the second button.
    engine::Input::InjectMouseMove({10 + 48 + 20, 20});
    // The injected move takes effect in this frame. Its position, 78 by 20, is the centre of the
    // second button, which spans 58 to 98 and 8 to 32.
    eng->Step();
    engine::PointerEventData press(events);
    // There is one pointer and it rests on the second button, so the third gets its events by
    // direct calls, entering before pressing as a real pointer would.
    buttons[2]->OnPointerEnter(press);
    buttons[2]->OnPointerDown(press);
    buttons[3]->SetInteractable(false);
    // Runs a frame after the last state change and before the capture, so that the picture shows
    // all four states.
    eng->Step();
    auto frame = ferlow_test::CapturePng(*cam, kW, kH, (tmp / "buttons.png").string());
    engine::Color32 px[4];
    // Samples the centre of each button, at x = 30, 78, 126 and 174. The buttons have no captions,
    // so each sample is the tinted image alone.
    for (int i = 0; i < 4; ++i) px[i] = ferlow_test::PixelFromBottom(*frame, 10 + 48 * i + 20, 20);
    // Adds up the differences in red, green and blue; alpha is left out, since the background
    // makes every pixel opaque.
    auto differ = [](engine::Color32 a, engine::Color32 b) {
        return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    };
    // Compares each pair once, six in all, because two states that look alike would be a failure
    // even if both differ from normal.
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            EXPECT_GE(differ(px[i], px[j]), 24) << "states " << i << " and " << j << " look alike: (" << int(px[i].r)
                                                << "," << int(px[i].g) << "," << int(px[i].b) << ") vs (" << int(px[j].r)
                                                << "," << int(px[j].g) << "," << int(px[j].b) << ")";
    const std::string reference = "tests/data/button_states.png";
    if (ferlow_test::RewriteReference(*frame, reference)) GTEST_SKIP() << "reference written to " << reference;
    // The checks above hold for any tints that are far enough apart; this one also fixes the exact
    // look.
    EXPECT_TRUE(ferlow_test::MatchesReference(*frame, reference));
}
