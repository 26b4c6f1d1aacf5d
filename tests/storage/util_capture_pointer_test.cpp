// Screenshots through a camera, the pointer-over-interface test and the
// physics ray test, in a running engine.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/assets/texture_2d.hpp"
#include "engine/exceptions.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/png_codec.hpp"
#include "engine/render/render_texture.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/ui_fixture.hpp"
#include "storage/raycast_util.hpp"
#include "storage/util.hpp"
#include "support/temp_dir.hpp"

namespace {

using Script::Utility::RaycastUtil;
using Script::Utility::Util;

// Runs captures, pointer checks and ray tests against a live scene from the UI fixture. MakeCamera
// gives the camera settings that are easy to recognise: depth clearing, a half-grey opaque
// background and an 8x8 target kept in own. ExpectRestored compares the camera with those values
// and also expects active to be the current render texture, so a test has to pass active to
// SetActive before the capture. The current render texture is set through a static call, so tests
// that change it set it back to null at the end.
class UtilEngineTest : public ui_test::UiFixture {
protected:
    engine::Camera* MakeCamera() {
        auto go = engine::GameObject::Create("Camera", scene.get());
        auto* cam = go->AddComponent<engine::Camera>().get();
        cam->clearFlags = engine::CameraClearFlags::Depth;
        cam->backgroundColor = {0.5f, 0.5f, 0.5f, 1};
        own = std::make_shared<engine::RenderTexture>(8, 8);
        cam->SetTargetTexture(own);
        return cam;
    }
    void ExpectRestored(const engine::Camera& cam) const {
        EXPECT_EQ(cam.targetTexture(), own);
        EXPECT_EQ(cam.clearFlags, engine::CameraClearFlags::Depth);
        EXPECT_EQ(cam.backgroundColor, (engine::Color{0.5f, 0.5f, 0.5f, 1}));
        EXPECT_EQ(engine::RenderTexture::active(), active);
    }
    std::shared_ptr<engine::RenderTexture> own;
    std::shared_ptr<engine::RenderTexture> active = std::make_shared<engine::RenderTexture>(4, 4);
    ferlow_test::TempDir tmp;
};

// The opaque grey background is what makes this check strong: if the capture cleared with the
// camera's own colour, the bytes would not all be zero. The size 37 by 21 differs from the 8x8
// target, so the picture's size can only come from the arguments.
TEST_F(UtilEngineTest, ACameraThatDrawsNothingGivesATransparentPngAndIsRestored) {
    engine::Camera* cam = MakeCamera();
    engine::RenderTexture::SetActive(active);
    const std::string file = (tmp / "empty.png").string();
    // Puts a file that is not a PNG at the target path first, so loading it later succeeds only if
    // the capture overwrote it.
    tmp.Write("empty.png", "replaced");
    Util::SimpleCaptureTransparentScreenshot(cam, 37, 21, file);
    auto png = engine::LoadPngFile(file);
    ASSERT_EQ(png->width(), 37);
    ASSERT_EQ(png->height(), 21);
    for (uint8_t b : png->Pixels()) ASSERT_EQ(b, 0);
    ExpectRestored(*cam);
    engine::RenderTexture::SetActive(nullptr);
}

TEST_F(UtilEngineTest, CaptureKeepsUndrawnPixelsTransparentAroundTheCanvas) {
    engine::Camera* cam = MakeCamera();
    canvas->renderMode = engine::RenderMode::ScreenSpaceCamera;
    // shared_from_this yields a pointer to a base type, hence the cast back to Camera; it shares
    // ownership with the component that already exists.
    canvas->worldCamera = std::static_pointer_cast<engine::Camera>(cam->shared_from_this());
    Add("red", 0, 0, 10, 10)->AddComponent<engine::Image>()->SetColor(engine::Color::red());
    const std::string file = (tmp / "shot.png").string();
    Util::CaptureScreenshot(cam, 20, 20, file);
    auto png = engine::LoadPngFile(file);
    auto at = [&](int x, int yFromBottom) {
        // Pixels are stored four bytes each with the top row first, while the checks count y from
        // the bottom. For at(2, 2) the row is 19 - 2 = 17, so the byte offset is (17 * 20 + 2) * 4
        // = 1368.
        const uint8_t* p = &png->Pixels()[static_cast<size_t>(((19 - yFromBottom) * 20 + x) * 4)];
        return engine::Color32{p[0], p[1], p[2], p[3]};
    };
    // The image covers 10 by 10 units from the origin, so (2, 2) falls inside it and (15, 15)
    // outside, where alpha must stay 0.
    EXPECT_EQ(at(2, 2), (engine::Color32{255, 0, 0, 255}));
    EXPECT_EQ(at(15, 15), (engine::Color32{0, 0, 0, 0}));
}

TEST_F(UtilEngineTest, FailedCapturesRaiseAfterRestoringTheCamera) {
    engine::Camera* cam = MakeCamera();
    engine::RenderTexture::SetActive(active);
    // The folder no/dir is never created, so a valid camera and size still end in an error from
    // the path.
    EXPECT_THROW(Util::SimpleCaptureTransparentScreenshot(cam, 10, 10, (tmp / "no/dir/x.png").string()),
                 engine::DirectoryNotFoundException);
    ExpectRestored(*cam);
    // Each pair has one bad side and one good one: zero width, then negative height. Spelling out
    // the type of the first pair lets the second be a plain brace list.
    for (auto [w, h] : {std::pair{0, 10}, {10, -1}}) {
        EXPECT_THROW(Util::CaptureScreenshot(cam, w, h, (tmp / "x.png").string()), engine::ArgumentException);
        ExpectRestored(*cam);
    }
    // Both rejected sizes were given this path, so its absence shows that they left no file
    // behind.
    EXPECT_FALSE(std::filesystem::exists(tmp / "x.png"));
    EXPECT_THROW(Util::CaptureScreenshot(nullptr, 10, 10, (tmp / "x.png").string()), engine::ArgumentNullException);
    engine::RenderTexture::SetActive(nullptr);
}

TEST_F(UtilEngineTest, PointerOverTheInterfaceCountsOnlyRaycastTargets) {
    Add("target", 10, 10, 30, 30)->AddComponent<engine::Image>();
    Add("decor", 100, 10, 30, 30)->AddComponent<engine::Image>()->SetRaycastTarget(false);
    // The first point lies in the target's square from 10 to 40. The second lies in the decor
    // image, which has its raycast flag off, and the third lies outside both.
    struct Case {
        engine::Vector2 at;
        bool over;
    } cases[] = {{{20, 20}, true}, {{110, 20}, false}, {{180, 90}, false}};
    for (const auto& c : cases) {
        engine::Input::InjectMouseMove(c.at);
        // The injected move is followed by one engine step before the query, so each case is
        // judged on a fresh frame.
        eng->Step();
        EXPECT_EQ(Util::IsPointerOverUIObject(), c.over) << c.at.x;
    }
    events->gameObject()->SetActive(false);  // no event system: nothing is over it
    // Goes back to the point that counted as over the interface in the first case, so only the
    // inactive event system can account for the different answer.
    engine::Input::InjectMouseMove({20, 20});
    eng->Step();
    EXPECT_FALSE(Util::IsPointerOverUIObject());
}

// Both colliders lie on the z axis, so the forward ray meets both and has to choose. The box is
// centred at z = 10 with an edge of 2, which puts its near face at 10 - 1 = 9, in front of the
// ball at 20.
TEST_F(UtilEngineTest, RaycastHandsBackTheNearestHitOrAnEmptyRecord) {
    auto box = engine::GameObject::Create("box", scene.get());
    box->transform()->SetLocalPosition({0, 0, 10});
    auto* collider = box->AddComponent<engine::BoxCollider>().get();
    collider->size = {2, 2, 2};
    auto ball = engine::GameObject::Create("ball", scene.get());
    ball->transform()->SetLocalPosition({0, 0, 20});
    ball->AddComponent<engine::SphereCollider>();
    eng->Step();

    engine::RaycastHit hit;
    ASSERT_TRUE(RaycastUtil::Raycast(engine::Ray({0, 0, 0}, {0, 0, 1}), hit));
    EXPECT_EQ(hit.collider, collider);
    EXPECT_FLOAT_EQ(hit.distance, 9);
    EXPECT_EQ(hit.point, (engine::Vector3{0, 0, 9}));

    // Passes the same record, still filled from the hit on the box, so a miss has to clear it and
    // not merely return false.
    EXPECT_FALSE(RaycastUtil::Raycast(engine::Ray({0, 0, 0}, {0, 1, 0}), hit));
    EXPECT_EQ(hit.collider, nullptr);
    EXPECT_EQ(hit.distance, 0);
    EXPECT_EQ(hit.point, (engine::Vector3{0, 0, 0}));
}

}  // namespace
