#include "platform/audio/HeadlessAudio.h"

#include <algorithm>

#include "platform/core/Time.h"

namespace platform {

std::shared_ptr<const AudioClip> HeadlessAudioDevice::LoadClip(const std::string& file) {
  if (auto it = clips_.find(file); it != clips_.end()) return it->second;
  auto clip = std::make_shared<AudioClip>(file, WavLength(file));
  clips_.emplace(file, clip);
  return clip;
}

bool HeadlessAudioDevice::Over(const Voice& v) const {
  const double now = Time::unscaledTime();
  // A clock that went back belongs to a newer engine: voices of the old one are over.
  if (now < v.start) return true;
  return !v.loop && now - v.start >= v.clip->length();
}

VoiceId HeadlessAudioDevice::Play(const AudioClip& clip, float volume, bool loop) {
  auto own = clips_.find(clip.file());
  if (own == clips_.end() || own->second.get() != &clip) return 0;
  // Finished voices are forgotten here rather than every frame: nothing asks about them again.
  std::erase_if(voices_, [this](const auto& entry) { return Over(entry.second); });
  const VoiceId id = next_++;
  voices_[id] = {&clip, std::clamp(volume, 0.0f, 1.0f), loop, Time::unscaledTime()};
  ++started_;
  return id;
}

void HeadlessAudioDevice::Stop(VoiceId voice) { voices_.erase(voice); }

void HeadlessAudioDevice::SetVolume(VoiceId voice, float volume) {
  if (auto it = voices_.find(voice); it != voices_.end()) it->second.volume = std::clamp(volume, 0.0f, 1.0f);
}

bool HeadlessAudioDevice::IsPlaying(VoiceId voice) const {
  auto it = voices_.find(voice);
  return it != voices_.end() && !Over(it->second);
}

std::vector<HeadlessAudioDevice::Voice> HeadlessAudioDevice::Playing() const {
  std::vector<std::pair<VoiceId, Voice>> live;
  for (const auto& [id, v] : voices_) {
    if (!Over(v)) live.emplace_back(id, v);
  }
  std::sort(live.begin(), live.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Voice> out;
  for (const auto& entry : live) out.push_back(entry.second);
  return out;
}

}  // namespace platform
