// The cost of building one stage group, taken in turn from every shipped stage, inside a running
// Game scene. Goal: a median under 200 µs, so that a new group never costs a visible frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchSupport.h"
#include "stage/StageData.h"
#include "stage/StageFactory.h"

static void BM_StageGroupBuild(benchmark::State& state) {
  BenchEngine bench;
  platform::Engine& engine = bench.engine;
  engine.LoadScene("Game");
  engine.Iterate();

  const auto all = AllStageData::Load(StageRandomizer::allStageDataPath);
  std::vector<const StageData*> stages;
  if (all) {
    for (const auto& [level, list] : all->allStageDictionary) {
      for (const StageData& stage : list) stages.push_back(&stage);
    }
  }
  if (stages.empty()) {
    state.SkipWithError("no stages in the shipped assets");
    return;
  }
  StageFactory factory(nullptr);
  factory.backgroundTemplate = engine.FindTemplate("StageBackground");

  Samples build, startFrame;
  size_t next = 0;
  for (auto _ : state) {
    const StageData& stage = *stages[next++ % stages.size()];
    const auto began = Samples::Clock::now();
    platform::GameObject& group = factory.BuildGroup(4, &stage);
    build.Record(state, Samples::Clock::now() - began);

    // The frame after: the new parts start there. The group goes at its end, ready for the next.
    engine.scene().Remove(group);
    const auto frameBegan = Samples::Clock::now();
    engine.Iterate();
    startFrame.Add(Samples::Clock::now() - frameBegan);
  }
  state.counters["stages"] = static_cast<double>(stages.size());
  state.counters["median_build_us"] = build.MedianMicros();
  state.counters["max_build_us"] = build.MaxMicros();
  state.counters["median_next_frame_us"] = startFrame.MedianMicros();
}
BENCHMARK(BM_StageGroupBuild)->UseManualTime()->MinTime(1.0);
