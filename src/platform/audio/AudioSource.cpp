#include "platform/audio/AudioSource.h"

#include <algorithm>

namespace platform {

void AudioSource::setVolume(float volume) {
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  if (voice_) AudioDevice::Current().SetVolume(voice_, DeviceVolume());
}

void AudioSource::setMuted(bool muted) {
  if (muted_ == muted) return;
  muted_ = muted;
  if (voice_) AudioDevice::Current().SetVolume(voice_, DeviceVolume());
}

void AudioSource::Play() {
  Stop();
  if (clip) voice_ = AudioDevice::Current().Play(*clip, DeviceVolume(), loop);
}

void AudioSource::Stop() {
  if (voice_) AudioDevice::Current().Stop(voice_);
  voice_ = 0;
}

bool AudioSource::isPlaying() const { return voice_ && AudioDevice::Current().IsPlaying(voice_); }

void AudioSource::OnEnable() {
  if (playOnAwake && !awoken_) Play();
  awoken_ = true;
}

// Also runs just before removal, so a removed source never sounds on.
void AudioSource::OnDisable() { Stop(); }

}  // namespace platform
