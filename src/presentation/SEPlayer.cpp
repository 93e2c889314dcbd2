#include "presentation/SEPlayer.h"

#include <algorithm>

void SEPlayer::Play(const std::string& keyname) {
  const SoundObject& sound = soundList.GetSound(keyname);
  // The engine removes whole objects, not single components: each source gets a child to live on.
  platform::GameObject& holder = scene().CreateObject("SE " + keyname, &gameObject());
  auto& source = holder.AddComponent<platform::AudioSource>();
  source.clip = sound.audio_clip;
  // Volume before the start: a real device would otherwise sound the first moment at full level.
  source.setVolume(sound.sound_volume);
  source.Play();
  SEList.emplace_back(source);
}

void SEPlayer::Stop() {
  for (const auto& ref : SEList) {
    if (platform::AudioSource* source = ref.Get()) source->Stop();
  }
}

void SEPlayer::CheckStopedAudio() {
  std::vector<platform::Ref<platform::AudioSource>> stopped;
  for (const auto& ref : SEList) {
    const platform::AudioSource* source = ref.Get();
    if (!source || !source->isPlaying()) stopped.push_back(ref);
  }
  if (stopped.empty()) return;
  for (const auto& ref : stopped) {
    if (platform::AudioSource* source = ref.Get()) scene().Remove(source->gameObject());
    std::erase(SEList, ref);
  }
}
