#pragma once
// A sound asset. Short clips are decoded whole into float PCM when loaded;
// long ones (music) keep only their encoded bytes or their file and are
// decoded in chunks while they play, one decoder per voice.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset.hpp"
#include "engine/audio/audio_decoder.hpp"

namespace engine {

class AudioClip : public Asset {
public:
    enum class LoadType { DecompressOnLoad = 0, Streaming = 1 };
    // Clips longer than this are streamed (see docs/limits.md).
    static constexpr double kStreamAfterSeconds = 10.0;
    static constexpr int kMaxChannels = 2;

    // From encoded bytes (a bundle entry, or bytes a script holds) named by
    // `path`. Throws FormatException naming the path and the decoder's reason
    // when they are not a readable sound, NotSupportedException for more
    // channels than the mixer takes.
    static std::shared_ptr<AudioClip> FromBytes(const std::string& path, std::vector<uint8_t> bytes);
    // From a file; streamed clips read the file as they play. Throws
    // FileNotFoundException when it is absent, and the errors above.
    static std::shared_ptr<AudioClip> LoadFromFile(const std::string& file);

    const char* TypeName() const override { return "AudioClip"; }

    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    int64_t samples() const { return frames_; }  // frames per channel
    float length() const { return frequency_ > 0 ? static_cast<float>(static_cast<double>(frames_) / frequency_) : 0.f; }
    LoadType loadType() const { return streamed_ ? LoadType::Streaming : LoadType::DecompressOnLoad; }
    bool IsStreamed() const { return streamed_; }

    // Decoded interleaved frames (empty for streamed clips and once released).
    const std::vector<float>& Pcm() const { return pcm_; }
    // A fresh decoder at the start, for a streamed voice.
    std::unique_ptr<AudioDecoder> OpenDecoder() const { return std::make_unique<AudioDecoder>(data_, Path()); }

    // How scenes and templates turn a clip's asset path into a clip. The
    // default reads the path as a file; the bindings put the game's bundles
    // first. Throws what the loader throws; none when nothing has the path.
    using Resolver = std::function<std::shared_ptr<AudioClip>(const std::string& path)>;
    static void SetResolver(Resolver resolver);
    static std::shared_ptr<AudioClip> Resolve(const std::string& path);

    // Internal: made by the factories above.
    AudioClip(std::string path, AudioSourceData data);

protected:
    void ReleaseData() override;

private:
    void Load();

    AudioSourceData data_;
    std::vector<float> pcm_;
    int channels_ = 0;
    int frequency_ = 0;
    int64_t frames_ = 0;
    bool streamed_ = false;
};

}  // namespace engine
