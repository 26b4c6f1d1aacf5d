#pragma once
// The output of headless runs: takes exactly the engine clock's share of
// frames each frame and, when asked, records them, so a test hears what the
// game played and knows which frame each sample belongs to.
#include <cstdint>
#include <vector>

#include "engine/audio/audio_device.hpp"

namespace engine {

class NullAudioDevice final : public AudioDevice {
public:
    // A recording keeps at most this many frames (ten minutes at 48 kHz);
    // frames past it are counted but not kept.
    static constexpr size_t kMaxRecordedFrames = 48000 * 600;

    explicit NullAudioDevice(int sampleRate = 48000, bool record = false) : rate_(sampleRate), record_(record) {}
    const char* Name() const override { return "null"; }
    int SampleRate() const override { return rate_; }
    size_t FramesWanted(size_t clockFrames) override { return clockFrames; }
    void Write(const float* stereo, size_t frames) override;

    // The frames written by each engine frame: where they start in the recording.
    struct Chunk {
        int frameCount;     // Time.frameCount of the frame that wrote them
        int64_t firstFrame;  // index of its first frame in Recorded()
        size_t frames;
    };
    void SetRecording(bool record) { record_ = record; }
    const std::vector<float>& Recorded() const { return recorded_; }  // interleaved L R
    const std::vector<Chunk>& Chunks() const { return chunks_; }
    int64_t FramesWritten() const { return written_; }
    void ClearRecording();

private:
    int rate_;
    bool record_;
    int64_t written_ = 0;
    std::vector<float> recorded_;
    std::vector<Chunk> chunks_;
};

}  // namespace engine
