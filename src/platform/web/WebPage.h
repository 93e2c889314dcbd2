#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Backend.h"

namespace platform::web {

// What phone.js hands the program: it queues its news as the browser tells it (between frames),
// and the program reads them at its own time in a frame, so nothing of the page ever calls into
// the game while a frame runs or in the middle of none.
enum class PageQueue { Input = 0, Answers = 1 };
struct PageMessage {
  int kind = 0;
  int id = 0;
  std::string text;
};
std::optional<PageMessage> NextPageMessage(PageQueue queue);

// The page's window, as the SDL backend gives it, with what a phone's browser adds: a text field's
// edit goes through a visually hidden text element of the page (the one thing that brings up a
// phone's keyboard and its IME), the page hidden is the app sent to the background (the focus-lost
// pause), and a device that is touch-only says so.
class PageBackend : public Backend {
 public:
  explicit PageBackend(std::unique_ptr<Backend> window);

  const char* name() const override { return window_->name(); }
  float FrameSeconds() override { return window_->FrameSeconds(); }
  void PollEvents(std::vector<InputEvent>& out) override;
  bool WantsDraw(bool captureWaiting) const override { return window_->WantsDraw(captureWaiting); }
  // Draws, then paints the page round the canvas in the colour of the bars beside the view.
  void Draw(const DrawList& list) override;
  bool ReadLastFrame(FrameImage& out) override { return window_->ReadLastFrame(out); }
  bool WritePng(const FrameImage& image, const std::string& path) const override { return window_->WritePng(image, path); }
  bool SaveLastFrame(const std::string& path) override { return window_->SaveLastFrame(path); }
  void Present() override { window_->Present(); }
  void StartTextInput(const CanvasRect& field) override;
  void ShowTextInput(const std::string& text, const std::string& composition) override;
  void StopTextInput() override;
  // Full screen is the page's: the whole document, whose canvas already fills the screen, so the
  // window only follows a resize. (SDL's own request waits for the next press and meanwhile draws
  // the old size shifted.) A browser grants it only during a press, which a start with the stored
  // setting on has not had yet: `StartFullScreen` waits for the first.
  void SetFullScreen(bool on) override;
  bool fullScreen() const override;
  static void StartFullScreen();
  void SetCursorVisible(bool visible) override { window_->SetCursorVisible(visible); }
  bool cursorVisible() const override { return window_->cursorVisible(); }
  std::optional<WindowPlacement> windowPlacement() const override { return window_->windowPlacement(); }
  bool touchOnly() const override { return touchOnly_; }

 private:
  std::unique_ptr<Backend> window_;
  bool editing_ = false;
  bool touchOnly_ = false;
  Color backdrop_{-1, -1, -1, 1};  // as last told to the page; none yet
};

// Keeps the screen on (a screen wake lock) while `on`; the page takes it again when it comes back
// into view still wanting it.
void KeepScreenOn(bool on);

}  // namespace platform::web
