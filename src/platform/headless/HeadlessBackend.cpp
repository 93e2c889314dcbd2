/*
 * Hands out one fixed frame time, or times from a repeating cycle, and forwards drawing to the
 * offscreen renderer if there is one.
 */
#include "platform/headless/HeadlessBackend.h"

namespace platform {

HeadlessBackend::HeadlessBackend(float frameSeconds, std::unique_ptr<OffscreenRenderer> offscreen)
    : frameSeconds_(frameSeconds), offscreen_(std::move(offscreen)) {}

HeadlessBackend::~HeadlessBackend() = default;

float HeadlessBackend::FrameSeconds() {
  if (cycle_.empty()) return frameSeconds_;
  const float seconds = cycle_[next_];
  // The index wraps: a cycle of three is read 0, 1, 2, 0.
  next_ = (next_ + 1) % cycle_.size();
  return seconds;
}

void HeadlessBackend::SetFrameCycle(std::vector<float> seconds) {
  cycle_ = std::move(seconds);
  next_ = 0;
}

void HeadlessBackend::Draw(const DrawList& list) {
  if (offscreen_) offscreen_->Draw(list);
}


}  // namespace platform
