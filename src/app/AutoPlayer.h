#pragma once

namespace platform {
class Engine;
class GameObject;
}  // namespace platform

// Whether a ball of `radius` at (x, y) overlaps a touchable part (a circle or box collider with
// its sprite's drawn size and turn).
bool BallOverlapsPart(const platform::GameObject& part, float x, float y, float radius);

// A simple built-in player: taps through the same pointer routing as a person. It climbs by
// flapping as the fall begins, holds back while the next hop would meet an obstacle, and flaps
// anyway before it drops out of the view.
class AutoPlayer {
 public:
  // Looks at the scene and queues a tap for the coming frame when one is due.
  void Step(platform::Engine& engine);

 private:
  double lastTap_ = -1;
};
