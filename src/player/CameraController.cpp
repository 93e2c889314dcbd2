#include "player/CameraController.h"

#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/engine/Engine.h"
#include "platform/render/Camera.h"
#include "platform/services/Settings.h"

using platform::Vec3;

void CameraController::ShowShake() {
  auto* camera = GetComponent<platform::Camera>();
  if (!camera) return;
  const bool hide = platform::Settings::Current(platform::Settings::Toggle::ReducedMotion);
  camera->drawOffset = hide ? platform::Vec2{} : shake_;
}

void CameraController::Start() { player = platform::Ref<platform::GameObject>(scene().FindWithTag("Player")); }

void CameraController::ChasePlayer() {
  platform::GameObject* p = player.Get();
  if (!p) return;
  const Vec3 target = p->transform().position();
  const Vec3 cam = transform().position();
  if (target.y < cam.y) return;
  if (isSmooze) {
    chaseSpeed = maxSpeed * platform::Time::fixedDeltaTime();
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
  // The frame in which a tap resumes from a pause was timed while time stood still: its frame time
  // is 0, and a step of 0 would never end the shake. Such a frame takes its real length instead.
  float waitTimePerFrame = platform::Time::deltaTime();
  if (waitTimePerFrame <= 0) waitTimePerFrame = platform::Time::unscaledDeltaTime() * platform::Time::timeScale();
  if (waitTimePerFrame <= 0) waitTimePerFrame = kFallbackStep;
  // Only the drawn view shakes: the view the game measures (the drop below it, where targets
  // turn) stays where the chase put it, and the draws come from the looks' own generator, so
  // that neither the run nor the course depends on how many frames a shake took.
  platform::Vec2 mine;  // this shake's part of the offset; overlapping shakes add up
  float elapsed = 0;
  while (elapsed < duration) {
    const float r1 = platform::CosmeticRandom::Range(-1.0f, 1.0f);
    const float r2 = platform::CosmeticRandom::Range(-1.0f, 1.0f);
    shake_ = shake_ - mine;
    mine = {r1 * magnitude, mine.y + r2 * magnitude};
    shake_ = shake_ + mine;
    ShowShake();
    elapsed += waitTimePerFrame;
    co_await platform::WaitSeconds{waitTimePerFrame};
  }
  shake_ = shake_ - mine;
  ShowShake();
}
