#include "score/BreakLine.h"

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

namespace {
bool InPlay() {
  GameManager* gm = GameManager::Instance();
  return gm && gm->GetCurrentState() == GameState::Play;
}

// A copy of `templ` at `position`, upright whatever the template's own turn.
GameObject& SpawnAt(platform::Scene& scene, const platform::Template& templ, platform::Vec3 position) {
  GameObject& copy = scene.Spawn(templ);
  copy.transform().setPosition(position);
  copy.transform().setRotation(0);
  return copy;
}
}  // namespace

void BreakLineGenerator::Start() { player = Ref<GameObject>(scene().FindWithTag("Player")); }

void BreakLineGenerator::GenerateBreakLines() {
  GameObject* p = player.Get();
  if (!p || !BreakLineTemplate || !BreakTargetTemplate) return;
  const float h = std::trunc(p->transform().position().y);
  if (h <= HighestY) return;
  HighestY = h;
  if (std::fmod(h, LineDistance) != 0) return;
  GameObject& line = SpawnAt(scene(), *BreakLineTemplate, {0, h + LineDistance, 0});
  GameObject& target = SpawnAt(scene(), *BreakTargetTemplate, {0, h + LineDistance, 0});
  if (auto* l = line.GetComponent<BreakLine>()) l->breakTarget = Ref<BreakTarget>(target.GetComponent<BreakTarget>());
}

void BreakLine::Start() {
  player = Ref<GameObject>(scene().FindWithTag("Player"));
  vibrationType = VibrationType::Short;
}

bool BreakLine::IsBreakErea(platform::Vec3 pos) const {
  const auto* sprite = GetComponent<platform::SpriteRenderer>();
  const float half = sprite ? sprite->drawnSize().x / 2 : 0;
  const float x = transform().position().x;
  return x - half < pos.x && pos.x < x + half;
}

void BreakLine::Update() {
  if (!InPlay()) return;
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
  if (BreakEffect) SpawnAt(scene(), *BreakEffect, transform().position());
  const BreakTarget* target = breakTarget.Get();
  GameObject* p = player.Get();
  if (target && p && target->IsBreakErea(p->transform().position())) return;
  VibrationPlayer::Vibrate(vibrationType);
}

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

void BreakTarget::Start() {
  BreakLine::Start();
  speed = platform::Random::Range(1.0f, 3.0f);
  vibrationType = VibrationType::DoubleShort;
  if (ScoreManager* score = ScoreManager::Instance(); score && score->score() == 0) combo = 0;
}

void BreakTarget::Update() {
  BreakLine::Update();
  if (const platform::Camera* cam = platform::Camera::main()) {
    const float vx = cam->WorldToViewportPoint(transform().position()).x;
    if (vx > 0.9f) direction = -1;
    if (vx < 0.1f) direction = 1;
  }
  transform().Translate({platform::Time::deltaTime() * speed * static_cast<float>(direction), 0, 0});
  GameManager* gm = GameManager::Instance();
  if (gm && gm->GetCurrentState() == GameState::GameOver && playerBurningEffect) DestroyPlayerBurningEffect();
}

void BreakTarget::OnBreak() {
  ++combo;
  addScore = AddScoreCalc(combo);
  BreakLine::OnBreak();
  if (const platform::Camera* cam = platform::Camera::main()) {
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
  if (const platform::Camera* cam = platform::Camera::main(); effects && cam) {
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
