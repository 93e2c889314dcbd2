#pragma once

#include <cstdint>
#include <random>

#include "app/PlanningBot.h"

namespace platform {
class Engine;
class GameObject;
}  // namespace platform

// Whether a ball of `radius` at (x, y) overlaps a touchable part (a circle or box collider with
// its sprite's drawn size and turn).
bool BallOverlapsPart(const platform::GameObject& part, float x, float y, float radius);

// The built-in player: taps through the same pointer routing as a person. In play a planning bot
// chooses each tap; it starts, revives through the result screen's button, and plays again.
// With a reaction time and timing noise it plays like a person: each tap it means comes that
// much later, give or take the noise.
class AutoPlayer {
 public:
  struct Settings {
    double reactionSeconds = 0;
    double noiseSeconds = 0;  // standard deviation
    std::uint64_t noiseSeed = 1;
  };
  AutoPlayer() = default;
  explicit AutoPlayer(Settings settings) : settings_(settings), noise_(settings.noiseSeed) {}

  // Looks at the scene and queues a tap when one is due.
  void Step(platform::Engine& engine);
  const PlanningBot& bot() const { return bot_; }
  PlanningBot& bot() { return bot_; }

 private:
  Settings settings_;
  std::mt19937_64 noise_{1};
  PlanningBot bot_;
  double lastTap_ = -1;
  double pendingUntil_ = -1;  // a meant tap still on its way
};
