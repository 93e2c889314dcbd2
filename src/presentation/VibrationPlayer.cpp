#include "presentation/VibrationPlayer.h"

#include "platform/services/Settings.h"
#include "platform/services/Vibrator.h"

void VibrationPlayer::Vibrate(VibrationType vib_type) {
  if (!platform::Settings::Current(platform::Settings::Toggle::Vibration)) return;
  switch (vib_type) {
    case VibrationType::Short: platform::Vibrator::Current().Vibrate(3); break;
    case VibrationType::Normal: platform::Vibrator::Current().Vibrate(5); break;
    case VibrationType::DoubleShort: platform::Vibrator::Current().Vibrate(6); break;
  }
}
