/*
 * Wraps one libsndfile handle so that a caller pulls float frames in order and gets damage
 * reported as a FormatException. The constructor opens the source and fixes the frame count. Read
 * and Seek then keep position_ in step with the library's own cursor, which lets Read tell a
 * proper end from data that stops too soon.
 */
#include "engine/audio/audio_decoder.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <fmt/format.h>
#include <sndfile.h>

#include "engine/exceptions.hpp"

namespace engine {

AudioDecoder::AudioDecoder(const AudioSourceData& data, const std::string& what) : what_(what) {
    SF_INFO info{};
    if (data.bytes) {
        // libsndfile's virtual I/O over the byte buffer the decoder shares
        // with its clip, so a voice keeps the bytes alive while it reads them.
        memory_ = std::make_unique<Memory>();
        memory_->bytes = data.bytes;
        // The callbacks capture nothing, so one static table serves every decoder. Each gets its
        // own state through the user pointer, the heap-held Memory, which must outlive file_.
        static SF_VIRTUAL_IO io = {
            [](void* user) -> sf_count_t { return static_cast<sf_count_t>(static_cast<Memory*>(user)->bytes->size()); },
            [](sf_count_t offset, int whence, void* user) -> sf_count_t {
                auto* m = static_cast<Memory*>(user);
                const auto size = static_cast<sf_count_t>(m->bytes->size());
                // With 100 bytes, an offset of -10 from SEEK_END lands on 90; results outside the
                // buffer are clamped to 0 or 100.
                sf_count_t base = whence == SEEK_CUR ? m->offset : whence == SEEK_END ? size : 0;
                m->offset = std::clamp<sf_count_t>(base + offset, 0, size);
                return m->offset;
            },
            [](void* ptr, sf_count_t count, void* user) -> sf_count_t {
                auto* m = static_cast<Memory*>(user);
                const auto size = static_cast<sf_count_t>(m->bytes->size());
                // At offset 90 of 100, a request for 64 bytes copies 10, and the next one returns
                // 0.
                sf_count_t n = std::clamp<sf_count_t>(size - m->offset, 0, count);
                if (n > 0) std::memcpy(ptr, m->bytes->data() + m->offset, static_cast<size_t>(n));
                m->offset += n;
                return n;
            },
            [](const void*, sf_count_t, void*) -> sf_count_t { return 0; },
            [](void* user) -> sf_count_t { return static_cast<Memory*>(user)->offset; },
        };
        file_ = sf_open_virtual(&io, SFM_READ, &info, memory_.get());
    } else {
        file_ = sf_open(data.file.c_str(), SFM_READ, &info);
    }
    // No handle exists after a failed open, so the reason comes from libsndfile's global error
    // state.
    if (!file_) throw FormatException(fmt::format("AudioClip '{}': cannot decode: {}", what_, sf_strerror(nullptr)));
    channels_ = info.channels;
    sample_rate_ = info.samplerate;
    // A whole Ogg stream ends with its final position; one that was cut short
    // or damaged does not, and libsndfile then knows no length.
    if (info.frames < 0 || info.frames == SF_COUNT_MAX) {
        // A constructor that throws never reaches the destructor, so the handle must be closed
        // here.
        sf_close(file_);
        file_ = nullptr;
        throw FormatException(
            fmt::format("AudioClip '{}': cannot decode: the stream has no end (damaged or cut short)", what_));
    }
    frames_ = static_cast<int64_t>(info.frames);
}

AudioDecoder::~AudioDecoder() {
    if (file_) sf_close(file_);
}

int64_t AudioDecoder::Read(float* out, int64_t frames) {
    if (frames <= 0) return 0;
    const sf_count_t n = sf_readf_float(file_, out, frames);
    // Zero frames can mean the end or a decoding error; only sf_error tells them apart.
    if (n < 0 || (n == 0 && sf_error(file_) != SF_ERR_NO_ERROR))
        throw FormatException(fmt::format("AudioClip '{}': cannot decode: {}", what_, sf_strerror(file_)));
    if (n == 0 && position_ < frames_) ThrowEndsEarly();
    position_ += n;
    return n;
}

void AudioDecoder::ThrowEndsEarly() const {
    throw FormatException(fmt::format("AudioClip '{}': cannot decode: the data ends after {} of {} frames", what_,
                                      position_, frames_));
}

void AudioDecoder::Seek(int64_t frame) {
    // Seeking to frames_ itself is allowed and makes the next Read return 0.
    frame = std::clamp<int64_t>(frame, 0, frames_);
    if (frame == position_) return;
    if (sf_seek(file_, frame, SEEK_SET) < 0)
        throw FormatException(fmt::format("AudioClip '{}': cannot seek: {}", what_, sf_strerror(file_)));
    position_ = frame;
}

}  // namespace engine
