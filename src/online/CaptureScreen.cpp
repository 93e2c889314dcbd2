#include "online/CaptureScreen.h"

#include <memory>

#include "online/SNSShare.h"
#include "platform/core/Log.h"
#include "platform/engine/Engine.h"

std::string CaptureScreen::ScreenshotPath() {
  const std::string& folder = platform::Engine::Current().services().dataFolder;
  return folder.empty() ? std::string() : folder + "/" + SNSShare::filename;
}

// The frame after the request is the one taken: panels brought up in this frame start only at the
// next one, so this frame would show them unlocalised and unfilled. That is a settled wait of no
// time: the first frame hook comes in the next frame, and so would a press.
std::uint64_t CaptureScreen::Capture() { return CaptureWhenSettled(0); }

std::uint64_t CaptureScreen::CaptureWhenSettled(float seconds) {
  const std::string path = ScreenshotPath();
  platform::Log::Info("captured");
  // Without a data folder (tests) there is nowhere to keep a capture.
  if (path.empty()) return 0;
  const std::uint64_t number = requested_.fetch_add(1) + 1;
  platform::Engine& engine = platform::Engine::Current();
  struct Pending {
    std::uint64_t number = 0;
    int hook = 0, filter = 0;
    float waited = 0;
    bool asked = false;
    // An engine that ends before the frame is taken (its hooks go with it) will never write this
    // picture: a share must not wait for it, so it counts as settled, and the file stays as it is.
    ~Pending() {
      if (!asked) Written(number);
    }
  };
  auto pending = std::make_shared<Pending>();
  pending->number = number;
  // Whichever comes first asks for the frame being drawn now and ends both watches.
  auto take = [&engine, pending, path, number] {
    if (pending->asked) return;
    pending->asked = true;
    engine.RemoveFrameHook(pending->hook);
    engine.RemoveEventFilter(pending->filter);
    engine.RequestCapture(path, [number](bool ok) {
      if (ok) Written(number);
    });
  };
  pending->hook = engine.AddFrameHook([pending, seconds, take](float real) {
    pending->waited += real;
    if (pending->waited >= seconds) take();
  });
  pending->filter = engine.AddEventFilter([take](const platform::InputEvent& e) {
    using Kind = platform::InputEvent::Kind;
    // The press is routed after this, in the same frame, and what it changes is drawn in the
    // next: this frame still shows the screen as the player saw it.
    if (e.kind == Kind::PointerDown || e.kind == Kind::KeyDown || e.kind == Kind::Quit) take();
    return false;
  });
  return number;
}

void CaptureScreen::Written(std::uint64_t number) {
  // Writes may finish out of order once they leave the main thread; the mark only moves forward.
  std::uint64_t seen = written_.load();
  while (seen < number && !written_.compare_exchange_weak(seen, number)) {
  }
}
