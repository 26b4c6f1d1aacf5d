#include "engine/audio/audio_device.hpp"

#if FERLOW_HAS_SDL2
#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <type_traits>
#endif

namespace engine {

#if FERLOW_HAS_SDL2
namespace {

// SDL2 is opened with dlopen, as the window backend does, so runs without
// sound never load it. The device runs in push mode (SDL_QueueAudio): the
// mixer stays on the main thread and SDL's audio thread only plays finished
// frames.
struct SdlAudioApi {
    decltype(&SDL_InitSubSystem) InitSubSystem;
    decltype(&SDL_QuitSubSystem) QuitSubSystem;
    decltype(&SDL_GetError) GetError;
    decltype(&SDL_OpenAudioDevice) OpenAudioDevice;
    decltype(&SDL_CloseAudioDevice) CloseAudioDevice;
    decltype(&SDL_PauseAudioDevice) PauseAudioDevice;
    decltype(&SDL_QueueAudio) QueueAudio;
    decltype(&SDL_GetQueuedAudioSize) GetQueuedAudioSize;
};

const SdlAudioApi* LoadSdlAudio(std::string& error) {
    static SdlAudioApi api;
    static std::string failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        void* lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            failure = std::string("cannot load SDL2: ") + dlerror();
        } else {
            auto bind = [&](auto& slot, const char* name) {
                slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(lib, name));
                if (!slot && failure.empty()) failure = std::string("SDL2 lacks ") + name;
            };
            bind(api.InitSubSystem, "SDL_InitSubSystem");
            bind(api.QuitSubSystem, "SDL_QuitSubSystem");
            bind(api.GetError, "SDL_GetError");
            bind(api.OpenAudioDevice, "SDL_OpenAudioDevice");
            bind(api.CloseAudioDevice, "SDL_CloseAudioDevice");
            bind(api.PauseAudioDevice, "SDL_PauseAudioDevice");
            bind(api.QueueAudio, "SDL_QueueAudio");
            bind(api.GetQueuedAudioSize, "SDL_GetQueuedAudioSize");
        }
    }
    if (!failure.empty()) {
        error = failure;
        return nullptr;
    }
    return &api;
}

class Sdl2AudioDevice final : public AudioDevice {
public:
    // The queue is kept about this full: enough to ride out a slow frame,
    // little enough that a sound starts without a noticeable delay.
    static constexpr size_t kLeadFrames = 4096;

    Sdl2AudioDevice(const SdlAudioApi* api, SDL_AudioDeviceID id, int rate) : api_(api), id_(id), rate_(rate) {
        api_->PauseAudioDevice(id_, 0);
    }
    ~Sdl2AudioDevice() override {
        api_->CloseAudioDevice(id_);
        api_->QuitSubSystem(SDL_INIT_AUDIO);
    }
    const char* Name() const override { return "sdl2"; }
    int SampleRate() const override { return rate_; }
    size_t FramesWanted(size_t) override {
        const size_t queued = api_->GetQueuedAudioSize(id_) / (2 * sizeof(float));
        return queued >= kLeadFrames ? 0 : kLeadFrames - queued;
    }
    void Write(const float* stereo, size_t frames) override {
        api_->QueueAudio(id_, stereo, static_cast<Uint32>(frames * 2 * sizeof(float)));
    }

private:
    const SdlAudioApi* api_;
    SDL_AudioDeviceID id_;
    int rate_;
};

}  // namespace

std::unique_ptr<AudioDevice> OpenSdl2AudioDevice(int sampleRate, std::string& error) {
    const SdlAudioApi* api = LoadSdlAudio(error);
    if (!api) return nullptr;
    if (api->InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("SDL2 audio: ") + api->GetError();
        return nullptr;
    }
    SDL_AudioSpec want{};
    want.freq = sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware takes.
    SDL_AudioDeviceID id = api->OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        error = std::string("SDL2 audio: no output device: ") + api->GetError();
        api->QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    return std::make_unique<Sdl2AudioDevice>(api, id, sampleRate);
}

#else

std::unique_ptr<AudioDevice> OpenSdl2AudioDevice(int, std::string& error) {
    error = "built without SDL2";
    return nullptr;
}

#endif

}  // namespace engine
