#pragma once
// The audio of the running engine: one mixer and its output device, made on
// first use and stepped once per frame in the Render phase. Each frame mixes
// the engine clock's share of audio (Time.unscaledDeltaTime, exactly, in
// frames at the device's rate), so with a manual clock a test knows which
// samples each frame wrote. A sound started during frame N's Update begins at
// the first sample of frame N's share.
//
// The device: FERLOW_AUDIO=null or sdl2 chooses; otherwise SDL2 in a windowed
// run and the null device in headless runs (tests, `ferlow lua`). No sound
// device is not an error: the null device takes its place.
#include <memory>
#include <vector>

#include "engine/audio/audio_device.hpp"
#include "engine/audio/mixer.hpp"

namespace engine {

class AudioSystem {
public:
    static constexpr int kSampleRate = 48000;
    // The last frames mixed stay readable for AudioListener.GetOutputData.
    static constexpr size_t kHistoryFrames = 16384;

    // The mixer of the current engine, made with its device when first asked.
    static Mixer& GetMixer();
    // The same without making one: null before first use or without an engine.
    static Mixer* ExistingMixer();
    static AudioDevice* Device();

    // Puts a mixer on `device` under the current engine now, replacing any
    // (tests pass a recording NullAudioDevice). Listener settings reset.
    static void Attach(std::unique_ptr<AudioDevice> device, int maxVoices = Mixer::kDefaultMaxVoices);

    // What AudioListener publishes: the gain over every sound and the pause
    // of every sound, kept while engines come and go.
    static float Volume();
    static void SetVolume(float volume);  // clamped to [0, 1]
    static bool Paused();
    static void SetPaused(bool paused);

    // The most recent `count` frames of one output channel (0 left, 1 right),
    // oldest first; zeros before anything was mixed.
    static std::vector<float> OutputData(size_t count, int channel);
};

}  // namespace engine
