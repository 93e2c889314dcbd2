#pragma once

#include <string>

#include "platform/audio/AudioSource.h"
#include "platform/core/Handle.h"
#include "presentation/SoundPlayer.h"

// Background music on one source. What plays at start, and whether it loops, are the settings of
// `musicSource` in the scene.
class BGMPlayer : public SoundPlayer<BGMPlayer> {
 public:
  static constexpr const char* kTag = "BGMPlayer";

  platform::Ref<platform::AudioSource> musicSource;  // set in the scene

  // Replaces what the music source plays with the sound of this key.
  void Play(const std::string& keyname) override;
  void Stop() override;
  // The music plays on through the game's pause, like every sound.
  void Pause() {}

  // Switched off, the music plays on at volume 0, so that switching it on again needs no restart.
  // Set on creation, before the source starts playing on its own.
  void OnCreate() override;
  void Update() override { ApplyMusicSetting(); }

 private:
  void ApplyMusicSetting();
};
