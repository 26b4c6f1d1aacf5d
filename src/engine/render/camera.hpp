#pragma once
// Cameras draw the screen-space canvases bound to them into their target
// texture, or into the screen frame when they have none.
#include <memory>
#include <vector>

#include "engine/component.hpp"
#include "engine/math.hpp"

namespace engine {

class RenderTexture;

enum class CameraClearFlags : int { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

class Camera : public Cloneable<Camera, Behaviour> {
public:
    const char* TypeName() const override { return "Camera"; }

    std::shared_ptr<RenderTexture> targetTexture() const { return target_; }
    void SetTargetTexture(std::shared_ptr<RenderTexture> t) { target_ = std::move(t); }
    // Skybox and SolidColor clear to the background colour (there is no sky
    // in the software renderer); Depth and Nothing keep what the target holds.
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.192f, 0.302f, 0.475f, 1.f};
    // Cameras with a lower depth draw first into the screen frame.
    float depth = 0;

    int pixelWidth() const;
    int pixelHeight() const;
    // Renders once, now: clear, then every active ScreenSpaceCamera canvas
    // whose worldCamera is this camera, laid out at the target's size.
    void Render();
    // How often this camera rendered.
    unsigned RenderCount() const { return render_count_; }

    // The first enabled camera of the current engine's scenes, or null.
    static Camera* main();
    // The enabled cameras, by depth.
    static std::vector<Camera*> allCameras();

private:
    std::shared_ptr<RenderTexture> target_;
    unsigned render_count_ = 0;
};

}  // namespace engine
