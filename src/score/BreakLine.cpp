#include "score/BreakLine.h"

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

using platform::GameObject;
using platform::Ref;

GameObject& SpawnUpright(platform::Scene& scene, const platform::Template& templ, platform::Vec3 position) {
  GameObject& copy = scene.Spawn(templ);
  copy.transform().setPosition(position);
  copy.transform().setRotation(0);
  return copy;
}

void BreakLine::Start() {
  player = Ref<GameObject>(scene().FindWithTag("Player"));
  vibrationType = VibrationType::Short;
  if (GameManager* gm = GameManager::Instance()) driverState = gm->GetCurrentState();
  GameManager::stateChanged.Add(this, "OnStateChanged", [this](GameState s) { driverState = s; });
}

bool BreakLine::IsBreakErea(platform::Vec3 pos) const {
  const auto* sprite = GetComponent<platform::SpriteRenderer>();
  const float half = sprite ? sprite->drawnSize().x / 2 : 0;
  const float x = transform().position().x;
  return x - half < pos.x && pos.x < x + half;
}

void BreakLine::FixedUpdate() {
  if (driverState != GameState::Play) return;
  GameObject* p = player.Get();
  if (!p || gameObject().isRemoved()) return;
  const platform::Vec3 pos = p->transform().position();
  if (transform().position().y < pos.y) {
    if (IsBreakErea(pos)) OnBreak();
    else OnBreakFail();
    scene().Remove(gameObject());
  }
}

void BreakLine::OnBreak() {
  ScoreManager::Instance()->AddScore(static_cast<float>(addScore));
  if (SEPlayer* se = SEPlayer::Instance()) se->Play("breakline");
  if (BreakEffect) SpawnUpright(scene(), *BreakEffect, transform().position());
  const BreakTarget* target = breakTarget.Get();
  GameObject* p = player.Get();
  if (target && p && target->IsBreakErea(p->transform().position())) return;
  VibrationPlayer::Vibrate(vibrationType);
}

