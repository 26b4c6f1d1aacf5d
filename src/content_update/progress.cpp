#include "content_update/progress.hpp"

#include "engine/clock.hpp"

namespace Script::Downloader {

int64_t Progress::NowMillis() { return engine::Clock::UtcTicks() / 10000; }

Progress::Progress(int64_t total, int64_t completed) : totalSize(total), completedSize(completed) {
    int64_t now = NowMillis();
    lastTime = lastTime2 = now;
    lastValue = lastValue2 = completed;
}

void Progress::SetCompletedSize(int64_t v) {
    completedSize = v;
    OnUpdate();
}

void Progress::OnUpdate() {
    int64_t now = NowMillis();
    if (now - lastTime > 999) {
        lastTime2 = lastTime;
        lastValue2 = lastValue;
        lastTime = now;
        lastValue = completedSize;
    }
    // A zero span (an update in the millisecond of construction) gives a
    // non-finite rate; Speed() reads it as 0.
    speed = static_cast<float>(completedSize - lastValue2) / (static_cast<float>(now - lastTime2) / 1000.0f);
}

float Progress::Value() const {
    if (totalSize < 1) return 0;
    return static_cast<float>(completedSize) / static_cast<float>(totalSize);
}

}  // namespace Script::Downloader
