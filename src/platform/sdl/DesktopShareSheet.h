#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/render/Sprite.h"
#include "platform/services/NativeShare.h"
#include "platform/ui/Widget.h"

namespace platform {

class Engine;
struct DrawList;
struct InputEvent;

// The share sheet of a desktop, drawn by the game over everything: the picture as a thumbnail,
// the text as it will read, and what a desktop can do with them: copy the text to the system
// clipboard, save the picture into the user's pictures folder, open it with the system's opener.
// While it is up it takes every press and key; Escape or Close takes it down. Its opening counts
// as the game losing focus, as a system sheet over the app would, so a run in progress pauses.
// Each action writes one debug line saying what it did.
//
// Given `actions`, its buttons do what those do (a page's clipboard, download and new tab) and the
// sheet shows each answer as it comes, a later frame's included: nothing until then, so that a
// line of success follows only a success. An answer for a sheet since closed or shared anew is
// dropped.
class DesktopShareSheet : public NativeShare {
 public:
  struct Settings {
    // Where "Save picture" writes, below a Plimbo folder; empty: the user's pictures folder.
    std::string picturesFolder;
    // Started with the picture's path (or the link) as its one argument.
    std::string opener = "xdg-open";
  };
  enum class Action { CopyText, SavePicture, Open, Close };

  DesktopShareSheet(Engine& engine, Settings settings, std::unique_ptr<ShareSheetActions> actions = nullptr);
  ~DesktopShareSheet() override;
  DesktopShareSheet(const DesktopShareSheet&) = delete;
  DesktopShareSheet& operator=(const DesktopShareSheet&) = delete;

  void Share(const ShareRequest& request) override;

  bool isOpen() const override { return open_; }
  // The actions the sheet offers now, and where each one's button lies on the reference canvas.
  std::vector<Action> actions() const;
  CanvasRect ButtonRect(Action action) const;
  // What the player reads: the text and, when given apart, the link.
  const std::string& composedText() const { return composed_; }
  // Does what the button does (tests and tools press it through here or by a pointer event).
  void Do(Action action);
  // The file the last "Save picture" wrote.
  const std::string& lastSaved() const { return lastSaved_; }
  // The line under the text (empty: none), and whether it tells of something done or failed.
  const std::string& status() const { return status_; }
  bool statusOk() const { return statusOk_; }

 private:
  bool Filter(const InputEvent& event);
  void Draw(DrawList& list) const;
  void CopyText();
  void SavePicture();
  void OpenPicture();
  void Close();
  void Ask(Action action);
  std::string PictureExtension() const;
  void SetStatus(bool ok, std::string ja, std::string en);

  Engine& engine_;
  Settings settings_;
  std::unique_ptr<ShareSheetActions> actions_;
  int filter_ = 0, drawer_ = 0, hook_ = 0;
  bool open_ = false;
  ShareRequest request_;
  std::string composed_;
  // The picture as it was when shared: a later capture may rewrite the file meanwhile.
  std::shared_ptr<const std::string> picture_;
  Shape thumb_;
  int shares_ = 0;
  std::string lastSaved_;
  std::string status_;
  bool statusOk_ = true;
  Vec2 mouse_{-1, -1};
  std::optional<Action> pressed_;
  std::vector<int> children_;
  int opening_ = -1;  // the opener whose end the status waits for
};

}  // namespace platform
