/*
 * Keeps the frame clock in one file-level state that the getters read. Reset starts it over,
 * BeginFrame advances the deltas and totals from a nanosecond timestamp, and EndFrame counts the
 * frame. Only the realtime getters ask the clock, so the other times hold still between two
 * BeginFrame calls.
 */
#include "engine/time.hpp"

#include "engine/clock.hpp"

namespace engine {

namespace {
struct TimeState {
    int frame_count = 0;
    float delta = 0, unscaled_delta = 0;
    double time = 0, unscaled_time = 0;
    float scale = 1;
    // A negative last means no frame has begun yet, so the first BeginFrame after Reset gets a
    // step of zero.
    int64_t start = 0, last = -1;
    int64_t unscaled_delta_nanos = 0;
};
TimeState g_time;
}  // namespace

int Time::frameCount() { return g_time.frame_count; }
float Time::deltaTime() { return g_time.delta; }
float Time::unscaledDeltaTime() { return g_time.unscaled_delta; }
int64_t Time::unscaledDeltaNanos() { return g_time.unscaled_delta_nanos; }
float Time::time() { return static_cast<float>(g_time.time); }
float Time::unscaledTime() { return static_cast<float>(g_time.unscaled_time); }
double Time::realtimeSinceStartupAsDouble() {
    return static_cast<double>(Clock::Current().MonotonicNanos() - g_time.start) * 1e-9;
}
float Time::realtimeSinceStartup() { return static_cast<float>(realtimeSinceStartupAsDouble()); }
float Time::timeScale() { return g_time.scale; }
void Time::SetTimeScale(float scale) { g_time.scale = scale < 0 ? 0 : scale; }

void Time::Reset(int64_t startNanos) { g_time = TimeState{}; g_time.start = startNanos; }

void Time::BeginFrame(int64_t nowNanos) {
    int64_t dt_nanos = g_time.last < 0 ? 0 : nowNanos - g_time.last;
    // A long stall (a breakpoint, a suspended process) is not replayed as one huge step.
    constexpr int64_t kMaxStepNanos = 1'000'000'000 / 3;
    if (dt_nanos > kMaxStepNanos) dt_nanos = kMaxStepNanos;
    if (dt_nanos < 0) dt_nanos = 0;
    g_time.unscaled_delta_nanos = dt_nanos;
    double dt = static_cast<double>(dt_nanos) * 1e-9;
    // Keeps the real timestamp, not the capped one, so a stall is dropped for good: after a 2 s
    // gap the unscaled time grows by 1/3 s and the next step is measured from now.
    g_time.last = nowNanos;
    g_time.unscaled_delta = static_cast<float>(dt);
    g_time.delta = static_cast<float>(dt * g_time.scale);
    g_time.unscaled_time += dt;
    g_time.time += dt * g_time.scale;
}

void Time::EndFrame() { ++g_time.frame_count; }

}  // namespace engine
