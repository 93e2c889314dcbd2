/*
 * Plays one sound at a time by key on the music source, throwing when there is no source, and
 * keeps that source's mute in step with the Music setting.
 */
#include "presentation/BGMPlayer.h"

#include <stdexcept>

#include "platform/services/Settings.h"

void BGMPlayer::Play(const std::string& keyname) {
  const SoundObject& sound = soundList.GetSound(keyname);
  platform::AudioSource* source = musicSource.Get();
  if (!source) throw std::runtime_error("the music player has no music source");
  source->clip = sound.audio_clip;
  // Volume and mute are set separately, so starting a sound does not lift the mute.
  source->setVolume(sound.sound_volume);
  source->Play();
}

void BGMPlayer::Stop() {
  if (platform::AudioSource* source = musicSource.Get()) source->Stop();
}

void BGMPlayer::OnCreate() {
  SoundPlayer<BGMPlayer>::OnCreate();
  ApplyMusicSetting();
}

void BGMPlayer::ApplyMusicSetting() {
  if (platform::AudioSource* source = musicSource.Get()) {
    source->setMuted(!platform::Settings::Current(platform::Settings::Toggle::Music));
  }
}
