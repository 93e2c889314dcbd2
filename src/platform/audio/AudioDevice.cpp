#include "platform/audio/AudioDevice.h"

#include <SDL.h>

#include <stdexcept>

#include "platform/audio/HeadlessAudio.h"
#include "platform/core/InstalledSlot.h"

namespace platform {
namespace {
using Slot = InstalledSlot<AudioDevice, HeadlessAudioDevice>;
}  // namespace

AudioDevice& AudioDevice::Current() { return Slot::Current(); }

std::unique_ptr<AudioDevice> AudioDevice::Install(std::unique_ptr<AudioDevice> device) {
  return Slot::Install(std::move(device));
}

ScopedAudioDevice::ScopedAudioDevice(std::unique_ptr<AudioDevice> device)
    : previous_(AudioDevice::Install(std::move(device))) {}

ScopedAudioDevice::~ScopedAudioDevice() { AudioDevice::Install(std::move(previous_)); }

double WavLength(const std::string& file) {
  SDL_AudioSpec wav{};
  Uint8* data = nullptr;
  Uint32 bytes = 0;
  if (!SDL_LoadWAV(file.c_str(), &wav, &data, &bytes)) {
    throw std::runtime_error("cannot read the sound " + file + ": " + SDL_GetError());
  }
  SDL_FreeWAV(data);
  const double frameBytes = static_cast<double>(SDL_AUDIO_BITSIZE(wav.format) / 8 * wav.channels);
  if (frameBytes <= 0 || wav.freq <= 0) throw std::runtime_error("cannot read the sound " + file + ": no samples");
  return static_cast<double>(bytes) / frameBytes / wav.freq;
}

}  // namespace platform
