#pragma once
// Real sound files for the audio tests, written with libsndfile (WAV and
// Ogg Vorbis), and the signals they hold.
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace ferlow_test {

constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
constexpr int kWavFloat = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
constexpr int kOggVorbis = SF_FORMAT_OGG | SF_FORMAT_VORBIS;

// `frames` frames of a sine at `hz` and `amplitude`, the same in every channel.
inline std::vector<float> Sine(double hz, int rate, int64_t frames, int channels = 1, float amplitude = 0.8f) {
    std::vector<float> out(static_cast<size_t>(frames * channels));
    for (int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            out[static_cast<size_t>(i * channels + c)] =
                amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    return out;
}

inline void WriteSound(const std::filesystem::path& path, int format, int rate, int channels,
                       const std::vector<float>& interleaved) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) throw std::runtime_error(std::string("sf_open for writing: ") + sf_strerror(nullptr));
    sf_writef_float(f, interleaved.data(), static_cast<sf_count_t>(interleaved.size() / channels));
    sf_close(f);
}

// The whole file decoded by libsndfile itself: the reference a clip must match.
inline std::vector<float> DecodeWhole(const std::filesystem::path& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) throw std::runtime_error(std::string("sf_open for reading: ") + sf_strerror(nullptr));
    std::vector<float> out(static_cast<size_t>(info.frames * info.channels));
    out.resize(static_cast<size_t>(sf_readf_float(f, out.data(), info.frames) * info.channels));
    sf_close(f);
    return out;
}

}  // namespace ferlow_test
