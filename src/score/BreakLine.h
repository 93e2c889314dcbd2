#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Listeners.h"
#include "platform/core/Math.h"

namespace platform {
struct Template;
}
class BreakLine;
class BreakTarget;

// A copy of `templ` at `position`, upright whatever the template's own turn: lines, targets and
// their bursts lie level even where a template was authored turned.
platform::GameObject& SpawnUpright(platform::Scene& scene, const platform::Template& templ, platform::Vec3 position);

// What one pass of the player up through a line or target did, as the line tells it.
struct LinePass {
  const BreakLine& line;
  platform::Vec3 position;  // the line's, at the pass
  bool isTarget = false;    // a sliding target, not a line
  bool broke = false;       // through the break area; otherwise missed
  // A broken line whose own target the player is passing through as well: the target tells its
  // own break in the same step.
  bool throughTarget = false;
  int points = 0;  // what the break added to the score; 0 for a miss
  int combo = 0;   // targets broken in a row, this one included; what a target's miss ends
};

// A line across the course: passing up through its break area scores, while the score counts
// (in Play only). Breaking is decided by positions alone, never by contacts.
class BreakLine : public platform::Component {
 public:
  platform::Ref<BreakTarget> breakTarget;  // set by the generator; may be absent

  // Strictly inside the sprite's drawn width around the line's x; y and z play no part.
  bool IsBreakErea(platform::Vec3 pos) const;

  void Start() override;
  void FixedUpdate() override;

  // Told at every pass, broken or missed, once the score has the points; the line goes at the end
  // of the frame. Class-wide; a component's listener goes with it.
  static inline platform::Listeners<const LinePass&> passed;

 protected:
  virtual void OnBreak();
  virtual void OnBreakFail();
  // The pass as this line tells it; a target adds its combo.
  virtual LinePass Pass(bool broke) const;

  platform::Ref<platform::GameObject> player;
  int addScore = 1;
};
