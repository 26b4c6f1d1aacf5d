/*
 * Keeps one process-wide mixer and device, tied to the engine run that installed them. A
 * Render-phase hook turns elapsed engine time into a frame count, mixes it in blocks, hands each
 * block to the device and copies it into a ring for later reading. Engine pointer and generation
 * together decide whether the state belongs to the current run, and a shutdown hook releases it.
 * Volume and pause live outside the mixer and are passed to it before each mix.
 */
#include "engine/audio/audio_system.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/application.hpp"
#include "engine/audio/null_audio_device.hpp"
#include "engine/debug.hpp"
#include "engine/engine.hpp"
#include "engine/exceptions.hpp"
#include "engine/time.hpp"

namespace engine {

namespace {

// Longer requests are split to fit the block buffer: 2500 frames become 1024, 1024 and 452.
constexpr size_t kBlockFrames = 1024;

struct State {
    Engine* engine = nullptr;
    unsigned generation = 0;
    int hook = 0;
    std::unique_ptr<AudioDevice> device;
    std::unique_ptr<Mixer> mixer;
    int64_t clock_nanos = 0;     // engine time mixed for so far
    int64_t clock_frames = 0;    // the same in frames
    std::vector<float> block = std::vector<float>(kBlockFrames * 2);
    std::vector<float> history = std::vector<float>(AudioSystem::kHistoryFrames * 2);
    size_t history_end = 0;  // next frame slot to write, wrapping
    float volume = 1;
    bool paused = false;
};

State& S() {
    static State state;
    return state;
}

std::unique_ptr<AudioDevice> DefaultDevice() {
    const char* choice = std::getenv("FERLOW_AUDIO");
    const std::string want = choice ? choice : "";
    // An unrecognised choice acts like an unset one, and "sdl2" tries the real device even in
    // batch mode.
    if (want == "sdl2" || (want != "null" && !Application::isBatchMode())) {
        std::string error;
        if (auto device = OpenSdl2AudioDevice(AudioSystem::kSampleRate, error)) return device;
        Debug::Log("Audio: " + error + "; sounds are mixed but not heard");
    }
    return std::make_unique<NullAudioDevice>(AudioSystem::kSampleRate);
}

void KeepHistory(State& s, const float* stereo, size_t frames) {
    const size_t cap = AudioSystem::kHistoryFrames;
    // Only the newest frames fit, so older ones are skipped before copying.
    if (frames >= cap) {
        stereo += 2 * (frames - cap);
        frames = cap;
    }
    // At most two runs: up to the ring's end, then from its start.
    const size_t first = std::min(frames, cap - s.history_end);
    // With history_end at 16000, 1024 frames split into 384 up to the end and 640 from the start,
    // and history_end becomes 640.
    std::memcpy(s.history.data() + 2 * s.history_end, stereo, sizeof(float) * 2 * first);
    std::memcpy(s.history.data(), stereo + 2 * first, sizeof(float) * 2 * (frames - first));
    s.history_end = (s.history_end + frames) % cap;
}

// One frame's audio: the clock's share in frames, or what the device asks for.
void MixFrame(State& s) {
    const int64_t rate = s.device->SampleRate();
    s.clock_nanos += Time::unscaledDeltaNanos();
    // Converting the running total keeps rounding from adding up: at 44100 Hz, 1 ms steps give 44
    // frames, and the tenth gives 45 to reach 441. Whole seconds are converted separately because
    // nanoseconds times 48000 would overflow int64 after about 53 hours.
    const int64_t target = s.clock_nanos / 1'000'000'000 * rate + s.clock_nanos % 1'000'000'000 * rate / 1'000'000'000;
    const size_t clock_share = static_cast<size_t>(std::max<int64_t>(0, target - s.clock_frames));
    s.clock_frames = target;
    s.mixer->SetMasterGain(s.volume);
    s.mixer->SetMasterPaused(s.paused);
    // The clock total has already advanced, whatever number of frames the device asks for.
    size_t left = s.device->FramesWanted(clock_share);
    while (left > 0) {
        const size_t n = std::min(left, kBlockFrames);
        s.mixer->Render(s.block.data(), n);
        s.device->Write(s.block.data(), n);
        KeepHistory(s, s.block.data(), n);
        left -= n;
    }
}

void Install(State& s, Engine* eng, std::unique_ptr<AudioDevice> device, int maxVoices) {
    const bool again = s.engine == eng && s.generation == eng->Generation();
    // Without this, a second install in the same run would leave two hooks, each mixing every
    // frame.
    if (again) eng->RemoveFrameHook(s.hook);
    s.engine = eng;
    s.generation = eng->Generation();
    s.mixer.reset();
    s.device = std::move(device);
    s.mixer = std::make_unique<Mixer>(s.device->SampleRate(), maxVoices);
    s.clock_nanos = 0;
    s.clock_frames = 0;
    std::fill(s.history.begin(), s.history.end(), 0.f);
    s.history_end = 0;
    const unsigned generation = s.generation;
    s.hook = eng->AddFrameHook(FramePhase::Render, [generation] {
        State& st = S();
        // The captured generation makes a hook from an earlier run do nothing once the state
        // belongs to another.
        if (st.mixer && st.generation == generation) MixFrame(st);
    });
    // The shutdown hook from the first install still serves, since it reads the current hook id
    // and mixer from the state.
    if (again) return;
    eng->AddShutdownHook([generation, eng] {
        State& st = S();
        if (st.generation != generation || st.engine != eng) return;
        eng->RemoveFrameHook(st.hook);
        st.mixer.reset();
        st.device.reset();
        st.engine = nullptr;
    });
}

bool Current(const State& s) {
    Engine* eng = Engine::Current();
    // The generation matters because the same engine address can stand for a different run.
    return eng && s.mixer && s.engine == eng && s.generation == eng->Generation() && !eng->IsShutDown();
}

}  // namespace

Mixer& AudioSystem::GetMixer() {
    State& s = S();
    if (!Current(s)) {
        Engine* eng = Engine::Current();
        if (!eng || eng->IsShutDown()) {
            // No frame loop to step it: a mixer nobody hears, so calls still work.
            if (!s.mixer || s.engine) {
                s.engine = nullptr;
                s.device = std::make_unique<NullAudioDevice>(kSampleRate);
                s.mixer = std::make_unique<Mixer>(kSampleRate);
            }
            return *s.mixer;
        }
        Install(s, eng, DefaultDevice(), Mixer::kDefaultMaxVoices);
    }
    return *s.mixer;
}

Mixer* AudioSystem::ExistingMixer() {
    State& s = S();
    return Current(s) ? s.mixer.get() : nullptr;
}

AudioDevice* AudioSystem::Device() {
    State& s = S();
    return Current(s) ? s.device.get() : nullptr;
}

void AudioSystem::Attach(std::unique_ptr<AudioDevice> device, int maxVoices) {
    Engine* eng = Engine::Current();
    if (!eng) throw InvalidOperationException("AudioSystem.Attach: no engine is running");
    State& s = S();
    // These outlive a mixer, so a plain reinstall would carry over the last settings.
    s.volume = 1;
    s.paused = false;
    Install(s, eng, std::move(device), maxVoices);
}

float AudioSystem::Volume() { return S().volume; }

void AudioSystem::SetVolume(float volume) { S().volume = std::isnan(volume) ? 0.f : std::clamp(volume, 0.f, 1.f); }

bool AudioSystem::Paused() { return S().paused; }

void AudioSystem::SetPaused(bool paused) { S().paused = paused; }

std::vector<float> AudioSystem::OutputData(size_t count, int channel) {
    State& s = S();
    // A larger request returns a shorter vector, at most kHistoryFrames long.
    count = std::min(count, kHistoryFrames);
    std::vector<float> out(count);
    const int c = channel == 1 ? 1 : 0;
    for (size_t i = 0; i < count; ++i) {
        // Adding kHistoryFrames first keeps the unsigned subtraction from wrapping: with
        // history_end 1 and count 3, the slots are 16382, 16383 and 0.
        const size_t slot = (s.history_end + kHistoryFrames - count + i) % kHistoryFrames;
        out[i] = s.history[2 * slot + c];
    }
    return out;
}

}  // namespace engine
