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
  Scene& scene = Engine::Current().scene();
  Camera* cam = scene.Single<Camera>("MainCamera");
  if (cam && cam->isActiveAndEnabled()) return cam;
  // A hidden or disabled camera hands the role to the next one tagged.
  scene.ForgetSingle<Camera>();
  return scene.Single<Camera>("MainCamera");
}

}  // namespace platform
