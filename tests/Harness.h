#pragma once

#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/headless/HeadlessBackend.h"

// Collects log lines while it lives and keeps standard error quiet.
class LogCapture {
 public:
  LogCapture() {
    platform::Log::SetEcho(false);
    id_ = platform::Log::AddSink([this](std::string_view line) { lines.emplace_back(line); });
  }
  ~LogCapture() { platform::Log::RemoveSink(id_); }
  int Count(std::string_view line) const {
    int n = 0;
    for (const auto& l : lines) n += (l == line);
    return n;
  }
  bool Contains(std::string_view part) const {
    for (const auto& l : lines) {
      if (l.find(part) != std::string::npos) return true;
    }
    return false;
  }
  std::vector<std::string> lines;

 private:
  int id_ = 0;
};

// An engine on the headless backend, stepped by hand at a fixed frame time.
struct EngineHarness {
  explicit EngineHarness(float dt = 1.0f / 60.0f) : backend(dt), engine(backend) {}

  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Iterate();
  }
  // A press at a viewport point, routed like a real one in the next frame.
  void Press(platform::Vec2 at = {0.5f, 0.42f}) {
    platform::InputEvent e;
    e.kind = platform::InputEvent::Kind::PointerDown;
    e.position = at;
    engine.QueueInput(e);
  }
  void Tap() {
    Press();
    engine.Iterate();
  }
  platform::Scene& scene() { return engine.scene(); }

  LogCapture log;
  platform::HeadlessBackend backend;
  platform::Engine engine;
};
