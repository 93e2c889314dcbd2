#pragma once

#include <vector>

#include "platform/render/DrawList.h"

namespace platform {

class Camera;
class ParticleSystem;
class SpriteRenderer;

// Everything that draws into the world registers here while it is active.
class Renderer {
 public:
  void Add(SpriteRenderer* sprite) { sprites_.push_back(sprite); }
  void Remove(SpriteRenderer* sprite);
  void Add(ParticleSystem* particles) { particles_.push_back(particles); }
  void Remove(ParticleSystem* particles);
  // Fills the world part of the list, seen through `camera`.
  void BuildWorld(const Camera& camera, DrawList& out);

 private:
  std::vector<SpriteRenderer*> sprites_;
  std::vector<SpriteRenderer*> sorted_;
  std::vector<ParticleSystem*> particles_;
  std::vector<ParticleSystem*> sortedParticles_;
};

}  // namespace platform
