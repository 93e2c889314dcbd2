#pragma once

#include <memory>
#include <string>

#include "platform/Backend.h"

namespace platform {

// A resizable portrait window with a vsynced renderer. A left mouse press, a finger going down
// and the Space key each raise one tap; closing the window or Escape quits.
class SdlBackend : public Backend {
 public:
  struct Options {
    int width = 540;
    int height = 960;
    bool vsync = true;
    std::string title = "Plimbo";
    std::string assetsFolder;
  };
  // Null, with `error` set, when no window can be opened.
  static std::unique_ptr<SdlBackend> Create(const Options& options, std::string& error);
  ~SdlBackend() override;

  const char* name() const override { return "sdl"; }
  float FrameSeconds() override;
  void PollEvents(std::vector<InputEvent>& out) override;
  bool WantsDraw(bool) const override { return true; }
  void Draw(const DrawList& list) override;
  bool ReadLastFrame(FrameImage& out) override;
  bool WritePng(const FrameImage& image, const std::string& path) const override;
  void Present() override;
  void StartTextInput(const CanvasRect& field) override;
  void StopTextInput() override;

  struct Impl;

 private:
  explicit SdlBackend(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
