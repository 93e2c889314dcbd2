/*
 * Turns announced flaps, deaths and line passes into sound, effects, vibration and camera shake.
 * OnCreate hooks one handler to each announcement; OnPass separates unbroken lines from broken
 * ones and hands a broken target on to OnTargetBreak. The burning trail is the state kept between
 * calls: a broken target starts or feeds it, and an unbroken target or the game-over state polled
 * in FixedUpdate ends it. The players and the camera are looked up at each event, and a missing
 * one skips just its own part.
 */
#include "presentation/RunFeedback.h"

#include <string>

#include "flow/GameManager.h"
#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/Particles.h"
#include "platform/ui/Graphic.h"
#include "player/CameraController.h"
#include "player/Player.h"
#include "presentation/EffectPlayer.h"
#include "presentation/SEPlayer.h"
#include "presentation/VibrationPlayer.h"
#include "score/BreakLine.h"

using platform::GameObject;
using platform::Ref;

// Subscribed as it is created, before any component of the scene starts: nothing announced is missed.
void RunFeedback::OnCreate() {
  Player::flapped.Add(this, "OnFlap", [this](Player& p) { OnFlap(p); });
  Player::died.Add(this, "OnDeath", [this](Player& p) { OnDeath(p); });
  BreakLine::passed.Add(this, "OnPass", [this](const LinePass& pass) { OnPass(pass); });
}

void RunFeedback::OnFlap(Player&) {
  if (SEPlayer* se = SEPlayer::Instance()) se->Play(sound_key::kJump);
}

void RunFeedback::OnDeath(Player& player) {
  if (EffectPlayer* effects = EffectPlayer::Instance()) {
    scene().Remove(effects->Create(player.gameObject(), effect_key::kPlayerCollision), 1);
  }
}

void RunFeedback::OnPass(const LinePass& pass) {
  // An unbroken line makes no sound or sparks; if it was a target it ends the trail, so the next
  // broken target starts a new one.
  if (!pass.broke) {
    if (pass.isTarget) DestroyPlayerBurningEffect();
    return;
  }
  if (SEPlayer* se = SEPlayer::Instance()) se->Play(sound_key::kBreakLine);
  if (BreakEffect) SpawnUpright(scene(), *BreakEffect, pass.position);
  // A line broken together with its target leaves the vibration to the target.
  if (!pass.throughTarget) VibrationPlayer::Vibrate(pass.isTarget ? VibrationType::DoubleShort : VibrationType::Short);
  if (pass.isTarget) OnTargetBreak(pass);
}

void RunFeedback::OnTargetBreak(const LinePass& pass) {
  if (const platform::Camera* cam = platform::Camera::Main()) {
    if (auto* controller = cam->GetComponent<CameraController>()) controller->Shake();
  }
  GameObject* p = scene().FindWithTag("Player");
  EffectPlayer* effects = EffectPlayer::Instance();
  // Null before the first target, after a reset and once the trail's object is gone. The break
  // that spawns a trail leaves the template's rate alone; a later one sets it from its own points,
  // so 3 points give a rate of 3.
  if (GameObject* trail = playerBurningEffect.Get()) {
    for (auto* particles : trail->GetComponentsInChildren<platform::ParticleSystem>(true)) {
      particles->rateOverDistance = static_cast<float>(pass.points);
    }
  } else if (effects && p) {
    playerBurningEffect = Ref<GameObject>(&effects->Create(*p, effect_key::kPlayerStar));
  }
  if (effects && p) {
    effects->Create(*p, effect_key::kSpreadStars);
    effects->Create(*p, effect_key::kSpreadLines);
  }
  if (const platform::Camera* cam = platform::Camera::Main(); effects && cam) {
    // Hung on the camera's object rather than the player's, so the number follows the view.
    GameObject& popup = effects->Create(cam->gameObject(), effect_key::kAddScore);
    // The label shows one more than the pass carries: 2 points read "+ 3".
    if (auto* label = popup.GetComponentInChildren<platform::Text>(true)) label->text = "+ " + std::to_string(pass.points + 1);
    scene().Remove(popup, 3);
  }
}

void RunFeedback::FixedUpdate() {
  const GameManager* driver = GameManager::Instance();
  if (driver && driver->GetCurrentState() == GameState::GameOver && playerBurningEffect) DestroyPlayerBurningEffect();
}

void RunFeedback::DestroyPlayerBurningEffect() {
  GameObject* trail = playerBurningEffect.Get();
  if (!trail) return;
  for (auto* particles : trail->GetComponentsInChildren<platform::ParticleSystem>(true)) particles->Stop();
  trail->scene().Remove(*trail, 2);
  // Cleared at once, though the object lingers for the removal delay: a target broken meanwhile
  // spawns a fresh trail instead of feeding the stopped one, and FixedUpdate does not end it
  // again.
  playerBurningEffect.Reset();
}
