#pragma once

#include <cstdint>

#include "platform/services/Vibrator.h"

namespace platform::web {

// A pulse of the phone's own vibrator (navigator.vibrate); a browser without one (a desktop's,
// Safari) logs the pulse as a LogVibrator does, and one that refuses says so once.
class WebVibrator : public Vibrator {
 public:
  void Vibrate(std::int64_t milliseconds) override;

 private:
  LogVibrator fallback_;
  bool refusalTold_ = false;
};

}  // namespace platform::web
