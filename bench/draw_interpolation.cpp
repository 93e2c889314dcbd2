// The drawn frame between two physics steps: the world's draw list with every sprite interpolated
// against the same list drawn as things stand (the frame before interpolation), and the poses kept
// around each step. Goal: no measurable difference in the list (within run-to-run noise) and a
// few microseconds a step for the poses.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "app/AutoPlayer.h"
#include "platform/core/Random.h"
#include "platform/render/Camera.h"
#include "platform/render/Sprite.h"

namespace {

// The Game scene a few seconds into an autoplayed run, so that the course and its sprites stand.
void Warm(BenchEngine& bench) {
  platform::Random::Seed(7);
  bench.engine.LoadScene("Game");
  AutoPlayer autoplayer;
  for (int i = 0; i < 300; ++i) {
    autoplayer.Step(bench.engine);
    bench.engine.Iterate();
  }
}

void BM_WorldDrawList(benchmark::State& state) {
  const bool interpolated = state.range(0) != 0;
  BenchEngine bench;
  Warm(bench);
  platform::Engine& engine = bench.engine;
  platform::Camera* cam = platform::Camera::Main();
  if (!interpolated) {
    for (platform::GameObject* o : engine.scene().FindAllWithTag("Gimmick")) {
      for (auto* s : o->GetComponentsInChildren<platform::SpriteRenderer>(true)) s->stepPose.valid = false;
    }
    for (auto* s : engine.scene().FindWithTag("Player")->GetComponentsInChildren<platform::SpriteRenderer>(true)) {
      s->stepPose.valid = false;
    }
    cam->stepPose.valid = false;
  }
  platform::DrawList list;
  for (auto _ : state) {
    list.Clear();
    engine.renderer().BuildWorld(*cam, list, 0.5f);
    benchmark::DoNotOptimize(list.world.data());
  }
  state.counters["items"] = static_cast<double>(list.world.size());
}
BENCHMARK(BM_WorldDrawList)->Arg(0)->Arg(1)->ArgName("interpolated")->MinTime(1.0);

void BM_StepPoses(benchmark::State& state) {
  BenchEngine bench;
  Warm(bench);
  platform::Renderer& renderer = bench.engine.renderer();
  for (auto _ : state) {
    renderer.BeginStep();
    renderer.EndSteps();
  }
}
BENCHMARK(BM_StepPoses)->MinTime(1.0);

}  // namespace
