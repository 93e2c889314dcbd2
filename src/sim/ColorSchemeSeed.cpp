/*
 * Draws in separate statements, so hue, saturation and value consume the generator in a fixed
 * order.
 */
#include "sim/ColorSchemeSeed.h"

#include "platform/core/Random.h"

ColorSchemeSeed::Hsv ColorSchemeSeed::Draw() {
  Hsv hsv;
  hsv.h = platform::Random::Range(0.0f, 1.0f);
  hsv.s = platform::Random::Range(0.0f, 1.0f) * 0.7f;
  hsv.v = platform::Random::Range(0.7f, 1.0f);
  return hsv;
}
