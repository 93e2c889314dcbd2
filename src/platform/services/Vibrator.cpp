#include "platform/services/Vibrator.h"

#include <string>

#include "platform/core/InstalledSlot.h"
#include "platform/core/Log.h"

namespace platform {
namespace {
using Slot = InstalledSlot<Vibrator, LogVibrator>;
}  // namespace

Vibrator& Vibrator::Current() { return Slot::Current(); }

std::unique_ptr<Vibrator> Vibrator::Install(std::unique_ptr<Vibrator> vibrator) {
  return Slot::Install(std::move(vibrator));
}

void LogVibrator::Vibrate(std::int64_t milliseconds) {
  if (milliseconds > 0) Log::Info("vibrate " + std::to_string(milliseconds) + " ms");
}

}  // namespace platform
