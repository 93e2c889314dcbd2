#include "presentation/EffectPlayer.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

EffectPlayer* EffectPlayer::Instance() {
  if (EffectPlayer* held = instance.Get()) return held;
  platform::GameObject* o = platform::Engine::Current().scene().FindWithTag("EffectPlayer");
  instance = platform::Ref<EffectPlayer>(o ? o->GetComponent<EffectPlayer>() : nullptr);
  return instance.Get();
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
