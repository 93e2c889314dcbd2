// Frames per second of the headless Game scene under the autoplayer.
// Goal: at least 20,000 frames/s on one core, well under 1% of a 60 Hz frame.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "app/AutoPlayer.h"
#include "platform/core/Random.h"

static void BM_GameSceneFrame(benchmark::State& state) {
  platform::Random::Seed(7);
  BenchEngine bench;
  platform::Engine& engine = bench.engine;
  engine.LoadScene("Game");
  AutoPlayer autoplayer;
  for (auto _ : state) {
    // The autoplayer's planning is the bot's cost, measured in planning_bot.cpp; this is the frame's.
    state.PauseTiming();
    autoplayer.Step(engine);
    state.ResumeTiming();
    engine.Iterate();
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // An inverted rate is seconds per frame, printed with an SI prefix ("1.5u" is 1.5 µs).
  state.counters["s/frame"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GameSceneFrame)->MinTime(2.0);
