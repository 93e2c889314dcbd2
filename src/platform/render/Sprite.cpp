/*
 * Sizes and bounds sprites from their object's transform, and registers them with the renderer
 * while they are enabled.
 */
#include "platform/render/Sprite.h"

#include <cmath>

#include "platform/engine/Engine.h"

namespace platform {

Vec2 SpriteRenderer::drawnSize() const {
  const Vec3 s = transform().lossyScale();
  // A negative scale mirrors the object, but its size must stay positive.
  return {size.x * std::abs(s.x), size.y * std::abs(s.y)};
}

Bounds SpriteRenderer::bounds() const {
  const Vec3 p = transform().position();
  const Vec2 half = drawnSize() * 0.5f;
  if (shape.kind == Shape::Kind::Circle && half.x == half.y) {
    return {{p.x - half.x, p.y - half.y}, {p.x + half.x, p.y + half.y}};
  }
  // Bounds decide runs (the drop off the bottom, walls fitted to the view): portable maths.
  float s, c;
  SinCos(transform().rotation() * kDeg2Rad, s, c);
  c = std::abs(c);
  s = std::abs(s);
  // The box around the turned rectangle: 4 by 2 at 90 degrees gives half extents 1 and 2.
  const Vec2 ext{half.x * c + half.y * s, half.x * s + half.y * c};
  return {{p.x - ext.x, p.y - ext.y}, {p.x + ext.x, p.y + ext.y}};
}

void SpriteRenderer::OnEnable() {
  // Forgets poses from before a disable, which must not be blended with new ones.
  stepPose = {};
  Engine::Current().renderer().Add(this);
}
void SpriteRenderer::OnDisable() { Engine::Current().renderer().Remove(this); }

}  // namespace platform
