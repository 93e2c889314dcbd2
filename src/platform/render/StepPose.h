#pragma once

#include <cmath>

#include "platform/core/Math.h"

namespace platform {

// A world pose taken around physics steps, so that a frame drawn between two steps can show the
// state between them instead of repeating the last one (at 144 Hz, two frames in three would).
struct StepPose {
  Vec2 before, after;
  float beforeRotation = 0, afterRotation = 0;
  long takenAt = -1;   // the step whose start `before` was taken at
  bool valid = false;  // both ends belong to the same step

  void Begin(Vec2 position, float rotation, long step) {
    before = position;
    beforeRotation = rotation;
    takenAt = step;
  }
  void End(Vec2 position, float rotation, long step) {
    after = position;
    afterRotation = rotation;
    valid = takenAt == step;
  }
  // Where to draw, `alpha` of the way through the last step. A pose that frame code changed since
  // the step (a teleport, a drag) is drawn as it stands.
  void Drawn(Vec2 position, float rotation, float alpha, Vec2& outPosition, float& outRotation) const {
    if (!valid || position.x != after.x || position.y != after.y || rotation != afterRotation) {
      outPosition = position;
      outRotation = rotation;
      return;
    }
    outPosition = {before.x + (after.x - before.x) * alpha, before.y + (after.y - before.y) * alpha};
    float turn = std::remainder(afterRotation - beforeRotation, 360.0f);
    outRotation = afterRotation - turn * (1 - alpha);
  }
};

}  // namespace platform
