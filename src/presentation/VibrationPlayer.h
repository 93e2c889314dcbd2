#pragma once

#include <cstdint>

// The kinds of vibration the game asks for.
enum class VibrationType : std::int32_t { Short = 0, Normal = 1, DoubleShort = 2 };

// Turns a kind of vibration into one pulse of the platform's vibrator.
class VibrationPlayer {
 public:
  // Short: 3 ms, Normal: 5 ms, DoubleShort: one pulse of 6 ms. Any other value does nothing, and
  // so does every kind while the player has switched vibration off.
  static void Vibrate(VibrationType vib_type);
};
