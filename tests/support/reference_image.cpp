/*
 * Takes a camera frame through a PNG file and back, reads single pixels from it, and checks it
 * against a stored reference. CapturePng borrows the camera and the active render target for one
 * render and restores both. A test passes its result first to RewriteReference, which acts only in
 * update mode, and otherwise to MatchesReference. Both find the reference through ReferencePath,
 * so they work on the same file.
 */
#include "support/reference_image.hpp"

#include <algorithm>
#include <cstdlib>

#include "engine/render/png_codec.hpp"
#include "engine/render/render_texture.hpp"
#include "engine/render/texture_readback.hpp"

namespace ferlow_test {

std::shared_ptr<engine::Texture2D> CapturePng(engine::Camera& camera, int w, int h, const std::string& file,
                                              engine::Color background) {
    const auto beforeTarget = camera.targetTexture();
    const auto beforeFlags = camera.clearFlags;
    const auto beforeBackground = camera.backgroundColor;
    const auto beforeActive = engine::RenderTexture::active();
    auto image = engine::CreateTexture(w, h);
    auto rt = engine::RenderTexture::GetTemporary(w, h, 24);
    // The temporary target is both the active one and the camera's before Render, and stays active
    // while ReadPixels copies the frame out.
    engine::RenderTexture::SetActive(rt);
    camera.SetTargetTexture(rt);
    camera.clearFlags = engine::CameraClearFlags::SolidColor;
    camera.backgroundColor = background;
    camera.Render();
    engine::ReadPixels(*image, engine::Rect(0, 0, static_cast<float>(w), static_cast<float>(h)), 0, 0);
    engine::WriteAllBytes(file, engine::EncodeToPNG(*image));
    camera.backgroundColor = beforeBackground;
    camera.clearFlags = beforeFlags;
    // The camera and the active slot let go of the temporary target before it is released, so
    // neither is left pointing at it.
    camera.SetTargetTexture(beforeTarget);
    engine::RenderTexture::SetActive(beforeActive);
    engine::RenderTexture::ReleaseTemporary(rt);
    return engine::LoadPngFile(file);
}

engine::Color32 PixelFromBottom(const engine::Texture2D& image, int x, int y) {
    // Rows are stored top first with four bytes per pixel. In an image 10 wide and 4 high, (2, 0)
    // lies in stored row 3, at byte (3 * 10 + 2) * 4 = 128. The coordinates are not range-checked.
    const uint8_t* p = &image.Pixels()[static_cast<size_t>(((image.height() - 1 - y) * image.width() + x) * 4)];
    return engine::Color32{p[0], p[1], p[2], p[3]};
}

std::string ReferencePath(const std::string& reference) { return std::string(FERLOW_SOURCE_DIR) + "/" + reference; }

bool RewriteReference(const engine::Texture2D& frame, const std::string& reference) {
    // Only the variable's presence counts, so setting it to 0 or to nothing also rewrites the
    // reference.
    if (!std::getenv("FERLOW_UPDATE_REFERENCE")) return false;
    engine::WriteAllBytes(ReferencePath(reference), engine::EncodeToPNG(frame));
    return true;
}

::testing::AssertionResult MatchesReference(const engine::Texture2D& frame, const std::string& reference,
                                            int tolerance) {
    auto expected = engine::LoadPngFile(ReferencePath(reference));
    // The loop below indexes both images by the frame's size, so unequal sizes must end here.
    if (frame.width() != expected->width() || frame.height() != expected->height())
        return ::testing::AssertionFailure() << "the frame is " << frame.width() << " x " << frame.height() << ", "
                                             << reference << " is " << expected->width() << " x "
                                             << expected->height();
    int worst = 0;
    long differing = 0;
    for (size_t i = 0; i < frame.Pixels().size(); ++i) {
        const int d = std::abs(int(frame.Pixels()[i]) - int(expected->Pixels()[i]));
        worst = std::max(worst, d);
        // With tolerance 3, differences of 2, 5 and 9 give a worst of 9 and a count of 2.
        differing += d > tolerance;
    }
    if (worst <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " channel values differ from " << reference
                                         << " by more than " << tolerance << " (at most " << worst << ")";
}

}  // namespace ferlow_test
