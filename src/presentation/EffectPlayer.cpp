#include "presentation/EffectPlayer.h"

#include "platform/core/GameObject.h"
#include "platform/engine/Engine.h"

EffectPlayer* EffectPlayer::Instance() {
  return platform::Engine::Current().scene().Single<EffectPlayer>("EffectPlayer");
}

void EffectPlayer::OnCreate() {
  // A second one in the scene stands down: effects have one player.
  if (&scene().RegisterSingle(*this) != this) scene().Remove(gameObject());
}

platform::GameObject& EffectPlayer::Create(platform::GameObject& target, const std::string& keyname) {
  const EffectObject& effect = effectList.GetEffect(keyname);
  return scene().Spawn(*effect.effect_template, &target);
}
