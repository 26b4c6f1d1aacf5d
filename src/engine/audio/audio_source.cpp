/*
 * Drives mixer voices by id on behalf of a game object, holding only the ids and the settings to
 * apply to them. Starting a sound creates the mixer if needed, while the other controls use an
 * existing one and otherwise just update local state. A voice can end inside the mixer at any
 * time, so stored ids may be stale and are checked with IsActive where it matters.
 */
#include "engine/audio/audio_source.hpp"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_system.hpp"
#include "engine/debug.hpp"
#include "engine/exceptions.hpp"
#include "engine/game_object.hpp"

namespace engine {

namespace {
// std::clamp would let NaN through, so it is turned into silence first.
float Clamp01(float v) { return std::isnan(v) ? 0.f : std::clamp(v, 0.f, 1.f); }
}  // namespace

// Voice ids, one-shots and start time keep their defaults; sharing ids would let the copy stop or
// change the original's sounds.
AudioSource::AudioSource(const AudioSource& other)
    : Cloneable(other), playOnAwake(other.playOnAwake), clip_(other.clip_), clip_path_(other.clip_path_),
      volume_(other.volume_), mute_(other.mute_), loop_(other.loop_) {}

std::shared_ptr<AudioClip> AudioSource::clip() {
    // A failed lookup sets resolve_failed_, so later calls neither retry nor log again.
    if (!clip_ && !clip_path_.empty() && !resolve_failed_) {
        try {
            clip_ = AudioClip::Resolve(clip_path_);
            if (!clip_) throw NotFoundException("no audio clip at '" + clip_path_ + "'");
        } catch (const std::exception& e) {
            resolve_failed_ = true;
            Debug::LogError("AudioSource '" + (gameObject() ? gameObject()->Name() : Name()) + "': " + e.what());
        }
    }
    // An unloaded clip is reported as none, though clip_ still points to it.
    if (clip_ && clip_->IsDestroyed()) return nullptr;
    return clip_;
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
    // Setting the same clip again leaves its voice playing.
    if (clip == clip_) return;
    if (auto* mixer = AudioSystem::ExistingMixer()) mixer->Stop(voice_);
    voice_ = 0;
    clip_ = std::move(clip);
    clip_path_ = clip_ ? clip_->Path() : std::string();
    resolve_failed_ = false;
    start_time_ = 0;
}

void AudioSource::SetClipPath(std::string path) {
    SetClip(nullptr);
    clip_path_ = std::move(path);
}

void AudioSource::SetVolume(float volume) {
    volume_ = Clamp01(volume);
    ApplyGain();
}

void AudioSource::SetMute(bool mute) {
    mute_ = mute;
    ApplyGain();
}

void AudioSource::SetLoop(bool loop) {
    loop_ = loop;
    if (auto* mixer = AudioSystem::ExistingMixer()) mixer->SetLoop(voice_, loop);
}

void AudioSource::ApplyGain() {
    auto* mixer = AudioSystem::ExistingMixer();
    if (!mixer) return;
    mixer->SetGain(voice_, Gain());
    // Each one-shot keeps its own scale so its gain can be recomputed: volume 0.5 and scale 0.8
    // give 0.4, and mute gives 0.
    for (auto& o : one_shots_) mixer->SetGain(o.voice, Gain(o.scale));
}

void AudioSource::PruneOneShots(Mixer& mixer) {
    // Runs when a new one-shot starts, so ended entries may linger until then.
    std::erase_if(one_shots_, [&](const OneShot& o) { return !mixer.IsActive(o.voice); });
}

float AudioSource::time() const {
    auto* mixer = AudioSystem::ExistingMixer();
    // Once the voice has ended, the time falls back to start_time_, the start of the next Play.
    if (mixer && mixer->IsActive(voice_)) return static_cast<float>(mixer->Position(voice_));
    return static_cast<float>(start_time_);
}

void AudioSource::SetTime(float seconds) {
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    auto* mixer = AudioSystem::ExistingMixer();
    if (mixer && mixer->IsActive(voice_)) {
        mixer->Seek(voice_, seconds);
    } else {
        start_time_ = seconds;
    }
}

bool AudioSource::isPlaying() const {
    auto* mixer = AudioSystem::ExistingMixer();
    // Looks at this voice's own pause only; a global pause through AudioListener still counts as
    // playing.
    return mixer && mixer->IsActive(voice_) && !mixer->IsPaused(voice_);
}

bool AudioSource::CanPlay(const char* what) const {
    if (isActiveAndEnabled()) return true;
    Debug::LogWarning(std::string("AudioSource '") + (gameObject() ? gameObject()->Name() : Name()) + "': " + what +
                      " ignored: the source is disabled or its object inactive");
    return false;
}

void AudioSource::Play() {
    if (!CanPlay("Play")) return;
    auto c = clip();
    Mixer& mixer = AudioSystem::GetMixer();
    // The old voice stops even when there is no clip to start.
    mixer.Stop(voice_);
    voice_ = 0;
    if (!c) return;
    try {
        // Play can throw, for instance when a streamed clip's decoder fails to open; voice_ then
        // stays 0 and the error is logged.
        voice_ = mixer.Play(c, Gain(), loop_, start_time_);
    } catch (const std::exception& e) {
        Debug::LogException(e);
    }
    // A start time serves one Play: after SetTime(2) the first starts at 2 s, the next at 0.
    start_time_ = 0;
}

void AudioSource::Stop() {
    start_time_ = 0;
    auto* mixer = AudioSystem::ExistingMixer();
    if (!mixer) return;
    mixer->Stop(voice_);
    voice_ = 0;
    for (auto& o : one_shots_) mixer->Stop(o.voice);
    one_shots_.clear();
}

void AudioSource::Pause() {
    auto* mixer = AudioSystem::ExistingMixer();
    if (!mixer) return;
    mixer->SetPaused(voice_, true);
    for (auto& o : one_shots_) mixer->SetPaused(o.voice, true);
}

void AudioSource::UnPause() {
    auto* mixer = AudioSystem::ExistingMixer();
    if (!mixer) return;
    mixer->SetPaused(voice_, false);
    for (auto& o : one_shots_) mixer->SetPaused(o.voice, false);
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale) {
    if (!clip) throw ArgumentNullException("AudioSource.PlayOneShot: no clip");
    if (!CanPlay("PlayOneShot")) return;
    Mixer& mixer = AudioSystem::GetMixer();
    PruneOneShots(mixer);
    // Scales above 1 are kept, so volume 0.5 with scale 2 plays at gain 1.
    const float scale = std::isnan(volumeScale) ? 0.f : std::max(0.f, volumeScale);
    // The voice starts before the entry is added, so an exception from the mixer reaches the
    // caller and leaves the list unchanged.
    one_shots_.push_back({mixer.Play(clip, Gain(scale), false), scale});
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip()) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { Stop(); }

}  // namespace engine
