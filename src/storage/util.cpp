/*
 * Static helpers that join scripts to engine services. The screenshot code borrows the caller's
 * camera and the active render target, and a scope guard puts both back on every way out. File
 * reads and copies both go through a web request, but ReadFile blocks the calling thread by
 * polling, while Copy is a coroutine that yields until the request is done. The remaining helpers
 * format the clock, log strings and test the pointer against the interface.
 */
#include "storage/util.hpp"

#include <chrono>
#include <cmath>
#include <span>
#include <thread>

#include "engine/assets/texture_2d.hpp"
#include "engine/clock.hpp"
#include "engine/debug.hpp"
#include "engine/exceptions.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/png_codec.hpp"
#include "engine/render/render_texture.hpp"
#include "engine/render/texture_readback.hpp"
#include "engine/ui/event_system.hpp"
#include "engine/ui/input.hpp"
#include "engine/web/web_request.hpp"

namespace Script::Utility {

std::string Util::GetTime() {
    // 100 ns ticks since 1970, as milliseconds; nearbyint rounds halves to even.
    const int64_t ticks = engine::Clock::Current().UtcNanos() / 100;
    // The division keeps the fraction for the rounding below: 25000 ticks are 2.5 ms and give 2,
    // while 35000 are 3.5 ms and give 4.
    const double ms = static_cast<double>(ticks) / 10000.0;
    return std::to_string(static_cast<long long>(std::nearbyint(ms)));
}

void Util::TestStringArr(const std::vector<std::string>& a) {
    for (const auto& s : a) engine::Debug::Log(s);
}

void Util::CaptureScreenshot(engine::Camera* cam, int width, int height, const std::string& path) {
    SimpleCaptureTransparentScreenshot(cam, width, height, path);
}

namespace {

// Puts the camera and the active target back, whatever happens in between.
class CameraRestore {
public:
    explicit CameraRestore(engine::Camera& cam)
        : cam_(cam),
          target_(cam.targetTexture()),
          flags_(cam.clearFlags),
          background_(cam.backgroundColor),
          active_(engine::RenderTexture::active()) {}
    // Also runs while an exception unwinds. The camera and the active slot are pointed back at
    // their old targets before the temporary is released, so neither still refers to it by then.
    ~CameraRestore() {
        cam_.clearFlags = flags_;
        cam_.backgroundColor = background_;
        cam_.SetTargetTexture(target_);
        engine::RenderTexture::SetActive(active_);
        if (temporary_) engine::RenderTexture::ReleaseTemporary(temporary_);
    }
    CameraRestore(const CameraRestore&) = delete;
    CameraRestore& operator=(const CameraRestore&) = delete;
    // Handed over after construction because the temporary is obtained only once the camera's
    // state has been saved.
    void Hold(std::shared_ptr<engine::RenderTexture> t) { temporary_ = std::move(t); }

private:
    engine::Camera& cam_;
    std::shared_ptr<engine::RenderTexture> target_;
    engine::CameraClearFlags flags_;
    engine::Color background_;
    std::shared_ptr<engine::RenderTexture> active_;
    std::shared_ptr<engine::RenderTexture> temporary_;
};

}  // namespace

void Util::SimpleCaptureTransparentScreenshot(engine::Camera* cam, int width, int height,
                                              const std::string& screengrabfile_path) {
    // Checked before the guard is built, since the guard takes the camera by reference and reads
    // it at once.
    if (!cam) throw engine::ArgumentNullException("Value cannot be null. (Parameter 'cam')");
    CameraRestore restore(*cam);
    auto image = engine::CreateTexture(width, height);
    auto target = engine::RenderTexture::GetTemporary(width, height, 24);
    restore.Hold(target);
    engine::RenderTexture::SetActive(target);
    cam->SetTargetTexture(target);
    // Clearing to a fully transparent colour is what leaves undrawn pixels with zero alpha in the
    // PNG.
    cam->clearFlags = engine::CameraClearFlags::SolidColor;
    cam->backgroundColor = engine::Color::clear();
    cam->Render();
    engine::ReadPixels(*image, engine::Rect(0, 0, static_cast<float>(width), static_cast<float>(height)), 0, 0);
    engine::WriteAllBytes(screengrabfile_path, engine::EncodeToPNG(*image));
}

std::optional<std::string> Util::ReadFile(const std::string& path) {
    auto request = engine::WebRequest::Get(path);
    request->SendWebRequest();
    // Blocks the main thread, as callers expect; bounded so that a remote
    // server that trickles bytes cannot hold the game forever.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration<double>(kReadFileTimeoutSeconds);
    // Completion is tested before the deadline, so a request that is done by then still counts. A
    // timeout returns the same empty result as a failed request, and callers cannot tell them
    // apart.
    while (!request->IsDone()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            request->Abort();
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (request->Result() != engine::WebRequestResult::Success) return std::nullopt;
    return request->Text();
}

// The paths are taken by value so that the coroutine frame owns them; references could dangle once
// the routine suspends.
framework::Routine Util::Copy(std::string fromPath, std::string desPath) {
    auto request = engine::WebRequest::Get(fromPath);
    request->SendWebRequest();
    // Named, not a temporary: GCC 12 may destroy a co_await temporary twice.
    framework::WaitUntil done{[r = request.get()] { return r->IsDone(); }};
    co_await std::move(done);
    if (request->Result() == engine::WebRequestResult::Success) {
        std::string_view data = request->Data();
        engine::WriteAllBytes(desPath, std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
    }
    // Released only after the write, because `data` is a view and the wait condition holds a raw
    // pointer to the request. The routine then takes one more frame to end, whether or not the
    // request succeeded.
    request.reset();
    co_await framework::NextFrame{};
}

bool Util::IsPointerOverUIObject() {
    auto* es = engine::EventSystem::current();
    if (!es) return false;
    engine::PointerEventData eventData(es);
    const engine::Vector3 mouse = engine::Input::mousePosition();
    eventData.position = {mouse.x, mouse.y};
    std::vector<engine::RaycastResult> results;
    es->RaycastAll(eventData, results);
    // One hit is enough; which element was hit does not matter.
    return !results.empty();
}

}  // namespace Script::Utility
