#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

class SceneChanger;

// While enabled, Escape leaves for `sceneName` through the scene changer instead of quitting the
// game. A text field that holds the keyboard sees Escape first: there it only ends the edit.
class EscapeBack : public platform::Component {
 public:
  platform::Ref<SceneChanger> sceneChanger;  // set in the scene
  std::string sceneName = "Game";

  void OnEnable() override;
  void OnDisable() override;

 private:
  int filter_ = 0;
};
