/*
 * Ties three sound file extensions to the clip decoder and two component names to their types,
 * with a reader that fills an AudioSource from its serialized fields.
 */
#include "engine/audio/register_audio.hpp"

#include "engine/assets/asset.hpp"
#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_listener.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/component_registry.hpp"

namespace engine {

void RegisterAudio() {
    static bool done = false;
    // The flag is set before the work starts, so a repeated call returns without registering
    // anything twice.
    if (done) return;
    done = true;
    for (const char* ext : {".wav", ".ogg", ".flac"})
        RegisterAssetKind(ext, [](const std::string& path, std::vector<uint8_t> bytes) -> std::shared_ptr<Asset> {
            return AudioClip::FromBytes(path, std::move(bytes));
        });
    auto& r = ComponentRegistry::Instance();
    r.Register<AudioSource>("AudioSource", [](AudioSource& s, const SerializedFields& f) {
        const rapidjson::Value* clip = f.Raw("clip");
        // A missing or null clip is accepted and leaves the path unset; a value of another type,
        // such as a number, is reported.
        if (clip && !clip->IsNull() && !clip->IsString()) f.Fail("clip", "expected the clip's asset path");
        if (clip && clip->IsString()) s.SetClipPath(clip->GetString());
        s.SetVolume(f.Float("volume", 1));
        s.SetMute(f.Bool("mute", false));
        s.SetLoop(f.Bool("loop", false));
        s.playOnAwake = f.Bool("playOnAwake", true);
    });
    r.Register<AudioListener>("AudioListener");
}

}  // namespace engine
