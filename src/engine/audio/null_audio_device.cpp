/*
 * Counts the frames it is given and, while recording, appends their samples with a chunk naming
 * the engine frame that wrote them.
 */
#include "engine/audio/null_audio_device.hpp"

#include <algorithm>

#include "engine/time.hpp"

namespace engine {

void NullAudioDevice::Write(const float* stereo, size_t frames) {
    if (record_) {
        const size_t kept = recorded_.size() / 2;
        // The inner min keeps the unsigned subtraction from wrapping. With 28,799,000 frames kept
        // and 1,600 offered, the last 1,000 places are filled.
        const size_t take = std::min(frames, kMaxRecordedFrames - std::min(kMaxRecordedFrames, kept));
        if (take > 0) {
            chunks_.push_back({Time::frameCount(), static_cast<int64_t>(kept), take});
            recorded_.insert(recorded_.end(), stereo, stereo + take * 2);
        }
    }
    written_ += static_cast<int64_t>(frames);
}

void NullAudioDevice::ClearRecording() {
    recorded_.clear();
    chunks_.clear();
}

}  // namespace engine
