// Mixing 32 looping voices at 48 kHz stereo: CPU time per second of audio,
// ours (the engine's mixer, rendering in the 1,024-frame blocks a device
// takes) beside SDL2_mixer mixing the same 32 WAV clips in the same run.
// SDL2_mixer runs on SDL's "disk" audio driver writing to /dev/null with no
// delay, so its audio thread mixes as fast as it can; its CPU time is that
// thread's, read at each post-mix callback. Both at the same per-voice gain
// (SDL2_mixer volume 4 of 128, ours 4/128).
#include <SDL.h>
#include <SDL_mixer.h>
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/audio/mixer.hpp"

namespace {

constexpr int kVoices = 32;
constexpr int kRate = 48000;
constexpr int kBlock = 1024;
constexpr float kGain = 4.f / 128.f;

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

// 32 stereo 16-bit clips of different tones and lengths (0.5 s to 1.27 s),
// so the voices wrap at different places.
std::vector<std::string> WriteClips(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    std::vector<std::string> paths;
    for (int v = 0; v < kVoices; ++v) {
        const int frames = kRate / 2 + v * 1200;
        std::vector<float> pcm(static_cast<size_t>(frames * 2));
        for (int i = 0; i < frames; ++i) {
            const double t = static_cast<double>(i) / kRate;
            pcm[2 * i] = 0.8f * static_cast<float>(std::sin(2 * std::numbers::pi * (220 + 20 * v) * t));
            pcm[2 * i + 1] = 0.6f * static_cast<float>(std::sin(2 * std::numbers::pi * (330 + 15 * v) * t));
        }
        SF_INFO info{};
        info.samplerate = kRate;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        const std::string path = (dir / ("voice" + std::to_string(v) + ".wav")).string();
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        sf_writef_float(f, pcm.data(), frames);
        sf_close(f);
        paths.push_back(path);
    }
    return paths;
}

// SDL2_mixer's CPU seconds per second of audio, over `seconds` of audio.
struct PostMixCount {
    std::atomic<long> bytes{0};
    std::atomic<double> cpuAtFirst{-1}, cpuAtLast{0};
    std::atomic<long> bytesAtFirst{0};
};
PostMixCount g_post;

void PostMix(void*, Uint8*, int len) {
    const double cpu = ThreadCpuSeconds();
    if (g_post.cpuAtFirst.load() < 0) {
        g_post.cpuAtFirst = cpu;
        g_post.bytesAtFirst = g_post.bytes.load() + len;
    }
    g_post.cpuAtLast = cpu;
    g_post.bytes += len;
}

double SdlMixerCpuPerAudioSecond(const std::vector<std::string>& paths, double seconds, std::string& error) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    if (SDL_Init(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return 0;
    }
    if (Mix_OpenAudio(kRate, AUDIO_S16SYS, 2, kBlock) != 0) {
        error = Mix_GetError();
        SDL_Quit();
        return 0;
    }
    Mix_AllocateChannels(kVoices);
    std::vector<Mix_Chunk*> chunks;
    Mix_Pause(-1);
    for (int v = 0; v < kVoices; ++v) {
        chunks.push_back(Mix_LoadWAV(paths[static_cast<size_t>(v)].c_str()));
        Mix_Volume(v, 4);
        Mix_PlayChannel(v, chunks.back(), -1);
    }
    Mix_SetPostMix(&PostMix, nullptr);
    Mix_Resume(-1);
    const long want = static_cast<long>(seconds * kRate * 4);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (g_post.bytes.load() - g_post.bytesAtFirst.load() < want && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Mix_SetPostMix(nullptr, nullptr);
    const double cpu = g_post.cpuAtLast.load() - g_post.cpuAtFirst.load();
    const double mixed = static_cast<double>(g_post.bytes.load() - g_post.bytesAtFirst.load()) / (kRate * 4.0);
    Mix_HaltChannel(-1);
    for (auto* c : chunks) Mix_FreeChunk(c);
    Mix_CloseAudio();
    SDL_Quit();
    return mixed > 0 ? cpu / mixed : 0;
}

void BM_Mix32LoopingVoices48kStereo(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / ("ferlow-audio-bench-" + std::to_string(getpid()));
    const auto paths = WriteClips(dir);
    engine::Mixer mixer(kRate, kVoices);
    for (const auto& p : paths) mixer.Play(engine::AudioClip::LoadFromFile(p), kGain, true);
    std::vector<float> block(kBlock * 2);
    double cpu = 0;
    long seconds = 0;
    for (auto _ : state) {
        const double start = ThreadCpuSeconds();
        for (int done = 0; done < kRate; done += kBlock) {
            mixer.Render(block.data(), static_cast<size_t>(std::min(kBlock, kRate - done)));
            benchmark::DoNotOptimize(block.data());
        }
        cpu += ThreadCpuSeconds() - start;
        ++seconds;
    }
    std::string error;
    const double reference = SdlMixerCpuPerAudioSecond(paths, 10.0, error);
    std::filesystem::remove_all(dir);
    if (reference <= 0) return state.SkipWithError(("SDL2_mixer did not run: " + error).c_str());
    state.counters["ours"] = cpu / static_cast<double>(seconds) * 1e3;  // ms of CPU per second of audio
    state.counters["reference"] = reference * 1e3;
    state.counters["goal"] = 1.0;
    state.SetLabel("ms CPU per second of audio; reference SDL2_mixer 2.6 (disk driver to /dev/null)");
}

}  // namespace

BENCHMARK(BM_Mix32LoopingVoices48kStereo)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
