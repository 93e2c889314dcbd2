#pragma once

#include <vector>

#include "platform/render/DrawList.h"

namespace platform {

class Camera;
class SpriteRenderer;

// Everything that draws into the world registers here while it is active.
class Renderer {
 public:
  void Add(SpriteRenderer* sprite) { sprites_.push_back(sprite); }
  void Remove(SpriteRenderer* sprite);
  // Fills the world part of the list, seen through `camera`.
  void BuildWorld(const Camera& camera, DrawList& out);
  std::size_t spriteCount() const { return sprites_.size(); }

 private:
  std::vector<SpriteRenderer*> sprites_;
  std::vector<SpriteRenderer*> sorted_;
};

}  // namespace platform
