#include "platform/render/Renderer.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Sprite.h"

namespace platform {

void Renderer::Remove(SpriteRenderer* sprite) { std::erase(sprites_, sprite); }

void Renderer::BuildWorld(const Camera& camera, DrawList& out) {
  const Vec3 cam = camera.transform().position();
  out.background = camera.backgroundColor;
  out.cameraCenter = cam.xy();
  out.viewHeight = camera.viewHeight();
  sorted_ = sprites_;
  std::stable_sort(sorted_.begin(), sorted_.end(), [](const SpriteRenderer* a, const SpriteRenderer* b) {
    if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
    return a->order() < b->order();
  });
  const float halfW = camera.viewWidth() * 0.5f + 1, halfH = camera.viewHeight() * 0.5f + 1;
  for (const SpriteRenderer* s : sorted_) {
    if (s->color.a <= 0) continue;
    const Transform& t = s->transform();
    const Vec3 p = t.position();
    const Vec2 size = s->drawnSize();
    const float reach = std::max(size.x, size.y);
    if (std::abs(p.x - cam.x) > halfW + reach || std::abs(p.y - cam.y) > halfH + reach) continue;
    out.world.push_back({&s->shape, p.xy(), size, t.rotation(), s->color});
  }
}

}  // namespace platform
