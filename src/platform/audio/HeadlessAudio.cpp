/*
 * Imitates playback without output: a voice is little more than a start time on the engine's
 * clock, and whether it still plays is worked out from that time when asked. Clips stay in the
 * cache once loaded, which keeps the plain clip pointers held by the voices valid.
 */
#include "platform/audio/HeadlessAudio.h"

#include <algorithm>

#include "platform/core/Time.h"

namespace platform {
namespace {
template <class Voices>
auto* FindVoice(Voices& voices, VoiceId voice) {
  auto it = std::find_if(voices.begin(), voices.end(), [voice](const auto& entry) { return entry.first == voice; });
  return it == voices.end() ? nullptr : &it->second;
}
}  // namespace

std::shared_ptr<const AudioClip> HeadlessAudioDevice::LoadClip(const std::string& file) {
  if (auto it = clips_.find(file); it != clips_.end()) return it->second;
  // WavLength throws before anything is cached, so a file that failed is read again on the next
  // call.
  auto clip = std::make_shared<AudioClip>(file, WavLength(file));
  clips_.emplace(file, clip);
  return clip;
}

bool HeadlessAudioDevice::Over(const Voice& v) const {
  const double now = Time::unscaledTime();
  // A clock that went back belongs to a newer engine: voices of the old one are over.
  if (now < v.start) return true;
  // A clip of 2 seconds started at 10.0 is over from 12.0 on; a looping one never ends by its
  // length.
  return !v.loop && now - v.start >= v.clip->length();
}

VoiceId HeadlessAudioDevice::Play(const AudioClip& clip, float volume, bool loop) {
  auto own = clips_.find(clip.file());
  // Compares the object as well as the path: another device's clip of the same file is refused.
  if (own == clips_.end() || own->second.get() != &clip) return 0;
  // Finished voices are forgotten here rather than every frame: nothing asks about them again.
  std::erase_if(voices_, [this](const auto& entry) { return Over(entry.second); });
  const VoiceId id = next_++;
  voices_.push_back({id, {&clip, std::clamp(volume, 0.0f, 1.0f), loop, Time::unscaledTime()}});
  ++started_;
  return id;
}

void HeadlessAudioDevice::Stop(VoiceId voice) {
  std::erase_if(voices_, [voice](const auto& entry) { return entry.first == voice; });
}

void HeadlessAudioDevice::SetVolume(VoiceId voice, float volume) {
  if (Voice* v = FindVoice(voices_, voice)) v->volume = std::clamp(volume, 0.0f, 1.0f);
}

bool HeadlessAudioDevice::IsPlaying(VoiceId voice) const {
  const Voice* v = FindVoice(voices_, voice);
  return v && !Over(*v);
}

std::vector<HeadlessAudioDevice::Voice> HeadlessAudioDevice::Playing() const {
  std::vector<Voice> out;
  for (const auto& [id, v] : voices_) {
    if (!Over(v)) out.push_back(v);
  }
  return out;
}

}  // namespace platform
