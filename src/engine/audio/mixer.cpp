#include "engine/audio/mixer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

#include <fmt/format.h>

#include "engine/debug.hpp"
#include "engine/exceptions.hpp"

namespace engine {

namespace {
constexpr int64_t kStreamChunkFrames = 4096;
constexpr uint64_t kUnitStep = uint64_t{1} << 32;  // one source frame per output frame, 32.32

// out (stereo) += in (mono or stereo) × gain, over `frames` frames.
void MixRun(float* __restrict out, const float* __restrict in, int64_t frames, int channels, float gain) {
    if (channels == 2) {
        for (int64_t i = 0; i < frames * 2; ++i) out[i] += in[i] * gain;
    } else {
        for (int64_t i = 0; i < frames; ++i) {
            const float s = in[i] * gain;
            out[2 * i] += s;
            out[2 * i + 1] += s;
        }
    }
}
}  // namespace

struct Mixer::Voice {
    VoiceId id = 0;
    std::shared_ptr<AudioClip> clip;
    float gain = 1;
    bool loop = false;
    bool paused = false;
    int channels = 1;
    int rate = 48000;
    int64_t length = 0;
    int64_t frame = 0;   // next source frame
    uint32_t frac = 0;   // and the fraction past it, when resampling
    uint64_t step = kUnitStep;
    // Streamed clips: the decoder and the chunk it last decoded.
    std::unique_ptr<AudioDecoder> decoder;
    std::vector<float> chunk;
    int64_t chunk_start = 0;
    int64_t chunk_frames = 0;

    // Source frames from `first` on, contiguous: `count` in is how many are
    // wanted, out how many the pointer holds (0 past the end).
    const float* Fetch(int64_t first, int64_t& count) {
        if (!decoder) {
            count = std::min(count, length - first);
            if (count <= 0) {
                count = 0;
                return nullptr;
            }
            return clip->Pcm().data() + first * channels;
        }
        if (first >= chunk_start && first < chunk_start + chunk_frames) {
            count = std::min(count, chunk_start + chunk_frames - first);
            return chunk.data() + (first - chunk_start) * channels;
        }
        // Reading on in order keeps the chunk's last frame in front, so the
        // resampler can still look one frame back across the boundary.
        const int64_t keep = (chunk_frames > 0 && first == chunk_start + chunk_frames) ? 1 : 0;
        if (keep) {
            std::memcpy(chunk.data(), chunk.data() + (chunk_frames - 1) * channels, sizeof(float) * channels);
        }
        if (decoder->Position() != first) decoder->Seek(first);
        const int64_t n = decoder->Read(chunk.data() + keep * channels, kStreamChunkFrames);
        chunk_start = first - keep;
        chunk_frames = keep + n;
        if (n == 0) {
            length = std::min(length, first);  // the stream ended before its header said
            count = 0;
            return nullptr;
        }
        count = std::min(count, n);
        return chunk.data() + keep * channels;
    }
};

Mixer::Mixer(int sampleRate, int maxVoices) : sample_rate_(sampleRate), max_voices_(std::max(1, maxVoices)) {
    if (sampleRate <= 0) throw ArgumentOutOfRangeException("Mixer: the sample rate must be positive");
}

Mixer::~Mixer() = default;

Mixer::Voice* Mixer::Find(VoiceId id) const {
    for (auto& v : voices_)
        if (v->id == id) return v.get();
    return nullptr;
}

void Mixer::MakeRoom() {
    while (static_cast<int>(voices_.size()) >= max_voices_) {
        auto victim = std::min_element(voices_.begin(), voices_.end(), [](const auto& a, const auto& b) {
            return std::make_tuple(!a->paused, a->gain, a->id) < std::make_tuple(!b->paused, b->gain, b->id);
        });
        voices_.erase(victim);
    }
}

Mixer::VoiceId Mixer::Play(const std::shared_ptr<AudioClip>& clip, float gain, bool loop, double startSeconds) {
    if (!clip) throw ArgumentNullException("Mixer.Play: no clip");
    if (clip->IsDestroyed()) throw InvalidOperationException(fmt::format("AudioClip '{}' was unloaded", clip->Path()));
    auto v = std::make_unique<Voice>();
    v->clip = clip;
    v->gain = gain;
    v->loop = loop;
    v->channels = clip->channels();
    v->rate = clip->frequency();
    v->length = clip->samples();
    v->step = (static_cast<uint64_t>(v->rate) << 32) / static_cast<uint64_t>(sample_rate_);
    if (clip->IsStreamed()) {
        v->decoder = clip->OpenDecoder();
        v->chunk.resize(static_cast<size_t>((kStreamChunkFrames + 1) * v->channels));
    }
    if (std::isfinite(startSeconds) && startSeconds > 0)
        v->frame = std::min<int64_t>(static_cast<int64_t>(startSeconds * v->rate), v->length);
    MakeRoom();
    v->id = next_id_++;
    voices_.push_back(std::move(v));
    return voices_.back()->id;
}

void Mixer::Stop(VoiceId id) {
    std::erase_if(voices_, [id](const auto& v) { return v->id == id; });
}

bool Mixer::IsActive(VoiceId id) const { return id != 0 && Find(id) != nullptr; }

bool Mixer::IsPaused(VoiceId id) const {
    auto* v = Find(id);
    return v && v->paused;
}

void Mixer::SetPaused(VoiceId id, bool paused) {
    if (auto* v = Find(id)) v->paused = paused;
}

void Mixer::SetGain(VoiceId id, float gain) {
    if (auto* v = Find(id)) v->gain = gain;
}

void Mixer::SetLoop(VoiceId id, bool loop) {
    if (auto* v = Find(id)) v->loop = loop;
}

double Mixer::Position(VoiceId id) const {
    auto* v = Find(id);
    if (!v || v->rate <= 0) return 0;
    return (static_cast<double>(v->frame) + v->frac / 4294967296.0) / v->rate;
}

void Mixer::Seek(VoiceId id, double seconds) {
    auto* v = Find(id);
    if (!v) return;
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    v->frame = std::min<int64_t>(static_cast<int64_t>(seconds * v->rate), v->length);
    v->frac = 0;
}

bool Mixer::MixVoice(Voice& v, float* out, size_t frames) {
    if (v.clip->IsDestroyed()) return false;  // its bundle was unloaded with its objects
    const int64_t want = static_cast<int64_t>(frames);
    int64_t done = 0;
    if (v.step == kUnitStep) {
        while (done < want) {
            if (v.frame >= v.length) {
                if (!v.loop || v.length == 0) return false;
                v.frame = 0;
            }
            int64_t count = want - done;
            const float* p = v.Fetch(v.frame, count);
            if (count == 0) continue;  // the stream was shorter: the length is corrected, loop or end above
            MixRun(out + 2 * done, p, count, v.channels, v.gain);
            v.frame += count;
            done += count;
        }
        return true;
    }
    // Another rate: linear interpolation between neighbouring source frames.
    const int ch = v.channels;
    for (; done < want; ++done) {
        if (v.frame >= v.length) {
            if (!v.loop || v.length == 0) return false;
            v.frame %= v.length;
        }
        float a[2], b[2];
        int64_t one = 1;
        const float* p = v.Fetch(v.frame, one);
        if (one == 0) {
            --done;  // the stream was shorter: retry this output frame with the corrected length
            continue;
        }
        std::memcpy(a, p, sizeof(float) * ch);
        const int64_t next = v.frame + 1;
        if (next < v.length && (one = 1, p = v.Fetch(next, one), one == 1)) {
            std::memcpy(b, p, sizeof(float) * ch);
        } else if (v.loop && !v.decoder) {
            std::memcpy(b, v.clip->Pcm().data(), sizeof(float) * ch);
        } else {
            // The last frame: a stream holds it rather than seek back to the start.
            for (int c = 0; c < ch; ++c) b[c] = v.loop ? a[c] : 0.f;
        }
        const float t = static_cast<float>(v.frac / 4294967296.0);
        float l = a[0] + (b[0] - a[0]) * t;
        float r = ch == 2 ? a[1] + (b[1] - a[1]) * t : l;
        out[2 * done] += l * v.gain;
        out[2 * done + 1] += r * v.gain;
        const uint64_t advance = static_cast<uint64_t>(v.frac) + v.step;
        v.frame += static_cast<int64_t>(advance >> 32);
        v.frac = static_cast<uint32_t>(advance & 0xffffffffu);
    }
    return true;
}

void Mixer::Render(float* out, size_t frames) {
    std::memset(out, 0, sizeof(float) * frames * 2);
    if (master_paused_ || frames == 0) return;
    // A voice that ends or fails is dropped; the others still play.
    std::erase_if(voices_, [&](const std::unique_ptr<Voice>& v) {
        if (v->paused) return false;
        try {
            return !MixVoice(*v, out, frames);
        } catch (const std::exception& e) {
            Debug::LogException(e);  // a stream damaged past its header: that voice ends
            return true;
        }
    });
    const float g = master_gain_;
    for (size_t i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i] * g, -1.f, 1.f);
}

}  // namespace engine
