// Clips from files and bundles: what they hold, which ones stream, and the
// errors of data that is not a readable sound.
#include <gtest/gtest.h>

#include "engine/assets/asset.hpp"
#include "engine/audio/audio_clip.hpp"
#include "engine/audio/register_audio.hpp"
#include "engine/bundles/asset_bundle.hpp"
#include "engine/bundles/test_zip.hpp"
#include "engine/exceptions.hpp"
#include "engine/audio/sound_files.hpp"

namespace {

using engine::AudioClip;
using namespace ferlow_test;

struct ClipCase {
    const char* file;
    int format;
    int rate;
    int channels;
    float tolerance;  // largest difference from the written signal
};

// Each parameter set gets its own fixture and folder, so the cases that share the name tone.wav or
// tone.ogg do not meet.
class AudioClipTest : public ::testing::TestWithParam<ClipCase> {
protected:
    TempFolder dir;
};

TEST_P(AudioClipTest, FileAndBundleClipsHoldTheWrittenSignal) {
    const ClipCase& c = GetParam();
    // A quarter of a second, rounded down: 12000 frames at 48000 Hz, 5512 at 22050 Hz.
    const int64_t frames = c.rate / 4;
    const auto signal = Sine(440, c.rate, frames, c.channels, 0.5f);
    WriteSound(dir / c.file, c.format, c.rate, c.channels, signal);

    // Has to come before the bundle is read, since the bundle relies on the file extension to make
    // a clip asset.
    engine::RegisterAudio();
    auto bundle = engine::AssetBundle::LoadFromMemory(
        MakeZip({{std::string("Assets/Sounds/") + c.file, ReadFileBytes(dir / c.file)}}), "sounds");
    auto from_bundle = bundle->LoadAsset<AudioClip>(std::string("Assets/Sounds/") + c.file);
    ASSERT_TRUE(from_bundle) << "the extension makes a clip asset";
    auto from_file = AudioClip::LoadFromFile((dir / c.file).string());

    for (const auto& clip : {from_bundle, from_file}) {
        // Both ways of loading drop the folder and the extension from the name.
        EXPECT_EQ(clip->Name(), "tone");
        EXPECT_EQ(clip->channels(), c.channels);
        EXPECT_EQ(clip->frequency(), c.rate);
        // samples() is the frame count for mono and stereo alike; the values of all channels
        // together are checked through Pcm() below.
        EXPECT_EQ(clip->samples(), frames);
        EXPECT_NEAR(clip->length(), static_cast<double>(frames) / c.rate, 1e-6);
        EXPECT_FALSE(clip->IsStreamed());
        ASSERT_EQ(clip->Pcm().size(), signal.size());
        float worst = 0;
        // Keeps the single largest difference, so one bad sample cannot hide in an average.
        for (size_t i = 0; i < signal.size(); ++i) worst = std::max(worst, std::abs(clip->Pcm()[i] - signal[i]));
        EXPECT_LT(worst, c.tolerance);
    }
}

// One step of 16-bit sound is 1/32768, about 0.00003, so 0.0001 leaves room for rounding only.
// Vorbis is lossy and needs the much wider 0.05.
INSTANTIATE_TEST_SUITE_P(Formats, AudioClipTest,
                         ::testing::Values(ClipCase{"tone.wav", kWav16, 48000, 1, 1e-4f},
                                           ClipCase{"tone.wav", kWav16, 44100, 2, 1e-4f},
                                           ClipCase{"tone.ogg", kOggVorbis, 48000, 1, 0.05f},
                                           ClipCase{"tone.ogg", kOggVorbis, 22050, 2, 0.05f}));

TEST(AudioClipErrors, DataThatIsNotASoundFailsItsLoadNamingThePath) {
    TempFolder dir;
    WriteSound(dir / "good.wav", kWav16, 48000, 1, Sine(440, 48000, 4800));
    WriteSound(dir / "good.ogg", kOggVorbis, 48000, 1, Sine(440, 48000, 48000));
    const auto wav = ReadFileBytes(dir / "good.wav");
    // Overwritten from `from` (a share of the file) to the end.
    auto garble = [](std::vector<uint8_t> bytes, double from) {
        // The bytes come in by value, so the good file's data stays whole for the other cases. For
        // 1000 bytes and a share of 0.5, bytes 500 to 999 are replaced.
        for (size_t i = static_cast<size_t>(static_cast<double>(bytes.size()) * from); i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 31);
        return bytes;
    };
    const auto ogg = ReadFileBytes(dir / "good.ogg");

    struct Bad {
        const char* path;
        std::vector<uint8_t> bytes;
    };
    // The 20 bytes kept in the header case cover the 12-byte RIFF header and the 8-byte header of
    // the first chunk, and none of that chunk's content.
    const std::vector<Bad> cases = {
        {"Assets/empty.wav", {}},
        {"Assets/text.wav", Bytes("this is not a sound file at all, only some words")},
        {"Assets/header.wav", {wav.begin(), wav.begin() + 20}},
        {"Assets/random.ogg", RandomBytes(4096)},
        {"Assets/setup.ogg", garble(ogg, 0.5)},        // the codec setup header damaged
        {"Assets/pages.ogg", garble(ogg, 0.8)},        // headers intact, the audio pages not
        {"Assets/cut.ogg", {ogg.begin(), ogg.begin() + static_cast<long>(ogg.size() * 3 / 4)}},
    };
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.path);
        try {
            // No file exists at this path; it only serves as the name that the message must
            // repeat.
            AudioClip::FromBytes(bad.path, bad.bytes);
            ADD_FAILURE() << "loaded";
        } catch (const engine::FormatException& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("AudioClip '") + bad.path + "': cannot decode: "),
                      std::string::npos) << e.what();
        }
    }
    // A file that is not there has its own exception type, distinct from data that cannot be
    // decoded.
    EXPECT_THROW(AudioClip::LoadFromFile((dir / "missing.wav").string()), engine::FileNotFoundException);
}

TEST(AudioClipErrors, MoreThanTwoChannelsIsNotSupported) {
    TempFolder dir;
    // An ordinary 16-bit WAV apart from its six channels, so the channel count is what the load
    // has to object to.
    WriteSound(dir / "six.wav", kWav16, 48000, 6, Sine(440, 48000, 480, 6));
    try {
        AudioClip::LoadFromFile((dir / "six.wav").string());
        FAIL() << "loaded";
    } catch (const engine::NotSupportedException& e) {
        EXPECT_NE(std::string(e.what()).find("6 channels; clips have 1 or 2"), std::string::npos) << e.what();
    }
}

}  // namespace
