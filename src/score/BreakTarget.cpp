#include "score/BreakTarget.h"

#include <cmath>
#include <string>

#include "flow/GameManager.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/engine/Engine.h"
#include "platform/render/Camera.h"
#include "platform/render/Particles.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Graphic.h"
#include "player/CameraController.h"
#include "presentation/EffectPlayer.h"
#include "presentation/SEPlayer.h"
#include "score/ScoreManager.h"

int BreakTarget::AddScoreCalc(int combo_count) {
  if (combo_count <= 0) return 0;
  int n = 0;
  while (true) {
    ++n;
    if (n > 98) break;
    combo_count -= n;
    if (combo_count <= 0) break;
  }
  return n;
}

using platform::GameObject;
using platform::Ref;

void BreakTarget::Start() {
  BreakLine::Start();
  speed = platform::Random::Range(1.0f, 3.0f);
  vibrationType = VibrationType::DoubleShort;
  if (ScoreManager* score = ScoreManager::Instance(); score && score->score() == 0) combo = 0;
}

void BreakTarget::FixedUpdate() {
  BreakLine::FixedUpdate();
  if (const platform::Camera* cam = platform::Camera::Main()) {
    const float vx = cam->WorldToViewportPoint(transform().position()).x;
    if (vx > 0.9f) direction = -1;
    if (vx < 0.1f) direction = 1;
  }
  transform().Translate({platform::Time::fixedDeltaTime() * speed * static_cast<float>(direction), 0, 0});
  if (driverState == GameState::GameOver && playerBurningEffect) DestroyPlayerBurningEffect();
}

void BreakTarget::OnBreak() {
  ++combo;
  addScore = AddScoreCalc(combo);
  BreakLine::OnBreak();
  if (const platform::Camera* cam = platform::Camera::Main()) {
    if (auto* controller = cam->GetComponent<CameraController>()) controller->Shake();
  }
  GameObject* p = player.Get();
  EffectPlayer* effects = EffectPlayer::Instance();
  if (GameObject* trail = playerBurningEffect.Get()) {
    for (auto* particles : trail->GetComponentsInChildren<platform::ParticleSystem>(true)) {
      particles->rateOverDistance = static_cast<float>(addScore);
    }
  } else if (effects && p) {
    playerBurningEffect = Ref<GameObject>(&effects->Create(*p, "PlayerStar"));
  }
  if (effects && p) {
    effects->Create(*p, "SpreadStars");
    effects->Create(*p, "SpreadLines");
  }
  if (const platform::Camera* cam = platform::Camera::Main(); effects && cam) {
    GameObject& popup = effects->Create(cam->gameObject(), "AddScore");
    if (auto* label = popup.GetComponentInChildren<platform::Text>(true)) label->text = "+ " + std::to_string(addScore + 1);
    scene().Remove(popup, 3);
  }
}

void BreakTarget::OnBreakFail() {
  combo = 0;
  DestroyPlayerBurningEffect();
}

void BreakTarget::DestroyPlayerBurningEffect() {
  GameObject* trail = playerBurningEffect.Get();
  if (!trail) return;
  for (auto* particles : trail->GetComponentsInChildren<platform::ParticleSystem>(true)) particles->Stop();
  trail->scene().Remove(*trail, 2);
  playerBurningEffect.Reset();
}
