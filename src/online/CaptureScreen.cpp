#include "online/CaptureScreen.h"

#include "platform/engine/Engine.h"

std::string CaptureScreen::ScreenshotPath() {
  const std::string& folder = platform::Engine::Current().services().dataFolder;
  return folder.empty() ? std::string() : folder + "/screenshot.png";
}

void CaptureScreen::Capture() {
  const std::string path = ScreenshotPath();
  // Without a data folder (tests) there is nowhere to keep a capture.
  if (!path.empty()) platform::Engine::Current().RequestCapture(path);
}
