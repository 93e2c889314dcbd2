#pragma once

#include <memory>
#include <utility>

namespace platform {

// The process-wide instance of an interface that the program may replace at run time. A fresh
// `Default` stands in until something is installed, and again whenever null is, so callers never
// have to check for one.
template <class Interface, class Default>
class InstalledSlot {
 public:
  static Interface& Current() { return *Held(); }

  // Hands back the instance it replaces, so that a scope can put it back.
  static std::unique_ptr<Interface> Install(std::unique_ptr<Interface> next) {
    if (!next) next = std::make_unique<Default>();
    std::swap(Held(), next);
    return next;
  }

 private:
  // Made at first use, not at start-up, so that it never runs before what it depends on.
  static std::unique_ptr<Interface>& Held() {
    static std::unique_ptr<Interface> held = std::make_unique<Default>();
    return held;
  }
};

}  // namespace platform
