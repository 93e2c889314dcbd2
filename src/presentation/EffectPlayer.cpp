#include "presentation/EffectPlayer.h"

#include "platform/core/GameObject.h"
#include "platform/engine/Engine.h"

EffectPlayer* EffectPlayer::Instance() {
  return platform::CachedWithTag(instance, "EffectPlayer");
}

void EffectPlayer::OnCreate() {
  if (EffectPlayer* held = instance.Get(); held && held != this) {
    scene().Remove(gameObject());
    return;
  }
  instance = platform::Ref<EffectPlayer>(this);
}

platform::GameObject& EffectPlayer::Create(platform::GameObject& target, const std::string& keyname) {
  const EffectObject& effect = effectList.GetEffect(keyname);
  return scene().Spawn(*effect.effect_template, &target);
}
