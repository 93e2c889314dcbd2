#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Backend.h"

namespace platform {

// No window and no audio device: a fixed frame time and no input but what the program queues.
// Frames are drawn only when a screen capture waits, into `offscreen`; without one a capture
// fails, as on a machine that cannot draw.
class HeadlessBackend : public Backend {
 public:
  explicit HeadlessBackend(float frameSeconds = 1.0f / 60.0f, std::unique_ptr<OffscreenRenderer> offscreen = nullptr);
  ~HeadlessBackend() override;

  const char* name() const override { return "headless"; }
  float FrameSeconds() override;
  // Frame times used in turn from the next frame on, as on a machine whose frames come unevenly.
  void SetFrameCycle(std::vector<float> seconds);
  // Answers as a touch-only device would (what a phone's page shows, tried without one).
  void SetTouchOnly(bool on) { touchOnly_ = on; }
  bool touchOnly() const override { return touchOnly_; }
  void PollEvents(std::vector<InputEvent>&) override {}
  bool WantsDraw(bool captureWaiting) const override { return captureWaiting; }
  void Draw(const DrawList& list) override;
  bool ReadLastFrame(FrameImage& out) override { return offscreen_ && offscreen_->ReadFrame(out); }
  bool WritePng(const FrameImage& image, const std::string& path) const override {
    return offscreen_ && offscreen_->WritePng(image, path);
  }

 private:
  float frameSeconds_;
  std::vector<float> cycle_;
  std::size_t next_ = 0;
  std::unique_ptr<OffscreenRenderer> offscreen_;
  bool touchOnly_ = false;
};

}  // namespace platform
