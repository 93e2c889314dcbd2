#pragma once

#include <vector>

#include "platform/Backend.h"

namespace platform {

// Keys pressed during the current frame, for components that poll the keyboard in Update.
class Input {
 public:
  static bool KeyDown(Key key);

 private:
  friend class Engine;
  static inline std::vector<Key> pressed_;
};

}  // namespace platform
