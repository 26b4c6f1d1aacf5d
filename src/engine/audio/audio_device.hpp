#pragma once
// Where mixed audio goes: stereo float frames at the device's rate, handed
// over on the main thread once per frame.
#include <cstddef>
#include <memory>
#include <string>

namespace engine {

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual const char* Name() const = 0;
    virtual int SampleRate() const = 0;
    // How many frames to mix now, given that the frame just run lasted
    // `clockFrames` frames of engine time. A device that plays in real time
    // asks for what keeps its queue filled instead.
    virtual size_t FramesWanted(size_t clockFrames) = 0;
    // Takes `frames` interleaved stereo frames.
    virtual void Write(const float* stereo, size_t frames) = 0;
};

// The real output device through SDL2, when SDL2 and a sound device exist;
// none otherwise, with the reason in `error`.
std::unique_ptr<AudioDevice> OpenSdl2AudioDevice(int sampleRate, std::string& error);

}  // namespace engine
