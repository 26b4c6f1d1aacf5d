#pragma once
// Frame time as scripts read it; the engine updates it at the start of each frame.
#include <cstdint>

namespace engine {

class Time {
public:
    static int frameCount();
    static float deltaTime();          // scaled, seconds
    static float unscaledDeltaTime();  // seconds
    static int64_t unscaledDeltaNanos();  // the same, exact: what the audio mixer renders per frame
    static float time();               // scaled seconds since start-up, at frame start
    static float unscaledTime();
    static float realtimeSinceStartup();  // live, from the clock
    static double realtimeSinceStartupAsDouble();
    static float timeScale();
    static void SetTimeScale(float scale);

    // Engine side.
    static void Reset(int64_t startNanos);
    static void BeginFrame(int64_t nowNanos);
    static void EndFrame();
};

}  // namespace engine
