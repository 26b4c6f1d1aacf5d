#pragma once
// Helpers scripts call for what Lua cannot do itself: a millisecond time
// stamp, transparent screenshots of a camera, reading and copying files
// through web requests, and whether the pointer is over the user interface.
// Main thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/routine.hpp"

namespace engine {
class Camera;
}

namespace Script::Utility {

class Util {
public:
    Util() = default;

    // Milliseconds since 1970-01-01 UTC, rounded half to even, as digits.
    static std::string GetTime();
    // Each element to the log at information level.
    static void TestStringArr(const std::vector<std::string>& a);
    // Same as SimpleCaptureTransparentScreenshot.
    static void CaptureScreenshot(engine::Camera* cam, int width, int height, const std::string& path);
    // Renders the camera once into a width × height PNG file whose undrawn
    // pixels are fully transparent. The camera's clear mode, background
    // colour and target and the active render target are restored also when
    // rendering or writing fails (DirectoryNotFoundException, IOException).
    static void SimpleCaptureTransparentScreenshot(engine::Camera* cam, int width, int height,
                                                   const std::string& screengrabfile_path);
    // The whole text at a path or URL, waiting for it; none when the request fails.
    static std::optional<std::string> ReadFile(const std::string& path);
    // A routine that copies the bytes at a path or URL into a local file over
    // frames; a failed request leaves the destination as it was, a failed
    // write ends the routine with the error.
    static framework::Routine Copy(std::string fromPath, std::string desPath);
    // Whether any element that takes raycasts lies under the pointer; false
    // without an event system.
    static bool IsPointerOverUIObject();

    // The longest ReadFile waits for a request before giving up (none).
    static constexpr double kReadFileTimeoutSeconds = 120.0;
};

}  // namespace Script::Utility
