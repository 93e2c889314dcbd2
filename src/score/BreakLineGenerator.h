#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace platform {
struct Template;
}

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
  void FixedUpdate() override { GenerateBreakLines(); }

 private:
  void GenerateBreakLines();
};
