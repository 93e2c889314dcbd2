#pragma once

#include <functional>
#include <optional>
#include <string>

namespace platform {

// What the player shares: a text, and optionally a link and the path of a picture file.
struct ShareRequest {
  std::string text;
  std::optional<std::string> link;
  std::optional<std::string> imagePath;
};

// The system's share sheet: one operation, and nothing comes back. Whether the player shared or
// cancelled is never known to the game. Called on the main thread.
//
// Implementations: LoggedShare (headless: one log line), DesktopShareSheet (platform/sdl: a sheet
// the game draws over everything), and on Android an ACTION_SEND intent built over JNI
// (platform/sdl/android/AndroidShare.cpp, which this build does not compile).
class NativeShare {
 public:
  virtual ~NativeShare() = default;
  virtual void Share(const ShareRequest& request) = 0;
  // Whether a sheet is up over the game now: what counts down on screen waits for it, as a run
  // pauses behind it. A system's own sheet that the game cannot see says false.
  virtual bool isOpen() const { return false; }
};

// What the buttons of a share sheet drawn by the game do, where a host does them its own way (a
// page: the browser's clipboard, a download, a new tab). Each call answers once through `done`,
// at once or in a later frame, on the main thread, and never once this object is gone; the sheet
// shows the answer's line, in one colour for done and another for failed.
class ShareSheetActions {
 public:
  struct Answer {
    bool ok = false;
    std::string ja, en;  // the line the player reads
  };
  using Done = std::function<void(Answer)>;

  virtual ~ShareSheetActions() = default;
  virtual void CopyText(const std::string& text, Done done) = 0;
  // `name` is the file name the picture goes by (plimbo-<date>-<time>.png).
  virtual void SavePicture(const std::string& picture, const std::string& name, Done done) = 0;
  // The picture when there is one, else the link.
  virtual void Open(const std::string* picture, const std::string& link, Done done) = 0;
};

// Without a screen: writes the share as one log line and keeps the last one, for tests and tools.
class LoggedShare : public NativeShare {
 public:
  void Share(const ShareRequest& request) override;
  const std::optional<ShareRequest>& last() const { return last_; }
  int count() const { return count_; }

 private:
  std::optional<ShareRequest> last_;
  int count_ = 0;
};

}  // namespace platform
