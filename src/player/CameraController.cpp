#include "player/CameraController.h"

#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/services/Settings.h"

using platform::Vec3;

void CameraController::Update() {
  ChasePlayer();
  HideShakeIfAsked();
}

void CameraController::HideShakeIfAsked() {
  auto* camera = GetComponent<platform::Camera>();
  if (!camera) return;
  const bool hide = platform::Settings::Current(platform::Settings::Toggle::ReducedMotion);
  camera->drawOffset = hide ? platform::Vec2{-shake_.x, -shake_.y} : platform::Vec2{};
}

void CameraController::Start() { player = platform::Ref<platform::GameObject>(scene().FindWithTag("Player")); }

void CameraController::ChasePlayer() {
  platform::GameObject* p = player.Get();
  if (!p) return;
  const Vec3 target = p->transform().position();
  const Vec3 cam = transform().position();
  if (target.y < cam.y) return;
  if (isSmooze) {
    chaseSpeed = maxSpeed * platform::Time::deltaTime();
    transform().setPosition(Vec3::MoveTowards(cam, {0, target.y, cam.z}, chaseSpeed));
  } else {
    transform().Translate({0, target.y - cam.y, 0});
    shake_.y = 0;  // the chase put the camera on the player: no drift of a shake is left
  }
}

void CameraController::ResetCamera() {
  const Vec3 cam = transform().position();
  transform().setPosition({cam.x, player->transform().position().y + 1.7f, cam.z});
  shake_.y = 0;
}

void CameraController::Shake() { StartSequence(DoShake()); }

platform::Task CameraController::DoShake() {
  // The frame in which a tap resumes from a pause was timed while time stood still: its frame time
  // is 0, and a step of 0 would never end the shake. Such a frame takes its real length instead.
  float waitTimePerFrame = platform::Time::deltaTime();
  if (waitTimePerFrame <= 0) waitTimePerFrame = platform::Time::unscaledDeltaTime() * platform::Time::timeScale();
  if (waitTimePerFrame <= 0) waitTimePerFrame = kFallbackStep;
  const Vec3 pos = transform().localPosition();
  float elapsed = 0;
  while (elapsed < duration) {
    const float r1 = platform::Random::Range(-1.0f, 1.0f);
    const float r2 = platform::Random::Range(-1.0f, 1.0f);
    const Vec3 current = transform().localPosition();
    transform().setLocalPosition({pos.x + r1 * magnitude, current.y + r2 * magnitude, pos.z});
    shake_ = {r1 * magnitude, shake_.y + r2 * magnitude};
    HideShakeIfAsked();
    elapsed += waitTimePerFrame;
    co_await platform::WaitSeconds{waitTimePerFrame};
  }
  const Vec3 current = transform().localPosition();
  transform().setLocalPosition({pos.x, current.y, current.z});
  shake_.x = 0;
  HideShakeIfAsked();
}
