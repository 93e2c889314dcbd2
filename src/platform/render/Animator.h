#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/Component.h"

namespace platform {

// A small animation controller: named triggers and boolean flags, read each frame by an authored
// controller function that poses the object and its children. Triggers stay set until the
// controller consumes them, as in a state-machine animator.
class Animator : public Component {
 public:
  using Controller = std::function<void(Animator&, float deltaTime)>;
  explicit Animator(Controller controller = {}) : controller_(std::move(controller)) {}

  void SetTrigger(std::string_view name) { triggers_.emplace(name); }
  // True once per SetTrigger: the controller's way of reacting to a trigger.
  bool ConsumeTrigger(std::string_view name) { return triggers_.erase(std::string(name)) > 0; }
  void SetBool(std::string_view name, bool value) { bools_[std::string(name)] = value; }
  bool GetBool(std::string_view name) const {
    auto it = bools_.find(std::string(name));
    return it != bools_.end() && it->second;
  }

  void Update() override;

 private:
  Controller controller_;
  std::unordered_set<std::string> triggers_;
  std::unordered_map<std::string, bool> bools_;
};

}  // namespace platform
