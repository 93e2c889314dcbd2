#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace platform {
struct Template;
}
struct LinePass;
class Player;

// What a run sounds, shows and shakes as the simulation announces it: the flap's sound, the burst
// at the player's death, and at a line's pass the sound, sparks and vibration, with, for a
// target, the camera's shake, the burning trail that grows with the combo, the stars and the
// points that rise over the play area. Nothing here decides anything, and nothing draws from the
// shared random generator.
class RunFeedback : public platform::Component {
 public:
  // Class-wide: it outlives a scene reload (the trail's object does not; then it counts as absent).
  static inline platform::Ref<platform::GameObject> playerBurningEffect;

  const platform::Template* BreakEffect = nullptr;  // the sparks along a broken line; set in the scene

  void OnCreate() override;
  // Puts the trail out while the run is over, the step it ends in, as the targets see it.
  void FixedUpdate() override;

 private:
  void OnFlap(Player& player);
  void OnDeath(Player& player);
  void OnPass(const LinePass& pass);
  void OnTargetBreak(const LinePass& pass);
  static void DestroyPlayerBurningEffect();
};
