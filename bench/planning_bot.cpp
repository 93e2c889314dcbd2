// The planning bot's cost: one decision (snapshot, a second of obstacle motion stepped ahead and
// put back, the search), and a second of autoplayed game (50 physics steps, one per frame, each
// with a decision). Goal: a decision well under a millisecond, and a simulated second in a few
// milliseconds, so that the suite's 600 groups of climbing stay within a minute on CI.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "app/AutoPlayer.h"
#include "app/PlanningBot.h"
#include "platform/core/Random.h"

namespace {

// A few seconds into an autoplayed run on a level-6 course, where the obstacles are thickest.
void Warm(BenchEngine& bench, AutoPlayer& autoplayer) {
  platform::Random::Seed(7);
  bench.engine.services().course = {"L6_Machine", "L6_Storm", "L6_Clocktower", "L6_Barrage"};
  bench.engine.LoadScene("Game");
  for (int i = 0; i < 200; ++i) {
    autoplayer.Step(bench.engine);
    bench.engine.Iterate();
  }
}

void BM_BotDecision(benchmark::State& state) {
  BenchEngine bench;
  AutoPlayer autoplayer;
  Warm(bench, autoplayer);
  PlanningBot bot;
  for (auto _ : state) benchmark::DoNotOptimize(bot.Decide(bench.engine));
}
BENCHMARK(BM_BotDecision)->MinTime(1.0);

void BM_BotSimulatedSecond(benchmark::State& state) {
  BenchEngine bench;
  bench.backend.SetFrameCycle({0.02f});
  AutoPlayer autoplayer;
  Warm(bench, autoplayer);
  for (auto _ : state) {
    for (int i = 0; i < 50; ++i) {
      autoplayer.Step(bench.engine);
      bench.engine.Iterate();
    }
  }
  state.counters["simulated s/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BotSimulatedSecond)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
