#pragma once

#include <memory>

#include "platform/audio/AudioDevice.h"

namespace platform {

// The machine's sound card through SDL2_mixer. When it cannot be opened this writes one warning
// and returns a silent device with the same timing, so the game plays on without sound.
std::unique_ptr<AudioDevice> OpenSdlAudio();

}  // namespace platform
