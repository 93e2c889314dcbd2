/*
 * Recolours the sprite at each update from the main camera's background, with saturation shifted
 * and value scaled; starting from the camera's colour, not the sprite's last one, keeps the shift
 * from adding up.
 */
#include "presentation/BackdropTint.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Sprite.h"

void BackdropTint::Update() {
  const platform::Camera* cam = platform::Camera::Main();
  auto* sprite = GetComponent<platform::SpriteRenderer>();
  if (!cam || !sprite) return;
  float h = 0, s = 0, v = 0;
  platform::Color::ToHSV(cam->backgroundColor, h, s, v);
  const float alpha = sprite->color.a;
  sprite->color = platform::Color::FromHSV(h, std::clamp(s + saturationAdd, 0.0f, 1.0f), std::clamp(v * valueScale, 0.0f, 1.0f))
                      .WithAlpha(alpha);
}
