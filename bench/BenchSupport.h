#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "platform/core/Log.h"
#include "platform/engine/Engine.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/sdl/SdlOffscreen.h"
#include "scenes/Scenes.h"

// A quiet headless engine on the shipped assets with the game's content registered, at 60 Hz.
// With `drawing`, frames that a capture waits for are drawn as in the program's headless runs.
struct BenchEngine {
  explicit BenchEngine(bool drawing = false)
      : backend(1.0f / 60.0f, drawing ? platform::MakeSdlOffscreen(PLIMBO_ASSETS_DIR) : nullptr), engine(backend) {
    platform::Log::SetEcho(false);
    engine.services().assets = std::make_unique<platform::AssetStore>(PLIMBO_ASSETS_DIR);
    RegisterGameContent(engine);
  }

  platform::HeadlessBackend backend;
  platform::Engine engine;
};

// Per-operation timings for benchmarks whose goal is a median or a worst case rather than a mean.
class Samples {
 public:
  using Clock = std::chrono::steady_clock;

  void Add(Clock::duration d) { us_.push_back(std::chrono::duration<double, std::micro>(d).count()); }
  // Keeps the timing and reports it as the iteration's time (for benchmarks on manual time).
  void Record(benchmark::State& state, Clock::duration d) {
    Add(d);
    state.SetIterationTime(std::chrono::duration<double>(d).count());
  }

  double MedianMicros() {
    if (us_.empty()) return 0;
    auto mid = us_.begin() + static_cast<long>(us_.size() / 2);
    std::nth_element(us_.begin(), mid, us_.end());
    return *mid;
  }
  double MaxMicros() const { return us_.empty() ? 0 : *std::max_element(us_.begin(), us_.end()); }

 private:
  std::vector<double> us_;
};
