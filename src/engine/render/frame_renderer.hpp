#pragma once
// The screen frame: cameras without a target texture, by depth, then the
// screen-space overlay canvases, drawn into one target of the screen's size.
// The frame is rendered in FramePhase::Render when a window is open or a
// run asked for every frame (a screenshot at the end).
#include <memory>
#include <string>

namespace engine {

class RenderTexture;
class WindowBackend;

class FrameRenderer {
public:
    // The screen frame's target, sized to Screen::width() × height().
    static RenderTexture& ScreenTarget();
    // Renders one frame now. With no camera the frame starts transparent black.
    static void RenderFrame();
    // How many frames RenderFrame made.
    static unsigned FrameCount();
    // Renders every frame of the current engine from now on (idempotent).
    static void RenderEveryFrame();
    // Shows every frame in the window and feeds its events to Input.
    static void AttachWindow(std::unique_ptr<WindowBackend> window);
    static void DetachWindow();
    // Writes the last rendered frame (rendering one if none was) as PNG.
    // Throws DirectoryNotFoundException or IOException when it cannot write.
    static void WriteScreenshot(const std::string& path);
};

}  // namespace engine
