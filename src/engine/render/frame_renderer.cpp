/*
 * Composes the screen frame and ties it to the engine's frame phases. Attaching a window or asking
 * for every frame installs hooks that pump events and start input in the Input phase, then draw
 * and present in the Render phase. RenderFrame draws the cameras first and the overlay canvases
 * over them. All of it shares one static FrameState.
 */
#include "engine/render/frame_renderer.hpp"

#include <algorithm>

#include "engine/application.hpp"
#include "engine/engine.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/png_codec.hpp"
#include "engine/render/render_texture.hpp"
#include "engine/render/texture_readback.hpp"
#include "engine/render/ui_painter.hpp"
#include "engine/render/window_backend.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/canvas_update_registry.hpp"
#include "engine/ui/input.hpp"

namespace engine {

namespace {
struct FrameState {
    std::unique_ptr<RenderTexture> screen;
    std::unique_ptr<WindowBackend> window;
    unsigned frames = 0;
    unsigned hooked_generation = 0;
    bool every_frame = false;
};
FrameState& S() {
    static FrameState s;
    return s;
}

// Adds the hooks once per engine: the stored generation stops a second set, and a new engine's
// different generation gets its own.
void EnsureHooks() {
    Engine* eng = Engine::Current();
    if (!eng || S().hooked_generation == eng->Generation()) return;
    S().hooked_generation = eng->Generation();
    eng->AddFrameHook(FramePhase::Input, [] {
        if (S().window) S().window->PumpEvents();
        Input::BeginFrame();
    });
    eng->AddFrameHook(FramePhase::Render, [] {
        if (!S().window && !S().every_frame) return;
        FrameRenderer::RenderFrame();
        // The screen texture exists by now, because RenderFrame goes through ScreenTarget.
        if (S().window) S().window->Present(*S().screen);
    });
    // Drops the window and the every-frame request with the engine; the screen texture and frame
    // count stay.
    eng->AddShutdownHook([] {
        S().every_frame = false;
        S().window.reset();
    });
}
}  // namespace

RenderTexture& FrameRenderer::ScreenTarget() {
    auto& s = S();
    // A screen size of 0 still gives a 1 by 1 texture.
    int w = std::max(1, Screen::width()), h = std::max(1, Screen::height());
    if (!s.screen) s.screen = std::make_unique<RenderTexture>(w, h, 24);
    else if (s.screen->width() != w || s.screen->height() != h) s.screen->Resize(w, h);
    return *s.screen;
}

void FrameRenderer::RenderFrame() {
    RenderTexture& screen = ScreenTarget();
    screen.Clear(Color::clear());
    // Cameras with their own texture are left out here and draw only when their Render is called.
    for (Camera* cam : Camera::allCameras())
        if (!cam->targetTexture()) cam->Render();
    std::vector<Canvas*> overlays;
    for (Canvas* c : Canvas::RootCanvases())
        if (c->renderMode == RenderMode::ScreenSpaceOverlay) overlays.push_back(c);
    for (Canvas* c : overlays) c->LayoutFor(screen.width(), screen.height());
    CanvasUpdateRegistry::PerformUpdate();
    for (Canvas* c : overlays) DrawCanvas(*c, screen);
    ++S().frames;
}

unsigned FrameRenderer::FrameCount() { return S().frames; }

void FrameRenderer::RenderEveryFrame() {
    EnsureHooks();
    S().every_frame = true;
}

void FrameRenderer::AttachWindow(std::unique_ptr<WindowBackend> window) {
    EnsureHooks();
    S().window = std::move(window);
}

void FrameRenderer::DetachWindow() { S().window.reset(); }

void FrameRenderer::WriteScreenshot(const std::string& path) {
    // Draws a frame only if there has been none; otherwise the picture is what the screen texture
    // already holds.
    if (S().frames == 0) RenderFrame();
    const RenderTexture& screen = ScreenTarget();
    auto image = CreateTexture(screen.width(), screen.height());
    auto previous = RenderTexture::active();
    // With no active texture the read takes the screen frame; the previous one is put back
    // afterwards.
    RenderTexture::SetActive(nullptr);
    ReadPixels(*image, Rect(0, 0, static_cast<float>(screen.width()), static_cast<float>(screen.height())), 0, 0);
    RenderTexture::SetActive(previous);
    auto png = EncodeToPNG(*image);
    WriteAllBytes(path, png);
}

}  // namespace engine
