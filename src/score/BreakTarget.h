#pragma once

#include "platform/core/Handle.h"
#include "score/BreakLine.h"

// A target sliding along its line: breaking it adds a combo bonus that grows with every target
// broken in a row, shakes the camera and lights a burning trail on the player.
class BreakTarget : public BreakLine {
 public:
  float speed = 0;
  int direction = 1;
  // Class-wide: they outlive a scene reload (the trail's object does not; then it counts as absent).
  static inline platform::Ref<platform::GameObject> playerBurningEffect;
  static inline int combo = 0;

  static int AddScoreCalc(int combo_count);

  void Start() override;
  void FixedUpdate() override;

 protected:
  void OnBreak() override;
  void OnBreakFail() override;

 private:
  static void DestroyPlayerBurningEffect();
};
