#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "presentation/EffectList.h"

namespace platform {
class GameObject;
}

// Spawns effects by key as children of a target, so that they follow it. It only spawns: the
// caller decides how long a copy lives, or the template ends by itself. One per scene, on the
// object tagged "EffectPlayer"; it goes with its scene.
class EffectPlayer : public platform::Component {
 public:
  // The effect player of the loaded scene, or null when no object carries the tag.
  static EffectPlayer* Instance();

  EffectList effectList;  // set in the scene

  // A copy of the effect's template under `target`, keeping the template's local placement.
  // Throws std::runtime_error when the key has no entry (or several); nothing is spawned then.
  platform::GameObject& Create(platform::GameObject& target, const std::string& keyname);

  void OnCreate() override;

 private:
};
