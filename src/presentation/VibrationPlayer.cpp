/*
 * Maps a kind of vibration to a pulse length and passes it to the engine's vibrator; the player's
 * setting is read on each call, so a change counts from the next one.
 */
#include "presentation/VibrationPlayer.h"

#include "platform/engine/Engine.h"
#include "platform/services/Settings.h"
#include "platform/services/Vibrator.h"

void VibrationPlayer::Vibrate(VibrationType vib_type) {
  if (!platform::Settings::Current(platform::Settings::Toggle::Vibration)) return;
  platform::Vibrator& vibrator = *platform::Engine::Current().services().vibrator;
  switch (vib_type) {
    case VibrationType::Short: vibrator.Vibrate(3); break;
    case VibrationType::Normal: vibrator.Vibrate(5); break;
    case VibrationType::DoubleShort: vibrator.Vibrate(6); break;
  }
}
