#pragma once
// Whole frames as images: a camera rendered the way screenshots are taken,
// written as PNG and decoded again, and compared with a reference image
// committed in the source tree. After a deliberate change of the rendering,
// run the test with FERLOW_UPDATE_REFERENCE=1 to write the new reference,
// and look at it before committing it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/assets/texture_2d.hpp"
#include "engine/math.hpp"
#include "engine/render/camera.hpp"

namespace ferlow_test {

// Renders `camera` into a temporary w × h target cleared to `background`,
// writes the frame to the PNG `file` and returns that file decoded. The
// camera's target, clear flags and background and the active target are put
// back afterwards.
std::shared_ptr<engine::Texture2D> CapturePng(engine::Camera& camera, int w, int h, const std::string& file,
                                              engine::Color background = engine::Color::clear());

// The pixel at (x, y) of a decoded image, y counted from the bottom row as
// screen positions are.
engine::Color32 PixelFromBottom(const engine::Texture2D& image, int x, int y);

// The absolute path of `reference`, a file under the source tree.
std::string ReferencePath(const std::string& reference);

// With FERLOW_UPDATE_REFERENCE set, writes `frame` as the new `reference`
// and returns true: the caller then skips the test.
bool RewriteReference(const engine::Texture2D& frame, const std::string& reference);

// `frame` has the reference's size and no channel value further than
// `tolerance` from it; the failure counts the channels that are.
::testing::AssertionResult MatchesReference(const engine::Texture2D& frame, const std::string& reference,
                                            int tolerance = 3);

}  // namespace ferlow_test
