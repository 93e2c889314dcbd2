#pragma once

#include <string>

// Captures the screen for sharing: the next drawn frame goes to screenshot.png in the data folder.
class CaptureScreen {
 public:
  static void Capture();
  static std::string ScreenshotPath();
};
