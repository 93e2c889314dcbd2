#pragma once

#include <cstddef>
#include <vector>

#include "platform/core/GameObject.h"

namespace platform {

// An object's components as they are now, for a walk whose handlers may add more to it: on the
// stack for any usual object, since such walks (contacts, presses) come in frames of play.
class ComponentSnapshot {
 public:
  explicit ComponentSnapshot(const GameObject& object) {
    const auto& all = object.components();
    count_ = all.size();
    if (count_ > kOnStack) {
      more_.resize(count_);
      items_ = more_.data();
    }
    for (std::size_t i = 0; i < count_; ++i) items_[i] = all[i].get();
  }
  ComponentSnapshot(const ComponentSnapshot&) = delete;
  ComponentSnapshot& operator=(const ComponentSnapshot&) = delete;

  Component* const* begin() const { return items_; }
  Component* const* end() const { return items_ + count_; }

 private:
  static constexpr std::size_t kOnStack = 16;
  Component* local_[kOnStack];
  std::vector<Component*> more_;
  Component** items_ = local_;
  std::size_t count_ = 0;
};

}  // namespace platform
