#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/engine/Engine.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/render/DrawList.h"
#include "platform/sdl/SdlOffscreen.h"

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

// A folder of its own under the system's temporary folder, removed with its contents at the end.
// mkdtemp picks the name: test processes run side by side never share a folder, and making one
// draws nothing from the game's generator, which tests seed to replay its choices.
class TempFolder {
 public:
  explicit TempFolder(std::string_view prefix = "plimbo") {
    std::string name = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (!mkdtemp(name.data())) throw std::runtime_error("cannot make a temporary folder like " + name);
    path_ = name;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string path() const { return path_.string(); }
  std::string File(std::string_view name) const { return (path_ / name).string(); }
  // Writes a file below the folder, making the folders on its way.
  void Write(std::string_view relative, std::string_view text) const {
    const std::filesystem::path file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }

 private:
  std::filesystem::path path_;
};

// Clears environment variables for one scope and puts back whatever they held before, so that
// one test's settings never reach the tests after it.
class ScopedEnv {
 public:
  ScopedEnv(std::initializer_list<const char*> names) {
    for (const char* name : names) {
      const char* value = getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// An engine on the headless backend, stepped by hand at a fixed frame time.
struct EngineHarness {
  explicit EngineHarness(float dt = 1.0f / 60.0f) : backend(dt, platform::MakeSdlOffscreen()), engine(backend) {}

  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Iterate();
  }
  // Frames until n more physics steps have run (what decides a run happens on those); time must
  // be running.
  void Steps(long n) {
    const long until = engine.stepCount() + n;
    while (engine.stepCount() < until) engine.Iterate();
  }
  // The engine's assets read from `folder`; the services start on a relative folder that the
  // tests' working directory does not have.
  void UseAssets(const std::string& folder = PLIMBO_ASSETS_DIR) {
    engine.services().assets = std::make_unique<platform::AssetStore>(folder);
  }

  // A press at a viewport point, routed like a real one in the next frame; so is every event below.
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
  // A pointer event at a point of the reference canvas (1080 x 1920, y up).
  void Send(platform::InputEvent::Kind kind, platform::Vec2 canvas, int pointer = 0) {
    platform::InputEvent e;
    e.kind = kind;
    e.position = {canvas.x / platform::kCanvasWidth, canvas.y / platform::kCanvasHeight};
    e.pointer = pointer;
    engine.QueueInput(e);
  }
  void PressKey(platform::Key key) {
    platform::InputEvent e;
    e.kind = platform::InputEvent::Kind::KeyDown;
    e.key = key;
    engine.QueueInput(e);
  }
  // Typed text (TextInput) or a composition still being edited (TextEditing).
  void Type(platform::InputEvent::Kind kind, std::string text) {
    platform::InputEvent e;
    e.kind = kind;
    e.text = std::move(text);
    engine.QueueInput(std::move(e));
  }
  void LoseFocus() {
    platform::InputEvent e;
    e.kind = platform::InputEvent::Kind::FocusLost;
    engine.QueueInput(e);
  }

  platform::Scene& scene() { return engine.scene(); }

  LogCapture log;
  platform::HeadlessBackend backend;
  platform::Engine engine;
};
