/*
 * Draws the canvases bound to a camera and lists the enabled cameras. Render lays out all its
 * canvases at the target's size, runs one canvas update for them and only then draws, so that
 * drawing sees the updated layout.
 */
#include "engine/render/camera.hpp"

#include <algorithm>

#include "engine/application.hpp"
#include "engine/engine.hpp"
#include "engine/render/frame_renderer.hpp"
#include "engine/render/render_texture.hpp"
#include "engine/render/ui_painter.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/canvas_update_registry.hpp"

namespace engine {

int Camera::pixelWidth() const { return target_ ? target_->width() : Screen::width(); }
int Camera::pixelHeight() const { return target_ ? target_->height() : Screen::height(); }

void Camera::Render() {
    RenderTexture& target = target_ ? *target_ : FrameRenderer::ScreenTarget();
    // Counts every call, including one that finds no canvas and only clears.
    ++render_count_;
    if (clearFlags == CameraClearFlags::Skybox || clearFlags == CameraClearFlags::SolidColor) target.Clear(backgroundColor);
    // An expired worldCamera locks to null and so matches no camera.
    std::vector<Canvas*> mine;
    for (Canvas* c : Canvas::RootCanvases())
        if (c->renderMode == RenderMode::ScreenSpaceCamera && c->worldCamera.lock().get() == this) mine.push_back(c);
    if (mine.empty()) return;
    for (Canvas* c : mine) c->LayoutFor(target.width(), target.height());
    CanvasUpdateRegistry::PerformUpdate();
    for (Canvas* c : mine) DrawCanvas(*c, target);
}

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    Engine* eng = Engine::Current();
    if (!eng) return out;
    for (auto& scene : eng->Scenes())
        for (auto& root : scene->Roots())
            for (auto* c : root->GetComponentsInChildren<Camera>())
                if (c->isActiveAndEnabled()) out.push_back(c);
    // Stable, so cameras of equal depth keep the order of scenes and hierarchy, which also decides
    // which of them main() returns.
    std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    return out;
}

Camera* Camera::main() {
    auto all = allCameras();
    return all.empty() ? nullptr : all.front();
}

}  // namespace engine
