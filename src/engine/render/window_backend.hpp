#pragma once
// Where frames are shown. The SDL2 window is opened only on request and only
// when a display exists; without one every run stays headless.
#include <memory>
#include <string>

namespace engine {

class RenderTexture;

class WindowBackend {
public:
    virtual ~WindowBackend() = default;
    // Shows a frame (premultiplied pixels, top row first).
    virtual void Present(const RenderTexture& frame) = 0;
    // Reads the window's events into Input; a close request quits the application.
    virtual void PumpEvents() = 0;
};

// Opens a window of width × height, or returns null (with a logged reason)
// when no display exists or the build has no SDL2.
std::unique_ptr<WindowBackend> OpenWindow(int width, int height, const std::string& title);

}  // namespace engine
