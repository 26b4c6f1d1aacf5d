/*
 * Forwards the global sound controls to AudioSystem, which holds their state, and checks script
 * arguments before reading back recent output.
 */
#include "engine/audio/audio_listener.hpp"

#include "engine/audio/audio_system.hpp"
#include "engine/exceptions.hpp"

namespace engine {

float AudioListener::volume() { return AudioSystem::Volume(); }
void AudioListener::SetVolume(float volume) { AudioSystem::SetVolume(volume); }
bool AudioListener::pause() { return AudioSystem::Paused(); }
void AudioListener::SetPause(bool paused) { AudioSystem::SetPaused(paused); }

std::vector<float> AudioListener::GetOutputData(int count, int channel) {
    // Checked before the cast to size_t, where -1 would become a huge count and return the whole
    // history.
    if (count < 0) throw ArgumentOutOfRangeException("AudioListener.GetOutputData: the count must not be negative");
    if (channel != 0 && channel != 1)
        throw ArgumentOutOfRangeException("AudioListener.GetOutputData: the channel is 0 (left) or 1 (right)");
    return AudioSystem::OutputData(static_cast<size_t>(count), channel);
}

}  // namespace engine
