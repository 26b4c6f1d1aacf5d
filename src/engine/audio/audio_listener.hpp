#pragma once
// The scene's ears, and the controls over every sound.
#include <vector>

#include "engine/component.hpp"

namespace engine {

// The ears of the scene: one per scene by custom. Its volume and pause are
// global and apply to every sound whether or not a listener exists.
class AudioListener : public Cloneable<AudioListener, Behaviour> {
public:
    const char* TypeName() const override { return "AudioListener"; }
    bool AllowMultiple() const override { return false; }

    static float volume();
    static void SetVolume(float volume);
    static bool pause();
    static void SetPause(bool paused);
    // The last `count` samples of output channel `channel` (0 left, 1 right).
    static std::vector<float> GetOutputData(int count, int channel);
};

}  // namespace engine
