// The audio classes scripts use, published under "Engine.": clips, sources
// and the listener. Scenes name clips by asset path; the resolver installed
// here looks the path up in the game's bundles (the resource service) before
// reading it as a file, so one scene works from bundles and from sources.
#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_listener.hpp"
#include "engine/audio/audio_source.hpp"
#include "framework/context.hpp"
#include "framework/resources/resource_service.hpp"
#include "lua/class_builder.hpp"

namespace {

using engine::AudioClip;
using engine::AudioListener;
using engine::AudioSource;

// Falls back to the file when there is no resource service or when it has no asset at the path. An
// asset of another type throws instead, so a wrong entry in a bundle is reported and not hidden by
// a file of the same name.
std::shared_ptr<AudioClip> ResolveClip(const std::string& path) {
    auto resources = framework::Context::GetApplicationContext().GetContainer().Resolve<framework::ResourceService>();
    if (resources) {
        if (auto asset = resources->LoadAsset(path)) {
            auto clip = std::dynamic_pointer_cast<AudioClip>(asset);
            if (!clip) throw engine::ArgumentException("'" + path + "' is not an audio clip");
            return clip;
        }
    }
    return AudioClip::LoadFromFile(path);
}

// The initialiser runs during static initialisation and is there for its side effect: linking this
// object file is enough to install the resolver, with no call from startup code.
const bool kResolverInstalled = [] {
    AudioClip::SetResolver(&ResolveClip);
    return true;
}();

}  // namespace

FERLOW_LUA_CLASS(AudioClip, "Engine.AudioClip") {
    c.Base<engine::Object>();
    c.OwnedStatic<&AudioClip::LoadFromFile>("LoadFromFile").NoFuzz("LoadFromFile");
    c.Property<&AudioClip::length>("length");
    c.Property<&AudioClip::samples>("samples");
    c.Property<&AudioClip::channels>("channels");
    c.Property<&AudioClip::frequency>("frequency");
    // The load type crosses as an int, to be compared with DecompressOnLoad and Streaming below.
    // All three are cast from the same enum, so renumbering it cannot set them apart.
    c.Property<[](const AudioClip& a) { return static_cast<int>(a.loadType()); }>("loadType");
    c.Constant("DecompressOnLoad", static_cast<int>(AudioClip::LoadType::DecompressOnLoad));
    c.Constant("Streaming", static_cast<int>(AudioClip::LoadType::Streaming));
}

FERLOW_LUA_CLASS(AudioSource, "Engine.AudioSource") {
    c.Base<engine::Behaviour>();
    c.Property<[](AudioSource& s) { return s.clip(); }, [](AudioSource& s, std::shared_ptr<AudioClip> clip) {
        s.SetClip(std::move(clip));
    }>("clip");
    c.Property<&AudioSource::volume, &AudioSource::SetVolume>("volume");
    c.Property<&AudioSource::mute, &AudioSource::SetMute>("mute");
    c.Property<&AudioSource::loop, &AudioSource::SetLoop>("loop");
    c.Field<&AudioSource::playOnAwake>("playOnAwake");
    c.Property<&AudioSource::time, &AudioSource::SetTime>("time");
    c.Property<&AudioSource::isPlaying>("isPlaying");
    c.Method<&AudioSource::Play>("Play");
    c.Method<&AudioSource::Stop>("Stop");
    c.Method<&AudioSource::Pause>("Pause");
    c.Method<&AudioSource::UnPause>("UnPause");
    // Registered twice under one name so scripts may leave out what follows the clip. A member
    // pointer carries no default arguments, so the short form needs this lambda, in which C++
    // fills in the rest; the entry below takes the full list.
    c.Method<[](AudioSource& s, std::shared_ptr<AudioClip> clip) { s.PlayOneShot(std::move(clip)); }>("PlayOneShot");
    c.Method<&AudioSource::PlayOneShot>("PlayOneShot");
}

FERLOW_LUA_CLASS(AudioListener, "Engine.AudioListener") {
    c.Base<engine::Behaviour>();
    // Volume and pause belong to the class, so scripts set them without holding a listener object.
    c.StaticProperty<&AudioListener::volume, &AudioListener::SetVolume>("volume");
    c.StaticProperty<&AudioListener::pause, &AudioListener::SetPause>("pause");
    c.Static<&AudioListener::GetOutputData>("GetOutputData");
}
