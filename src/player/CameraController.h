#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/Task.h"

// Follows the player upward, never down; puts itself back above a revived player; shakes.
class CameraController : public platform::Component {
 public:
  platform::Ref<platform::GameObject> player;
  float chaseSpeed = 0;
  float maxSpeed = 3;
  bool isSmooze = false;
  float duration = 0.3f;
  float magnitude = 0.04f;

  void ResetCamera();
  void Shake();

  void Start() override;
  void Update() override;

 private:
  // The shake's step when not even the real frame time gives one (a shake asked for while frozen).
  static constexpr float kFallbackStep = 1.0f / 60.0f;
  void ChasePlayer();
  platform::Task DoShake();
  // With reduced motion the camera still shakes, because where it stands decides what the obstacles
  // and the screen-out test see, but the view is drawn as if it did not.
  void HideShakeIfAsked();

  // The part of the camera's place that the shake put there and nothing has moved away since.
  platform::Vec2 shake_{};
};
