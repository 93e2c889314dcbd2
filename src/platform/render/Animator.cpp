/*
 * Each update calls the controller with the frame time, skipping an empty one.
 */
#include "platform/render/Animator.h"

#include "platform/core/Time.h"

namespace platform {

void Animator::Update() {
  if (controller_) controller_(*this, Time::deltaTime());
}

}  // namespace platform
