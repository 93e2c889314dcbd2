#include "player/CameraController.h"

#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/services/Settings.h"

using platform::Vec3;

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
  }
}

void CameraController::ResetCamera() {
  const Vec3 cam = transform().position();
  transform().setPosition({cam.x, player->transform().position().y + 1.7f, cam.z});
}

void CameraController::Shake() { StartSequence(DoShake()); }

platform::Task CameraController::DoShake() {
  const float waitTimePerFrame = platform::Time::deltaTime();
  const Vec3 pos = transform().localPosition();
  float elapsed = 0;
  while (elapsed < duration) {
    // With reduced motion the camera stays still, but the shake still draws its numbers from the
    // shared generator: the stages built afterwards, and so the run, must not change.
    const float r1 = platform::Random::Range(-1.0f, 1.0f);
    const float r2 = platform::Random::Range(-1.0f, 1.0f);
    const float m = platform::Settings::Current(platform::Settings::Toggle::ReducedMotion) ? 0.0f : magnitude;
    const Vec3 current = transform().localPosition();
    transform().setLocalPosition({pos.x + r1 * m, current.y + r2 * m, pos.z});
    elapsed += waitTimePerFrame;
    co_await platform::WaitSeconds{waitTimePerFrame};
  }
  const Vec3 current = transform().localPosition();
  transform().setLocalPosition({pos.x, current.y, current.z});
}
