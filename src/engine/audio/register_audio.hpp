#pragma once

namespace engine {

// The audio components (AudioSource, AudioListener) for scenes and
// templates, and the clip asset kinds (.wav .ogg .flac) for bundles. Once.
void RegisterAudio();

}  // namespace engine
