#pragma once

#include <string>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/core/Handle.h"
#include "presentation/SoundPlayer.h"

// Short sounds, any number at once. Each play gets an audio source of its own on a child object.
// A source found silent at the end of a frame, whatever the time scale, leaves the list and waits
// for a later play: a tap sounds several times a second, and a new object for each would be heap
// work on most frames of play. Only kSpareSources wait; any beyond them are removed.
//
// At most kMaxSounding sound at once; a play beyond them is dropped. More add nothing anyone can
// tell apart, and each costs the device and its mixer for as long as it sounds: a replay or a
// watched run with thousands of taps on one step would otherwise start thousands of voices.
class SEPlayer : public SoundPlayer<SEPlayer> {
 public:
  static constexpr const char* kTag = "SEPlayer";
  static constexpr std::size_t kSpareSources = 16;
  static constexpr std::size_t kMaxSounding = 32;

  // The sources started by Play and still sounding when last checked, oldest first.
  std::vector<platform::Ref<platform::AudioSource>> SEList;

  void Play(const std::string& keyname) override;
  // Silences every sound effect now; their sources leave the list at the next check.
  void Stop() override;

  // Also carries a change of the sound-effects setting to the sounds still playing.
  void Update() override;

  std::size_t spareCount() const { return spare_.size(); }

 private:
  platform::AudioSource& FreeSource(const std::string& keyname);
  void CheckStopedAudio();
  std::vector<platform::Ref<platform::AudioSource>> spare_;
  bool muted_ = false;
};
