#pragma once
// The software mixer: voices (one playing clip each) summed into stereo float
// frames at the output rate. Main thread only: the frame loop renders the
// frame's share of audio and hands it to the output device, so no voice is
// touched from another thread.
//
// Voice limit: at most MaxVoices() voices sound at once. A new voice beyond
// it takes the place of the voice that matters least: a paused one first,
// then the quietest (lowest gain; muted counts as 0), the oldest among equals.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/audio_clip.hpp"

namespace engine {

class Mixer {
public:
    using VoiceId = uint64_t;  // 0 is no voice
    static constexpr int kDefaultMaxVoices = 64;

    explicit Mixer(int sampleRate = 48000, int maxVoices = kDefaultMaxVoices);
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    int SampleRate() const { return sample_rate_; }
    int MaxVoices() const { return max_voices_; }
    size_t VoiceCount() const { return voices_.size(); }

    // Starts `clip` at `startSeconds` with a linear gain; returns its voice.
    // Throws the clip's decoder errors for a streamed clip that cannot open.
    VoiceId Play(const std::shared_ptr<AudioClip>& clip, float gain, bool loop, double startSeconds = 0);
    void Stop(VoiceId id);
    // True while the voice exists (playing or paused); false once it ended,
    // was stopped or was taken by another.
    bool IsActive(VoiceId id) const;
    bool IsPaused(VoiceId id) const;
    void SetPaused(VoiceId id, bool paused);
    void SetGain(VoiceId id, float gain);
    void SetLoop(VoiceId id, bool loop);
    double Position(VoiceId id) const;  // seconds into the clip
    void Seek(VoiceId id, double seconds);

    // Applied to the sum; a paused mix renders silence and holds every voice.
    void SetMasterGain(float gain) { master_gain_ = gain; }
    void SetMasterPaused(bool paused) { master_paused_ = paused; }

    // Mixes `frames` stereo frames (interleaved L R) into `out`, clipped to [-1, 1].
    void Render(float* out, size_t frames);

private:
    struct Voice;
    Voice* Find(VoiceId id) const;
    void MakeRoom();
    // Adds up to `frames` of the voice into `out`; false once the voice ended.
    bool MixVoice(Voice& v, float* out, size_t frames);

    int sample_rate_;
    int max_voices_;
    float master_gain_ = 1;
    bool master_paused_ = false;
    VoiceId next_id_ = 1;
    std::vector<std::unique_ptr<Voice>> voices_;
};

}  // namespace engine
