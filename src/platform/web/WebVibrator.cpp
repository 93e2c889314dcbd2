#include "platform/web/WebVibrator.h"

#include <emscripten.h>

#include <string>

#include "platform/core/Log.h"

// 1: vibrated; 0: the browser refused (no tap on the page yet, or a vibration setting of its own);
// -1: the browser has no vibrator.
EM_JS(int, plimbo_vibrate, (double ms), { return Module["plimboPhone"]["vibrate"](ms); });

namespace platform::web {

void WebVibrator::Vibrate(std::int64_t milliseconds) {
  if (milliseconds <= 0) return;
  const int outcome = plimbo_vibrate(static_cast<double>(milliseconds));
  if (outcome < 0) {
    fallback_.Vibrate(milliseconds);
  } else if (outcome == 0 && !refusalTold_) {
    refusalTold_ = true;
    Log::Warning("vibration: the browser refused a pulse of " + std::to_string(milliseconds) + " ms; vibrations may not be felt");
  }
}

}  // namespace platform::web
