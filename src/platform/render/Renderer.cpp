/*
 * Tracks the active sprites and particle systems and turns them into the world part of a frame's
 * draw list. BeginStep and EndSteps bracket the physics steps, recording where each sprite and the
 * main camera stood; BuildWorld later blends those poses by alpha. It sorts copies of both lists
 * and merges them into one back-to-front sequence, dropping sprites outside the view.
 */
#include "platform/render/Renderer.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Particles.h"
#include "platform/render/Sprite.h"

namespace platform {

namespace {
// Lower sorting order first; ties in creation order. Sprites and particle systems share one order.
template <class A, class B>
bool DrawsBefore(const A* a, const B* b) {
  if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
  return a->order() < b->order();
}
}  // namespace

void Renderer::Remove(SpriteRenderer* sprite) { std::erase(sprites_, sprite); }
void Renderer::Remove(ParticleSystem* particles) { std::erase(particles_, particles); }

void Renderer::BeginStep() {
  // Raised before any pose is taken, so Begin and End see the same number. A sprite enabled after
  // step 8 began still has takenAt -1, so its pose stays invalid and it is drawn where it stands.
  ++step_;
  for (SpriteRenderer* s : sprites_) {
    const Transform& t = s->transform();
    s->stepPose.Begin(t.position().xy(), t.rotation(), step_);
  }
  if (Camera* cam = Camera::Main()) cam->stepPose.Begin(cam->transform().position().xy(), 0, step_);
}

void Renderer::EndSteps() {
  for (SpriteRenderer* s : sprites_) {
    const Transform& t = s->transform();
    s->stepPose.End(t.position().xy(), t.rotation(), step_);
  }
  if (Camera* cam = Camera::Main()) cam->stepPose.End(cam->transform().position().xy(), 0, step_);
}

void Renderer::BuildWorld(const Camera& camera, DrawList& out, float alpha) {
  Vec2 cam;
  float unusedRotation = 0;
  camera.stepPose.Drawn(camera.transform().position().xy(), 0, alpha, cam, unusedRotation);
  // Added after the blend, so the offset applies in full and never makes the camera look moved by
  // frame code.
  cam = cam + camera.drawOffset;
  out.background = camera.backgroundColor;
  out.cameraCenter = cam;
  out.viewHeight = camera.viewHeight();
  sorted_ = sprites_;
  // The order is total (creation order breaks ties), so an unstable sort gives the same list and,
  // unlike a stable one, needs no buffer of its own each frame.
  std::sort(sorted_.begin(), sorted_.end(), DrawsBefore<SpriteRenderer, SpriteRenderer>);
  sortedParticles_ = particles_;
  std::sort(sortedParticles_.begin(), sortedParticles_.end(), DrawsBefore<ParticleSystem, ParticleSystem>);
  const float halfW = camera.viewWidth() * 0.5f + 1, halfH = camera.viewHeight() * 0.5f + 1;
  auto nextParticles = sortedParticles_.begin();
  auto particlesUpTo = [&](const SpriteRenderer* sprite) {
    // The iterator only moves forward, so each system is appended once; a null sprite flushes
    // those that belong after the last sprite.
    for (; nextParticles != sortedParticles_.end() && (!sprite || DrawsBefore(*nextParticles, sprite)); ++nextParticles) {
      (*nextParticles)->AppendDrawItems(out.world, cam, {halfW, halfH});
    }
  };
  for (const SpriteRenderer* s : sorted_) {
    particlesUpTo(s);
    if (s->color.a <= 0) continue;
    const Transform& t = s->transform();
    Vec2 p;
    float rotation = 0;
    s->stepPose.Drawn(t.position().xy(), t.rotation(), alpha, p, rotation);
    const Vec2 size = s->drawnSize();
    // The longer full side covers half the diagonal at any rotation: a 4 by 2 sprite reaches 2.24
    // units from its centre, and 4 is allowed.
    const float reach = std::max(size.x, size.y);
    if (std::abs(p.x - cam.x) > halfW + reach || std::abs(p.y - cam.y) > halfH + reach) continue;
    out.world.push_back({&s->shape, p, size, rotation, s->color, s->edgeColor, s->edgeWidth});
  }
  particlesUpTo(nullptr);
}

}  // namespace platform
