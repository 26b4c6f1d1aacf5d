#pragma once
// One open decoder over a clip's encoded bytes or file: libsndfile reads WAV,
// Ogg Vorbis, FLAC and the other formats it knows, as float frames in
// [-1, 1]. Each streamed voice opens its own, so voices of one clip never
// share a read position.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct sf_private_tag SNDFILE;

namespace engine {

// Where a clip's encoded data lives: bytes in memory (a bundle entry) or a file.
struct AudioSourceData {
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    std::string file;
};

class AudioDecoder {
public:
    // Opens and reads the header. Throws FormatException naming `what` and
    // libsndfile's reason when the data is not a readable sound, or a stream
    // of no known length (cut short or damaged).
    AudioDecoder(const AudioSourceData& data, const std::string& what);
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    int Channels() const { return channels_; }
    int SampleRate() const { return sample_rate_; }
    // Frames per channel, as the header tells.
    int64_t Frames() const { return frames_; }

    // Reads up to `frames` interleaved frames; returns how many (0 at the end).
    // Throws FormatException when the data turns out damaged past the header,
    // and when it ends before the frames the header promised.
    int64_t Read(float* out, int64_t frames);
    // Moves the read position to `frame` (clamped to the clip).
    void Seek(int64_t frame);
    int64_t Position() const { return position_; }

private:
    [[noreturn]] void ThrowEndsEarly() const;
    struct Memory {
        std::shared_ptr<const std::vector<uint8_t>> bytes;
        int64_t offset = 0;
    };
    std::unique_ptr<Memory> memory_;
    SNDFILE* file_ = nullptr;
    std::string what_;
    int channels_ = 0;
    int sample_rate_ = 0;
    int64_t frames_ = 0;
    int64_t position_ = 0;
};

}  // namespace engine
