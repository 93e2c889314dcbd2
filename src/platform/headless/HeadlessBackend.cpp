#include "platform/headless/HeadlessBackend.h"

namespace platform {

HeadlessBackend::HeadlessBackend(float frameSeconds, std::unique_ptr<OffscreenRenderer> offscreen)
    : frameSeconds_(frameSeconds), offscreen_(std::move(offscreen)) {}

HeadlessBackend::~HeadlessBackend() = default;

void HeadlessBackend::Draw(const DrawList& list) {
  if (offscreen_) offscreen_->Draw(list);
}


}  // namespace platform
