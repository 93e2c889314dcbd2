#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/render/StepPose.h"

namespace platform {

// An orthographic camera looking down the z axis. The view is always 9:16 (portrait): the window
// keeps that shape with bars. Viewport (0,0) is the bottom-left corner, (1,1) the top-right.
class Camera : public Component {
 public:
  static constexpr float kAspect = 9.0f / 16.0f;

  float orthographicSize = 5;  // half the view height in world units
  Color backgroundColor{0.2f, 0.3f, 0.5f, 1};
  // Moves only what is drawn, never what the viewport conversions answer (a shake): looks stay
  // out of what decides a run.
  Vec2 drawOffset{};
  // Kept by the renderer.
  StepPose stepPose;

  float viewHeight() const { return orthographicSize * 2; }
  float viewWidth() const { return viewHeight() * kAspect; }
  Vec3 ViewportToWorldPoint(Vec3 viewport) const;
  Vec3 WorldToViewportPoint(Vec3 world) const;

  // The first active camera tagged "MainCamera"; null when there is none.
  static Camera* Main();
};

}  // namespace platform
