#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/core/Component.h"

namespace platform {

// A small animation controller: named triggers and boolean flags, read each frame by an authored
// controller function that poses the object and its children. Triggers stay set until the
// controller consumes them, as in a state-machine animator.
class Animator : public Component {
 public:
  using Controller = std::function<void(Animator&, float deltaTime)>;
  explicit Animator(Controller controller = {}) : controller_(std::move(controller)) {}

  void SetTrigger(std::string_view name) {
    if (std::find(triggers_.begin(), triggers_.end(), name) == triggers_.end()) triggers_.emplace_back(name);
  }
  // True once per SetTrigger: the controller's way of reacting to a trigger.
  bool ConsumeTrigger(std::string_view name) {
    auto it = std::find(triggers_.begin(), triggers_.end(), name);
    if (it == triggers_.end()) return false;
    triggers_.erase(it);
    return true;
  }
  void SetBool(std::string_view name, bool value) {
    for (auto& [key, v] : bools_) {
      if (key == name) {
        v = value;
        return;
      }
    }
    bools_.emplace_back(std::string(name), value);
  }
  bool GetBool(std::string_view name) const {
    for (const auto& [key, v] : bools_) {
      if (key == name) return v;
    }
    return false;
  }

  void Update() override;

 private:
  Controller controller_;
  // A handful of names each, so plain lists: a flap sets a trigger in a frame of play, and a list
  // that keeps its storage costs no allocation there (short names need none of their own).
  std::vector<std::string> triggers_;
  std::vector<std::pair<std::string, bool>> bools_;
};

}  // namespace platform
