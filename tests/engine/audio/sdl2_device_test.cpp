// The SDL2 output device, run for real on SDL's "disk" driver (which plays
// into a file at the pace of a sound card), and the fall-back to the null
// device when SDL2 has no device to open.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "engine/audio/audio_device.hpp"
#include "engine/audio/audio_system.hpp"
#include "engine/audio/sound_files.hpp"
#include "engine/bundles/test_zip.hpp"
#include "engine/debug.hpp"
#include "engine/engine.hpp"

#if FERLOW_HAS_SDL2

namespace {

using namespace engine;
using namespace ferlow_test;

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
public:
    void Set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) setenv(it->first, it->second->c_str(), 1);
            else unsetenv(it->first);
        }
    }

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(Sdl2AudioDevice, PlaysTheMixedFramesThroughSdl) {
    TempFolder dir;
    ScopedEnv env;
    env.Set("SDL_AUDIODRIVER", "disk");
    env.Set("SDL_DISKAUDIOFILE", (dir / "out.raw").string());
    std::string error;
    auto device = OpenSdl2AudioDevice(48000, error);
    ASSERT_TRUE(device) << error;
    EXPECT_STREQ(device->Name(), "sdl2");

    WriteSound(dir / "tone.wav", kWavFloat, 48000, 1, Sine(440, 48000, 48000, 1, 0.8f));
    Mixer mixer(48000);
    mixer.Play(AudioClip::LoadFromFile((dir / "tone.wav").string()), 0.5f, true);
    // Keep the device's queue topped up, as the frame loop does, until 0.3 s
    // went in, then let the driver play the queue out.
    std::vector<float> block(2 * 4096);
    size_t queued = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (queued < 14400 && std::chrono::steady_clock::now() < deadline) {
        const size_t n = std::min<size_t>(device->FramesWanted(0), 4096);
        mixer.Render(block.data(), n);
        device->Write(block.data(), n);
        queued += n;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    while (device->FramesWanted(0) < 4096 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    device.reset();  // closes the device, which flushes the file

    const auto bytes = ReadFileBytes(dir / "out.raw");
    std::vector<float> raw(bytes.size() / sizeof(float));
    std::memcpy(raw.data(), bytes.data(), raw.size() * sizeof(float));
    // The driver writes silence until the first frames are queued; then the
    // tone, whose frame 0 is 0 too: the first sound is its frame 1.
    size_t first = 0;
    while (first < raw.size() && raw[first] == 0) ++first;
    ASSERT_LT(first, raw.size()) << "nothing was played";
    const size_t start = first / 2 - 1;
    ASSERT_GE(raw.size() / 2, start + 9600) << "less than 0.2 s was played";
    const auto tone = Sine(440, 48000, 9600, 1, 0.4f);
    float worst = 0;
    for (size_t i = 0; i < 9600; ++i) {
        worst = std::max(worst, std::abs(raw[2 * (start + i)] - tone[i]));
        worst = std::max(worst, std::abs(raw[2 * (start + i) + 1] - tone[i]));
    }
    EXPECT_LT(worst, 1e-6f);
}

TEST(Sdl2AudioDevice, NoDeviceFallsBackToTheNullDevice) {
    ScopedEnv env;
    env.Set("FERLOW_AUDIO", "sdl2");
    env.Set("SDL_AUDIODRIVER", "no-such-driver");
    std::vector<std::string> logs;
    const int listener = Debug::AddListener([&](const std::string& m, const std::string&, LogType) { logs.push_back(m); });
    {
        Engine eng;
        Mixer& mixer = AudioSystem::GetMixer();
        EXPECT_EQ(mixer.SampleRate(), 48000);
        ASSERT_NE(AudioSystem::Device(), nullptr);
        EXPECT_STREQ(AudioSystem::Device()->Name(), "null");
        eng.Step();
    }
    Debug::RemoveListener(listener);
    ASSERT_FALSE(logs.empty());
    EXPECT_NE(logs[0].find("Audio: SDL2 audio: "), std::string::npos) << logs[0];
    EXPECT_NE(logs[0].find("sounds are mixed but not heard"), std::string::npos) << logs[0];
}

}  // namespace

#endif
