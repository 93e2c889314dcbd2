// The cost of building one stage group, taken in turn from every shipped stage, inside a running
// Game scene. Goal: a median under 200 µs, so that a new group never costs a visible frame.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Samples.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/headless/HeadlessBackend.h"
#include "scenes/Scenes.h"
#include "stage/StageData.h"
#include "stage/StageDecoder.h"

static void BM_StageGroupBuild(benchmark::State& state) {
  platform::Log::SetEcho(false);
  platform::HeadlessBackend backend(1.0f / 60.0f);
  platform::Engine engine(backend);
  engine.services().assets = std::make_unique<platform::AssetStore>(PLIMBO_ASSETS_DIR);
  RegisterGameContent(engine);
  engine.LoadScene("Game");
  engine.Iterate();

  const auto all = AllStageData::Load("Data/AllStageData");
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
  const platform::Template* background = engine.FindTemplate("StageBackground");

  Samples build, startFrame;
  size_t next = 0;
  for (auto _ : state) {
    const StageData& stage = *stages[next++ % stages.size()];
    const auto began = Samples::Clock::now();
    platform::GameObject& group = engine.scene().CreateObject("StageGroup4");
    group.transform().setPosition({0, 60, 0});
    DecodeManager::DecodeFromStageData(stage, &group);
    if (background) engine.scene().Spawn(*background, &group);
    const auto built = Samples::Clock::now();
    build.Add(built - began);
    state.SetIterationTime(std::chrono::duration<double>(built - began).count());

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
