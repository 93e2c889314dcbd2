#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/audio/AudioDevice.h"

namespace platform {

// No sound at all, but the timing of a real device: a voice plays for its clip's length of the
// engine's real time (Time::unscaledTime), forever when it loops, until it is stopped. Serves
// headless runs, tests, and machines whose audio device will not open.
class HeadlessAudioDevice : public AudioDevice {
 public:
  const char* name() const override { return "silent"; }
  std::shared_ptr<const AudioClip> LoadClip(const std::string& file) override;
  VoiceId Play(const AudioClip& clip, float volume, bool loop) override;
  void Stop(VoiceId voice) override;
  void SetVolume(VoiceId voice, float volume) override;
  bool IsPlaying(VoiceId voice) const override;

  struct Voice {
    const AudioClip* clip = nullptr;
    float volume = 1;
    bool loop = false;
    double start = 0;
  };
  // The voices playing now, in the order they started.
  std::vector<Voice> Playing() const;
  // Every voice ever started, playing or not.
  int startedCount() const { return started_; }

 private:
  bool Over(const Voice& v) const;

  std::unordered_map<std::string, std::shared_ptr<AudioClip>> clips_;
  // In the order they started. A vector, since voices come and go with every tap and few play at
  // once: a map would make and free a node for each.
  std::vector<std::pair<VoiceId, Voice>> voices_;
  VoiceId next_ = 1;
  int started_ = 0;
};

}  // namespace platform
