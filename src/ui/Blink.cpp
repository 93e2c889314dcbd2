/*
 * Each frame turns real time into a cosine wave and writes it to the tint's alpha, swinging
 * between minimum and 1.
 */
#include "ui/Blink.h"

#include <cmath>

#include "flow/GameManager.h"
#include "platform/core/Time.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Graphic.h"

void Blink::Update() {
  auto* g = GetComponent<platform::Graphic>();
  if (!g) return;
  const double phase = std::fmod(platform::Time::unscaledTime(), static_cast<double>(period)) / period;
  // At period 1.6, 0.8 s into a cycle gives phase 0.5, wave 0 and so alpha 0.6.
  const float wave = 0.5f + 0.5f * static_cast<float>(std::cos(phase * 2 * 3.14159265358979));
  g->tint.a = minimum + (1 - minimum) * wave;
}
