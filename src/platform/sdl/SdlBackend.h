#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/Backend.h"

namespace platform {

// A resizable portrait window with a vsynced renderer. A left mouse press, a finger going down,
// the Space key and a game controller's south button each raise one tap; closing the window or
// Escape quits. Controllers plugged in while it runs work at once.
class SdlBackend : public Backend {
 public:
  // Which SDL renderer draws: Auto takes the OpenGL one unless its driver rasterizes on the CPU,
  // in which case SDL's own software renderer is cheaper.
  enum class Renderer { Auto, Gl, Software };
  struct Options {
    Renderer renderer = Renderer::Auto;
    int width = 540;
    int height = 960;
    bool vsync = true;
    std::string title = "Plimbo";
    std::string assetsFolder;
    // Where the window was last time. Its place is ignored when it would lie off every display;
    // its size, when it does not fit the display the window opens on (the default size is used).
    std::optional<WindowPlacement> placement;
    bool fullScreen = false;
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
  void SetFullScreen(bool on) override;
  // What drawing the last frame took: draw calls, and the pixels they covered.
  int lastDrawCalls() const;
  int lastDrawnItems() const;
  double lastDrawnPixels() const;
  std::size_t TextureBytes() const;
  bool fullScreen() const override;
  void SetCursorVisible(bool visible) override;
  bool cursorVisible() const override;
  std::optional<WindowPlacement> windowPlacement() const override;

  struct Impl;

 private:
  explicit SdlBackend(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
