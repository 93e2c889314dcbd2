#pragma once

#include <memory>

#include "platform/audio/AudioDevice.h"
#include "platform/core/Component.h"

namespace platform {

// Plays one clip at a time on the current audio device. Sounds run in real time: a time scale of 0
// does not hold them. Hiding or removing the object stops the sound.
class AudioSource : public Component {
 public:
  std::shared_ptr<const AudioClip> clip;
  bool loop = false;
  // Starts the clip when the source is first enabled.
  bool playOnAwake = false;

  float volume() const { return volume_; }
  void setVolume(float volume);
  // A muted source plays on at volume 0 and keeps its own volume for when it is unmuted.
  bool muted() const { return muted_; }
  void setMuted(bool muted);

  // Starts the clip from its beginning, cutting off what this source played. Without a clip it
  // plays nothing.
  void Play();
  void Stop();
  bool isPlaying() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  VoiceId voice_ = 0;
  float DeviceVolume() const { return muted_ ? 0.0f : volume_; }

  float volume_ = 1;
  bool muted_ = false;
  bool awoken_ = false;
};

}  // namespace platform
