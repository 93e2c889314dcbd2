#include "platform/render/Camera.h"

#include "platform/engine/Engine.h"

namespace platform {

Vec3 Camera::ViewportToWorldPoint(Vec3 v) const {
  const Vec3 c = transform().position();
  return {c.x + (v.x - 0.5f) * viewWidth(), c.y + (v.y - 0.5f) * viewHeight(), v.z};
}

Vec3 Camera::WorldToViewportPoint(Vec3 w) const {
  const Vec3 c = transform().position();
  return {(w.x - c.x) / viewWidth() + 0.5f, (w.y - c.y) / viewHeight() + 0.5f, w.z - c.z};
}

Camera* Camera::Main() {
  static Ref<Camera> cached;
  Camera* cam = cached.Get();
  if (cam && cam->isActiveAndEnabled()) return cam;
  GameObject* o = Engine::Current().scene().FindWithTag("MainCamera");
  cam = o ? o->GetComponent<Camera>() : nullptr;
  cached = Ref<Camera>(cam);
  return cam;
}

}  // namespace platform
