/*
 * Keeps at most one voice on the engine's audio device: starting a clip first stops the previous
 * voice, and volume or mute changes are passed on to a voice already started.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>

#include "platform/engine/Engine.h"

namespace platform {
namespace {
AudioDevice& Device() { return *Engine::Current().services().audio; }
}  // namespace

void AudioSource::setVolume(float volume) {
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  if (voice_) Device().SetVolume(voice_, DeviceVolume());
}

void AudioSource::setMuted(bool muted) {
  if (muted_ == muted) return;
  muted_ = muted;
  if (voice_) Device().SetVolume(voice_, DeviceVolume());
}

void AudioSource::Play() {
  Stop();
  if (clip) voice_ = Device().Play(*clip, DeviceVolume(), loop);
}

void AudioSource::Stop() {
  if (voice_) Device().Stop(voice_);
  voice_ = 0;
}

bool AudioSource::isPlaying() const { return voice_ && Device().IsPlaying(voice_); }

void AudioSource::OnEnable() {
  if (playOnAwake && !awoken_) Play();
  // Set even when nothing was started, so that hiding and showing the object later does not start
  // the clip again.
  awoken_ = true;
}

// Also runs just before removal, so a removed source never sounds on.
void AudioSource::OnDisable() { Stop(); }

}  // namespace platform
