#pragma once

#include <optional>

#include "flow/GameState.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "presentation/VibrationPlayer.h"

namespace platform {
struct Template;
}
class BreakTarget;

// A copy of `templ` at `position`, upright whatever the template's own turn: lines, targets and
// their bursts lie level even where a template was authored turned.
platform::GameObject& SpawnUpright(platform::Scene& scene, const platform::Template& templ, platform::Vec3 position);

// A line across the course: passing up through its break area scores, in Play only. Breaking is
// decided by positions alone, never by contacts.
class BreakLine : public platform::Component {
 public:
  const platform::Template* BreakEffect = nullptr;  // set in the scene
  platform::Ref<BreakTarget> breakTarget;           // set by the generator; may be absent

  // Strictly inside the sprite's drawn width around the line's x; y and z play no part.
  bool IsBreakErea(platform::Vec3 pos) const;

  void Start() override;
  void FixedUpdate() override;

 protected:
  virtual void OnBreak();
  virtual void OnBreakFail() {}

  VibrationType vibrationType = VibrationType::Short;
  // The run driver's state, as it last told; none without a driver.
  std::optional<GameState> driverState;
  platform::Ref<platform::GameObject> player;
  int addScore = 1;
};

