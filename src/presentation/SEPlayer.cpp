#include "presentation/SEPlayer.h"

#include <algorithm>

#include "platform/services/Settings.h"

void SEPlayer::Play(const std::string& keyname) {
  const SoundObject& sound = soundList.GetSound(keyname);
  // The engine removes whole objects, not single components: each source gets a child to live on.
  platform::GameObject& holder = scene().CreateObject("SE " + keyname, &gameObject());
  auto& source = holder.AddComponent<platform::AudioSource>();
  source.clip = sound.audio_clip;
  // Volume before the start: a real device would otherwise sound the first moment at full level.
  source.setVolume(sound.sound_volume);
  // Switched off, an effect still plays, at volume 0: everything else happens as it would.
  source.setMuted(!platform::Settings::Current(platform::Settings::Toggle::SoundEffects));
  source.Play();
  SEList.emplace_back(source);
}

void SEPlayer::Stop() {
  for (const auto& ref : SEList) {
    if (platform::AudioSource* source = ref.Get()) source->Stop();
  }
}

void SEPlayer::Update() {
  const bool muted = !platform::Settings::Current(platform::Settings::Toggle::SoundEffects);
  if (muted != muted_) {
    muted_ = muted;
    for (const auto& ref : SEList) {
      if (platform::AudioSource* source = ref.Get()) source->setMuted(muted);
    }
  }
  CheckStopedAudio();
}

void SEPlayer::CheckStopedAudio() {
  std::erase_if(SEList, [this](const platform::Ref<platform::AudioSource>& ref) {
    platform::AudioSource* source = ref.Get();
    if (source && source->isPlaying()) return false;
    if (source) scene().Remove(source->gameObject());
    return true;
  });
}
