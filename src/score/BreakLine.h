#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "presentation/VibrationPlayer.h"

namespace platform {
struct Template;
}
class BreakTarget;

// Spawns a break line with its target one spacing above the player whenever the player first
// reaches a new multiple of the spacing.
class BreakLineGenerator : public platform::Component {
 public:
  const platform::Template* BreakLineTemplate = nullptr;    // set in the scene
  const platform::Template* BreakTargetTemplate = nullptr;  // set in the scene
  float LineDistance = 10;
  float HighestY = -1;
  platform::Ref<platform::GameObject> player;

  void Start() override;
  void Update() override { GenerateBreakLines(); }

 private:
  void GenerateBreakLines();
};

// A line across the course: passing up through its break area scores, in Play only. Breaking is
// decided by positions alone, never by contacts.
class BreakLine : public platform::Component {
 public:
  const platform::Template* BreakEffect = nullptr;  // set in the scene
  platform::Ref<BreakTarget> breakTarget;           // set by the generator; may be absent

  // Strictly inside the sprite's drawn width around the line's x; y and z play no part.
  bool IsBreakErea(platform::Vec3 pos) const;

  void Start() override;
  void Update() override;

 protected:
  virtual void OnBreak();
  virtual void OnBreakFail() {}

  VibrationType vibrationType = VibrationType::Short;
  platform::Ref<platform::GameObject> player;
  int addScore = 1;
};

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
  void Update() override;

 protected:
  void OnBreak() override;
  void OnBreakFail() override;

 private:
  static void DestroyPlayerBurningEffect();
};
