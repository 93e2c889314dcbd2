#pragma once

#include <memory>
#include <string>

#include "platform/Backend.h"

namespace platform {

class SdlCanvas;

// No window and no audio device: a fixed frame time and no input but what the program queues.
// Frames are drawn only when a screen capture waits, into an offscreen software canvas.
class HeadlessBackend : public Backend {
 public:
  explicit HeadlessBackend(float frameSeconds = 1.0f / 60.0f, std::string assetsFolder = {});
  ~HeadlessBackend() override;

  const char* name() const override { return "headless"; }
  float FrameSeconds() override { return frameSeconds_; }
  void PollEvents(std::vector<InputEvent>&) override {}
  bool WantsDraw(bool captureWaiting) const override { return captureWaiting; }
  void Draw(const DrawList& list) override;
  bool SaveLastFrame(const std::string& path) override;

 private:
  struct Offscreen;
  float frameSeconds_;
  std::string assets_;
  std::unique_ptr<Offscreen> offscreen_;
};

}  // namespace platform
