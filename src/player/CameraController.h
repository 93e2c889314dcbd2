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
  // The chase decides the bottom edge of the view, and so the drop out of it: a physics step.
  void FixedUpdate() override { ChasePlayer(); }
  void Update() override { ShowShake(); }

 private:
  // The shake's step when not even the real frame time gives one (a shake asked for while frozen).
  static constexpr float kFallbackStep = 1.0f / 60.0f;
  void ChasePlayer();
  platform::Task DoShake();
  // Puts the running shakes into the drawn view, or nothing with reduced motion.
  void ShowShake();

  // The running shakes' offsets of the drawn view, summed; the view the game measures never moves.
  platform::Vec2 shake_{};
};
