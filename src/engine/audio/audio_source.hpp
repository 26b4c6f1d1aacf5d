#pragma once
// A sound on a game object: one clip it plays, stops, pauses and resumes,
// plus one-shot sounds laid over it. Only a live source (enabled, on an
// active object of a loaded scene) starts sounds; elsewhere Play and
// PlayOneShot log a warning and do nothing. Volume and mute apply to the clip and
// to the source's one-shots; Stop and Pause do too. Disabling or destroying
// the source stops all of them.
//
// A clip set by asset path (scenes and templates) is looked up through
// AudioClip::Resolve when first needed; a path that fails is logged once and
// the source stays silent.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/audio/mixer.hpp"
#include "engine/component.hpp"

namespace engine {

class AudioSource : public Cloneable<AudioSource, Behaviour> {
public:
    AudioSource() = default;
    // A copy plays nothing yet; it has the same clip and settings.
    AudioSource(const AudioSource& other);
    const char* TypeName() const override { return "AudioSource"; }

    std::shared_ptr<AudioClip> clip();
    void SetClip(std::shared_ptr<AudioClip> clip);  // stops the clip playing now
    const std::string& clipPath() const { return clip_path_; }
    void SetClipPath(std::string path);

    float volume() const { return volume_; }
    void SetVolume(float volume);  // clamped to [0, 1]
    bool mute() const { return mute_; }
    void SetMute(bool mute);
    bool loop() const { return loop_; }
    void SetLoop(bool loop);
    bool playOnAwake = true;

    // Seconds into the clip: where it plays now, or where the next Play starts.
    float time() const;
    void SetTime(float seconds);
    // The clip is sounding (not stopped, not paused, not ended).
    bool isPlaying() const;

    // From `time` (0 unless set while stopped); a playing or paused clip restarts.
    void Play();
    void Stop();
    void Pause();
    void UnPause();
    // Plays `clip` once over whatever plays, at volume × volumeScale.
    void PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale = 1);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    // Sounds start only on a live source (enabled, on an active object of a loaded scene).
    bool CanPlay(const char* what) const;
    float Gain(float scale = 1) const { return mute_ ? 0.f : volume_ * scale; }
    void ApplyGain();
    // Drops one-shot voices that have ended.
    void PruneOneShots(Mixer& mixer);

    std::shared_ptr<AudioClip> clip_;
    std::string clip_path_;
    bool resolve_failed_ = false;
    float volume_ = 1;
    bool mute_ = false;
    bool loop_ = false;
    double start_time_ = 0;
    Mixer::VoiceId voice_ = 0;
    struct OneShot {
        Mixer::VoiceId voice;
        float scale;
    };
    std::vector<OneShot> one_shots_;
};

}  // namespace engine
