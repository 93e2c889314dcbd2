/*
 * Logs one info line for a positive length; zero or negative requests leave none.
 */
#include "platform/services/Vibrator.h"

#include <string>

#include "platform/core/Log.h"

namespace platform {
void LogVibrator::Vibrate(std::int64_t milliseconds) {
  if (milliseconds > 0) Log::Info("vibrate " + std::to_string(milliseconds) + " ms");
}

}  // namespace platform
