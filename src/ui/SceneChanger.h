#pragma once

#include <string>

#include "platform/core/Component.h"

// Loads a scene by name; buttons in the scenes are bound to it.
class SceneChanger : public platform::Component {
 public:
  void ChangeScene(const std::string& sceneName);
};
