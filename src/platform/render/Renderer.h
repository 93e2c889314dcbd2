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
  // Before each physics step: the poses the step starts from, the earlier of the two states a
  // drawn frame lies between.
  void BeginStep();
  // After the last physics step of a frame: the later of the two states.
  void EndSteps();
  // Fills the world part of the list, seen through `camera`. What moved only in physics steps is
  // drawn `alpha` (0..1) of the way from the state before the last step to the state after it;
  // what frame code moved since is drawn where it stands.
  void BuildWorld(const Camera& camera, DrawList& out, float alpha = 1);

 private:
  std::vector<SpriteRenderer*> sprites_;
  std::vector<SpriteRenderer*> sorted_;
  std::vector<ParticleSystem*> particles_;
  std::vector<ParticleSystem*> sortedParticles_;
  long step_ = 0;  // physics steps begun, so that a pose knows which step it was taken at
};

}  // namespace platform
