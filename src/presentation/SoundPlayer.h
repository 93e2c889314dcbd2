#pragma once

#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/Handle.h"
#include "platform/engine/Engine.h"
#include "presentation/SoundList.h"

// A single-instance sound player, one per concrete class `T`, found through the scene tag
// T::kTag. The first one made lives for the rest of the app, across scene loads; any later one
// removes its own object as soon as it is made.
template <class T>
class SoundPlayer : public platform::Component {
 public:
  // The living player of this kind, or null when no object carries its tag.
  static T* Instance();

  // Plays the sound of this key. Throws std::runtime_error when the list has no such key.
  virtual void Play(const std::string& keyname) = 0;
  virtual void Stop() = 0;

  // The sounds it serves; the scene sets them.
  void SetSoundList(SoundList list) { soundList = std::move(list); }
  const SoundList& GetSoundList() const { return soundList; }

  void OnCreate() override;

 protected:
  SoundList soundList;

};

template <class T>
T* SoundPlayer<T>::Instance() {
  return platform::Engine::Current().scene().Single<T>(T::kTag);
}

template <class T>
void SoundPlayer<T>::OnCreate() {
  T* self = static_cast<T*>(this);
  if (&scene().RegisterSingle(*self) != self) {
    scene().Remove(gameObject());
    return;
  }
  scene().KeepAcrossLoads(gameObject());
}
