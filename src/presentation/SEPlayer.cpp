#include "presentation/SEPlayer.h"

#include <algorithm>

#include "platform/services/Settings.h"

platform::AudioSource& SEPlayer::FreeSource(const std::string& keyname) {
  while (!spare_.empty()) {
    platform::Ref<platform::AudioSource> ref = spare_.back();
    spare_.pop_back();
    if (platform::AudioSource* source = ref.Get()) {
      const std::string& name = source->gameObject().name();
      if (name.size() < 3 || name.compare(3, std::string::npos, keyname) != 0) source->gameObject().setName("SE " + keyname);
      return *source;
    }
  }
  // The engine removes whole objects, not single components: each source gets a child to live on.
  return scene().CreateObject("SE " + keyname, &gameObject()).AddComponent<platform::AudioSource>();
}

void SEPlayer::Play(const std::string& keyname) {
  const SoundObject& sound = soundList.GetSound(keyname);
  if (SEList.size() >= kMaxSounding) return;
  platform::AudioSource& source = FreeSource(keyname);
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
    if (!source) return true;
    if (spare_.size() < kSpareSources) {
      // Cut off, so a source kept for later holds no voice.
      source->Stop();
      spare_.reserve(kSpareSources);
      spare_.push_back(ref);
    } else {
      scene().Remove(source->gameObject());
    }
    return true;
  });
}
