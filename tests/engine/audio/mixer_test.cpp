// The mixer on its own: streamed clips, other sample rates, the voice limit,
// and clips whose bundle goes away while they play.
#include <gtest/gtest.h>

#include "engine/audio/mixer.hpp"
#include "engine/audio/register_audio.hpp"
#include "engine/audio/sound_files.hpp"
#include "engine/bundles/asset_bundle.hpp"
#include "engine/bundles/test_zip.hpp"
#include "engine/debug.hpp"

namespace {

using namespace engine;
using namespace ferlow_test;

// Renders `frames` frames in blocks of `block` and returns the left channel.
std::vector<float> RenderLeft(Mixer& mixer, size_t frames, size_t block) {
    std::vector<float> out, buffer(block * 2);
    while (out.size() < frames) {
        const size_t n = std::min(block, frames - out.size());
        mixer.Render(buffer.data(), n);
        for (size_t i = 0; i < n; ++i) out.push_back(buffer[2 * i]);
    }
    return out;
}

// A 12 s Ogg clip is streamed: nothing decoded whole, yet played (and looped,
// and started part-way) it gives what decoding the whole file gives.
TEST(Mixer, StreamedClipPlaysWhatTheWholeDecodeHolds) {
    TempFolder dir;
    WriteSound(dir / "music.ogg", kOggVorbis, 48000, 1, Sine(330, 48000, 12 * 48000, 1, 0.5f));
    const auto reference = DecodeWhole(dir / "music.ogg");
    auto clip = AudioClip::LoadFromFile((dir / "music.ogg").string());
    ASSERT_TRUE(clip->IsStreamed());
    EXPECT_TRUE(clip->Pcm().empty());
    EXPECT_EQ(clip->samples(), static_cast<int64_t>(reference.size()));

    Mixer mixer(48000);
    mixer.Play(clip, 1, true);
    // Odd block sizes cross the decoder's chunks anywhere; the run wraps once.
    const size_t total = reference.size() + 30000;
    const auto heard = RenderLeft(mixer, total, 1013);
    float worst = 0;
    for (size_t i = 0; i < total; ++i) worst = std::max(worst, std::abs(heard[i] - reference[i % reference.size()]));
    EXPECT_LT(worst, 1e-6f);

    // The same stream damaged in its middle loads (its ends are whole); playing
    // it finds the damage, logs it and ends the voice.
    auto bytes = ReadFileBytes(dir / "music.ogg");
    for (size_t i = bytes.size() * 2 / 5; i < bytes.size() * 3 / 5; ++i) bytes[i] = static_cast<uint8_t>(i * 31);
    auto damaged = AudioClip::FromBytes("Assets/music.ogg", bytes);
    ASSERT_TRUE(damaged->IsStreamed());
    std::vector<std::string> errors;
    const int listener = Debug::AddListener([&](const std::string& m, const std::string&, LogType) { errors.push_back(m); });
    Mixer broken(48000);
    const auto voice = broken.Play(damaged, 1, false);
    RenderLeft(broken, reference.size(), 4096);
    Debug::RemoveListener(listener);
    EXPECT_FALSE(broken.IsActive(voice));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("AudioClip 'Assets/music.ogg': cannot decode: "), std::string::npos) << errors[0];

    Mixer later(48000);
    later.Play(clip, 1, false, 6.0);
    const auto tail = RenderLeft(later, 48000, 4096);
    worst = 0;
    for (size_t i = 0; i < tail.size(); ++i) worst = std::max(worst, std::abs(tail[i] - reference[6 * 48000 + i]));
    EXPECT_LT(worst, 1e-6f);
}

// A 24 kHz clip in a 48 kHz mix: every other output frame is a clip frame,
// the ones between lie halfway; a stereo clip keeps its channels apart.
TEST(Mixer, OtherRatesAreInterpolated) {
    TempFolder dir;
    std::vector<float> ramp(2 * 2400);
    for (size_t i = 0; i < 2400; ++i) ramp[2 * i] = static_cast<float>(i) / 4800, ramp[2 * i + 1] = -0.25f;
    WriteSound(dir / "ramp.wav", kWavFloat, 24000, 2, ramp);
    Mixer mixer(48000);
    mixer.Play(AudioClip::LoadFromFile((dir / "ramp.wav").string()), 1, false);
    std::vector<float> out(2 * 4800);
    mixer.Render(out.data(), 4798);
    for (size_t k = 0; k + 1 < 4798; ++k) {
        ASSERT_NEAR(out[2 * k], static_cast<float>(k) / 9600, 1e-6f) << k;
        ASSERT_NEAR(out[2 * k + 1], -0.25f, 1e-6f) << k;
    }
    EXPECT_NEAR(mixer.Position(1), 2399.0 / 24000, 1e-6);
}

TEST(Mixer, TheVoiceLimitStealsThePausedThenTheQuietestThenTheOldest) {
    TempFolder dir;
    WriteSound(dir / "tone.wav", kWav16, 48000, 1, Sine(440, 48000, 4800));
    auto clip = AudioClip::LoadFromFile((dir / "tone.wav").string());
    Mixer mixer(48000, 3);
    const auto loud = mixer.Play(clip, 0.9f, true);
    const auto quiet = mixer.Play(clip, 0.2f, true);
    const auto middle = mixer.Play(clip, 0.5f, true);
    const auto fourth = mixer.Play(clip, 1.0f, true);
    EXPECT_FALSE(mixer.IsActive(quiet));
    EXPECT_TRUE(mixer.IsActive(loud) && mixer.IsActive(middle) && mixer.IsActive(fourth));
    mixer.SetPaused(loud, true);
    const auto fifth = mixer.Play(clip, 0.1f, true);
    EXPECT_FALSE(mixer.IsActive(loud)) << "a paused voice goes before any that sounds";
    const auto sixth = mixer.Play(clip, 0.1f, true);
    EXPECT_FALSE(mixer.IsActive(fifth)) << "the quietest, the older of two equals";
    EXPECT_TRUE(mixer.IsActive(middle) && mixer.IsActive(fourth) && mixer.IsActive(sixth));
    EXPECT_EQ(mixer.VoiceCount(), 3u);
}

TEST(Mixer, ClipsOfAnUnloadedBundleFallSilent) {
    TempFolder dir;
    WriteSound(dir / "a.wav", kWav16, 48000, 1, Sine(440, 48000, 48000));
    WriteSound(dir / "b.ogg", kOggVorbis, 48000, 1, Sine(440, 48000, 12 * 48000));
    RegisterAudio();
    auto bundle = AssetBundle::LoadFromMemory(
        MakeZip({{"Assets/a.wav", ReadFileBytes(dir / "a.wav")}, {"Assets/b.ogg", ReadFileBytes(dir / "b.ogg")}}), "s");
    Mixer mixer(48000);
    const auto a = mixer.Play(bundle->LoadAsset<AudioClip>("Assets/a.wav"), 1, true);
    const auto b = mixer.Play(bundle->LoadAsset<AudioClip>("Assets/b.ogg"), 1, true);
    std::vector<float> out(2 * 512);
    mixer.Render(out.data(), 512);
    EXPECT_TRUE(mixer.IsActive(a) && mixer.IsActive(b));
    bundle->Unload(true);
    mixer.Render(out.data(), 512);
    EXPECT_FALSE(mixer.IsActive(a) || mixer.IsActive(b));
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return s == 0; }));
}

}  // namespace
