#include "online/CaptureScreen.h"

#include <memory>

#include "online/SNSShare.h"
#include "platform/core/Log.h"
#include "platform/engine/Engine.h"

std::string CaptureScreen::ScreenshotPath() {
  const std::string& folder = platform::Engine::Current().services().dataFolder;
  return folder.empty() ? std::string() : folder + "/" + SNSShare::filename;
}

std::uint64_t CaptureScreen::Capture() {
  const std::string path = ScreenshotPath();
  platform::Log::Info("captured");
  // Without a data folder (tests) there is nowhere to keep a capture.
  if (path.empty()) return 0;
  const std::uint64_t number = requested_.fetch_add(1) + 1;
  // The frame after the request is the one taken: panels brought up in this frame start only at
  // the next one, so this frame would show them unlocalised and unfilled.
  platform::Engine& engine = platform::Engine::Current();
  auto hook = std::make_shared<int>(0);
  *hook = engine.AddFrameHook([&engine, hook, path, number](float) {
    engine.RemoveFrameHook(*hook);
    engine.RequestCapture(path, [number](bool ok) {
      if (ok) Written(number);
    });
  });
  return number;
}

void CaptureScreen::Written(std::uint64_t number) {
  // Writes may finish out of order once they leave the main thread; the mark only moves forward.
  std::uint64_t seen = written_.load();
  while (seen < number && !written_.compare_exchange_weak(seen, number)) {
  }
}
