/*
 * Loads a clip from memory or a file, and decides from its length whether to decode it whole or
 * keep the encoded source for streaming. Both factories construct the clip and then call Load,
 * which reads the format and samples; the constructor alone just stores the source. Resolve sends
 * a path through the installed resolver, or straight to a file when there is none.
 */
#include "engine/audio/audio_clip.hpp"

#include <filesystem>

#include <fmt/format.h>

#include "engine/exceptions.hpp"

namespace engine {

AudioClip::AudioClip(std::string path, AudioSourceData data) : Asset(std::move(path)), data_(std::move(data)) {}

std::shared_ptr<AudioClip> AudioClip::FromBytes(const std::string& path, std::vector<uint8_t> bytes) {
    AudioSourceData data;
    data.bytes = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    auto clip = std::make_shared<AudioClip>(path, std::move(data));
    clip->Load();
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::LoadFromFile(const std::string& file) {
    // With the error_code, a path that cannot be examined counts as missing instead of raising
    // filesystem_error.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        throw FileNotFoundException(fmt::format("AudioClip: no such file '{}'", file));
    AudioSourceData data;
    data.file = file;
    auto clip = std::make_shared<AudioClip>(file, std::move(data));
    clip->Load();
    return clip;
}

void AudioClip::Load() {
    AudioDecoder decoder(data_, Path());
    if (decoder.Channels() < 1 || decoder.Channels() > kMaxChannels)
        throw NotSupportedException(fmt::format("AudioClip '{}': {} channels; clips have 1 or {}", Path(),
                                                decoder.Channels(), kMaxChannels));
    channels_ = decoder.Channels();
    frequency_ = decoder.SampleRate();
    frames_ = decoder.Frames();
    // Compares lengths in frames; a clip of exactly kStreamAfterSeconds is still decoded whole.
    streamed_ = static_cast<double>(frames_) > kStreamAfterSeconds * frequency_;
    if (streamed_) {
        // Decode one chunk now so a damaged stream fails its load, not its first play.
        std::vector<float> probe(static_cast<size_t>(4096 * channels_));
        decoder.Read(probe.data(), 4096);
        return;
    }
    // Read throws when the data ends before the header's length.
    pcm_.resize(static_cast<size_t>(frames_ * channels_));
    // Counts are in frames but pcm_ is indexed by sample: in stereo, after 1000 frames the next
    // write starts at float 2000.
    for (int64_t got = 0; got < frames_;) got += decoder.Read(pcm_.data() + got * channels_, frames_ - got);
    data_ = {};  // decoded whole: the encoded bytes are no longer needed
}

void AudioClip::ReleaseData() {
    std::vector<float>().swap(pcm_);
    data_ = {};
    frames_ = 0;
}

namespace {
AudioClip::Resolver& CurrentResolver() {
    static AudioClip::Resolver resolver;
    return resolver;
}
}  // namespace

void AudioClip::SetResolver(Resolver resolver) { CurrentResolver() = std::move(resolver); }

std::shared_ptr<AudioClip> AudioClip::Resolve(const std::string& path) {
    // An empty std::function tests false, so installing one restores plain file loading.
    if (auto& r = CurrentResolver()) return r(path);
    return LoadFromFile(path);
}

}  // namespace engine
