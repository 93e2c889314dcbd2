#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace platform {
struct Template;
}
class ColorManager;

// On the very first play of an installation: the tutorial's blue scheme and its screen, and the
// record that the first play has happened; both again at every load of the scene until the first
// run starts.
class TutorialManager : public platform::Component {
 public:
  platform::Ref<ColorManager> colorManager;               // set in the scene
  const platform::Template* TutorialCanvas = nullptr;     // set in the scene

  void Start() override;
};
