#pragma once

#include <string>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/core/Handle.h"
#include "presentation/SoundPlayer.h"

// Short sounds, any number at once. Each play gets an audio source of its own on a child object,
// removed at the end of the first frame it is found silent, whatever the time scale.
class SEPlayer : public SoundPlayer<SEPlayer> {
 public:
  static constexpr const char* kTag = "SEPlayer";

  // The sources started by Play and not yet removed, oldest first.
  std::vector<platform::Ref<platform::AudioSource>> SEList;

  void Play(const std::string& keyname) override;
  // Silences every sound effect now; their sources go at the next check.
  void Stop() override;

  // Also carries a change of the sound-effects setting to the sounds still playing.
  void Update() override;

 private:
  void CheckStopedAudio();
  bool muted_ = false;
};
