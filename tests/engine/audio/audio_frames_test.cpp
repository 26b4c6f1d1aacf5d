// What the game plays, heard through the recording null device: the engine
// runs on a manual clock, 20 ms a frame (960 frames at 48 kHz), so every
// sample of the recording belongs to a known frame.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "engine/audio/audio_listener.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/audio/audio_system.hpp"
#include "engine/audio/null_audio_device.hpp"
#include "engine/audio/register_audio.hpp"
#include "engine/audio/sound_files.hpp"
#include "engine/bundles/test_zip.hpp"
#include "engine/clock.hpp"
#include "engine/debug.hpp"
#include "engine/component_registry.hpp"
#include "engine/engine.hpp"
#include "engine/object_tree.hpp"
#include "engine/time.hpp"

namespace {

using namespace engine;
using namespace ferlow_test;

constexpr int kRate = 48000;
constexpr int64_t kFrameSamples = 960;

class AudioFrames : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::Install(clock);
        eng = std::make_unique<Engine>();
        scene = eng->CreateScene("Main");
        RegisterEngineComponents();
        RegisterAudio();
        auto recorder = std::make_unique<NullAudioDevice>(kRate, true);
        device = recorder.get();
        AudioSystem::Attach(std::move(recorder));
        eng->Step();  // the first frame has no length: it mixes nothing
    }
    void TearDown() override {
        eng.reset();
        Clock::Install(nullptr);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            clock->AdvanceMillis(20);
            eng->Step();
        }
    }
    float Left(int64_t frame) const { return device->Recorded()[static_cast<size_t>(2 * frame)]; }
    float Right(int64_t frame) const { return device->Recorded()[static_cast<size_t>(2 * frame + 1)]; }
    int64_t Written() const { return static_cast<int64_t>(device->Recorded().size() / 2); }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<Engine> eng;
    std::shared_ptr<Scene> scene;
    NullAudioDevice* device = nullptr;
    TempFolder dir;
};

// A scene of two clips: music looping from the scene file, and a beep played
// once in frame 3. The recording is the reference sum, sample by sample.
TEST_F(AudioFrames, CapturedSceneMatchesTheReferenceSampleBySample) {
    const auto music = Sine(220, kRate, 4800, 1, 0.6f);  // 0.1 s: it loops twice in the run
    WriteSound(dir / "music.wav", kWavFloat, kRate, 1, music);
    std::vector<float> beep(2400 * 2);  // stereo: 440 Hz left, 660 Hz right
    const auto left = Sine(440, kRate, 2400, 1, 0.8f), right = Sine(660, kRate, 2400, 1, 0.4f);
    for (size_t i = 0; i < 2400; ++i) beep[2 * i] = left[i], beep[2 * i + 1] = right[i];
    WriteSound(dir / "beep.wav", kWav16, kRate, 2, beep);

    const std::string json = fmt::format(R"({{"name": "Main", "objects": [
      {{"id": 1, "name": "Listener", "components": [{{"type": "AudioListener"}}]}},
      {{"id": 2, "name": "Music", "components": [{{"type": "AudioSource",
          "fields": {{"clip": "{}", "loop": true, "volume": 0.5}}}}]}},
      {{"id": 3, "name": "Effects", "components": [{{"type": "AudioSource",
          "fields": {{"volume": 0.5, "playOnAwake": false}}}}]}}]}})",
                                         (dir / "music.wav").string());
    for (auto& root : ObjectTree::ParseScene(json, "main.json")) scene->AddRoot(root);
    auto* effects = scene->Find("Effects")->GetComponent<AudioSource>();
    auto* musicSource = scene->Find("Music")->GetComponent<AudioSource>();
    ASSERT_TRUE(musicSource->isPlaying()) << "plays on awake";
    EXPECT_FALSE(effects->isPlaying());

    Frames(2);
    EXPECT_EQ(Time::frameCount(), 3);
    effects->PlayOneShot(AudioClip::LoadFromFile((dir / "beep.wav").string()));
    Frames(10);

    // Frame 3's share starts after two 20 ms frames; the beep starts with it.
    const auto& chunks = device->Chunks();
    auto frame3 = std::find_if(chunks.begin(), chunks.end(), [](auto& c) { return c.frameCount == 3; });
    ASSERT_NE(frame3, chunks.end());
    EXPECT_EQ(frame3->firstFrame, 2 * kFrameSamples);
    EXPECT_EQ(frame3->frames, static_cast<size_t>(kFrameSamples));
    ASSERT_EQ(Written(), 12 * kFrameSamples);

    const int64_t start = frame3->firstFrame;
    float worst = 0;
    for (int64_t n = 0; n < Written(); ++n) {
        const float m = 0.5f * music[static_cast<size_t>(n % 4800)];
        const bool beeping = n >= start && n < start + 2400;
        const float l = m + (beeping ? 0.5f * left[static_cast<size_t>(n - start)] : 0.f);
        const float r = m + (beeping ? 0.5f * right[static_cast<size_t>(n - start)] : 0.f);
        worst = std::max({worst, std::abs(Left(n) - l), std::abs(Right(n) - r)});
    }
    EXPECT_LT(worst, 1e-4f);
    // The beep sounds at its amplitude: 0.5 × 0.8 over the music.
    float peak = 0;
    for (int64_t n = start; n < start + 2400; ++n)
        peak = std::max(peak, std::abs(Left(n) - 0.5f * music[static_cast<size_t>(n % 4800)]));
    EXPECT_NEAR(peak, 0.4f, 1e-3f);
    EXPECT_TRUE(musicSource->isPlaying());
    EXPECT_NEAR(musicSource->time(), static_cast<double>(Written() % 4800) / kRate, 1e-6);

    // What scripts read back is the end of the same recording, across the
    // wrap of the listener's history.
    Frames(8);
    for (int channel : {0, 1}) {
        const auto tail = AudioListener::GetOutputData(static_cast<int>(AudioSystem::kHistoryFrames), channel);
        ASSERT_EQ(tail.size(), AudioSystem::kHistoryFrames);
        const int64_t from = Written() - static_cast<int64_t>(tail.size());
        for (size_t i = 0; i < tail.size(); ++i)
            ASSERT_EQ(tail[i], channel == 0 ? Left(from + static_cast<int64_t>(i)) : Right(from + static_cast<int64_t>(i)))
                << i;
    }
}

// One source through pause, volume, mute, seeking and the listener. The
// clip is a ramp (sample i holds i / 48000), so each sample tells which clip
// frame played and at what gain.
TEST_F(AudioFrames, PauseVolumeMuteAndListenerShapeWhatIsHeard) {
    std::vector<float> ramp(kRate);
    for (int i = 0; i < kRate; ++i) ramp[static_cast<size_t>(i)] = static_cast<float>(i) / kRate;
    WriteSound(dir / "ramp.wav", kWavFloat, kRate, 1, ramp);
    auto go = GameObject::Create("Source", scene.get());
    auto source = std::static_pointer_cast<AudioSource>(go->AddComponent(MakeComponent<AudioSource>()));
    source->SetClip(AudioClip::LoadFromFile((dir / "ramp.wav").string()));
    source->Play();

    struct Step {
        const char* what;
        std::function<void(AudioSource&)> act;
        float gain;         // of the frame's 960 samples
        int64_t clipFrame;  // clip frame of the first one; -1: silence
        bool playing;
    };
    const std::vector<Step> steps = {
        {"plays", [](AudioSource&) {}, 1, 0, true},
        {"paused: silence", [](AudioSource& s) { s.Pause(); }, 0, -1, false},
        {"still paused", [](AudioSource&) {}, 0, -1, false},
        {"resumes where it paused", [](AudioSource& s) { s.UnPause(); }, 1, 960, true},
        {"volume", [](AudioSource& s) { s.SetVolume(0.25f); }, 0.25f, 1920, true},
        {"muted: silence, time runs", [](AudioSource& s) { s.SetMute(true); }, 0, 2880, true},
        {"unmuted", [](AudioSource& s) { s.SetMute(false); }, 0.25f, 3840, true},
        {"listener volume", [](AudioSource& s) { s.SetVolume(1); AudioListener::SetVolume(0.5f); }, 0.5f, 4800, true},
        {"listener pause: all hold", [](AudioSource&) { AudioListener::SetPause(true); }, 0, -1, true},
        {"listener resumes", [](AudioSource&) { AudioListener::SetPause(false); }, 0.5f, 5760, true},
        {"seek", [](AudioSource& s) { s.SetTime(0.5f); }, 0.5f, 24000, true},
        {"stop", [](AudioSource& s) { s.Stop(); }, 0, -1, false},
        {"play from a set time", [](AudioSource& s) { s.SetTime(0.25f); AudioListener::SetVolume(1); s.Play(); }, 1, 12000, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(*source);
        const int64_t first = Written();
        Frames(1);
        ASSERT_EQ(Written(), first + kFrameSamples);
        EXPECT_EQ(source->isPlaying(), step.playing);
        for (int64_t k = 0; k < kFrameSamples; k += 97) {
            const float want = step.clipFrame < 0 ? 0.f : step.gain * ramp[static_cast<size_t>(step.clipFrame + k)];
            ASSERT_NEAR(Left(first + k), want, 1e-6f) << "sample " << k;
            ASSERT_EQ(Left(first + k), Right(first + k));
        }
    }
    EXPECT_NEAR(source->time(), (12000.0 + 960) / kRate, 1e-6);
    // A clip that is not looped ends by itself.
    source->SetTime(0.99f);
    Frames(2);
    EXPECT_FALSE(source->isPlaying());
}

// Templates carry their sources' settings; a wrong field fails the load; a
// clip path nothing has is logged and leaves the source silent.
TEST_F(AudioFrames, TemplatesCopySourcesAndBadFieldsFailTheLoad) {
    WriteSound(dir / "tick.wav", kWav16, kRate, 1, Sine(1000, kRate, 480));
    const std::string json = fmt::format(R"({{"name": "Ticker", "components": [{{"type": "AudioSource",
        "fields": {{"clip": "{}", "volume": 0.3, "mute": true, "loop": true}}}}]}})", (dir / "tick.wav").string());
    auto original = ObjectTree::ParseTemplate(json, "ticker.prefab");
    auto copy = Engine::Instantiate(*original);
    auto* s = copy->GetComponent<AudioSource>();
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->volume(), 0.3f);
    EXPECT_TRUE(s->mute() && s->loop() && s->playOnAwake);
    EXPECT_TRUE(s->isPlaying()) << "the copy plays on awake in the scene";
    EXPECT_EQ(s->clip()->samples(), 480);
    auto* outside = original->GetComponent<AudioSource>();
    outside->Play();
    EXPECT_FALSE(outside->isPlaying()) << "the original is in no scene: it cannot sound";

    EXPECT_THROW(ObjectTree::ParseTemplate(R"({"name": "X", "components": [{"type": "AudioSource",
        "fields": {"clip": 5}}]})", "x.prefab"), ObjectTreeError);

    auto lost = ObjectTree::ParseTemplate(R"({"name": "Lost", "components": [{"type": "AudioSource",
        "fields": {"clip": "Assets/none.ogg"}}]})", "lost.prefab");
    std::vector<std::string> errors;
    const int listener = Debug::AddListener([&](const std::string& m, const std::string&, LogType t) {
        if (t == LogType::Error) errors.push_back(m);
    });
    scene->AddRoot(lost);
    Debug::RemoveListener(listener);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("AudioSource 'Lost': AudioClip: no such file 'Assets/none.ogg'"), std::string::npos)
        << errors[0];
    EXPECT_FALSE(lost->GetComponent<AudioSource>()->isPlaying());
}

}  // namespace
