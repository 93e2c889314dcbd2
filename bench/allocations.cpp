// Heap allocations in a steady frame of play. Goal: none. A steady frame is one in which no object
// is made, no component starts (a panel shown for the first time sets itself up) and the game
// state stays as it was: stage-group builds, a burst of effects spawned as a line breaks, game
// overs and scene loads may allocate, nothing else may. Taps and their sounds, obstacles moving,
// and effects ending and leaving the scene are all steady. Run for a few seeds, since the rare
// frames differ from course to course.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "BenchSupport.h"
#include "app/AutoPlayer.h"
#include "flow/GameManager.h"
#include "platform/core/Random.h"

namespace {
// Counts while switched on; this benchmark binary's own replacement of the global allocator.
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
// GCC cannot see that every new above is malloc, and warns of a mismatch that is not there.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

static void BM_SteadyFrameAllocations(benchmark::State& state) {
  platform::Random::Seed(static_cast<std::uint64_t>(state.range(0)));
  BenchEngine bench;
  platform::Engine& engine = bench.engine;
  engine.LoadScene("Game");
  AutoPlayer autoplayer;
  // Past the scene's start, its first stage groups and the caches that fill in the first seconds.
  for (int i = 0; i < 300; ++i) {
    autoplayer.Step(engine);
    engine.Iterate();
  }
  long steadyFrames = 0, framesThatAllocated = 0, steadyAllocations = 0;
  for (auto _ : state) {
    platform::Scene& scene = engine.scene();
    const auto made = scene.objectsMade();
    const auto starts = scene.startsRun();
    const GameManager* game = GameManager::Instance();
    const GameState before = game ? game->GetCurrentState() : GameState::Start;
    autoplayer.Step(engine);
    allocations = 0;
    counting = true;
    engine.Iterate();
    counting = false;
    const long n = allocations.load();
    game = GameManager::Instance();
    const bool steady =
        scene.objectsMade() == made && scene.startsRun() == starts && game && game->GetCurrentState() == before;
    if (!steady) continue;
    ++steadyFrames;
    steadyAllocations += n;
    if (n > 0) ++framesThatAllocated;
  }
  state.counters["steady_frames"] = static_cast<double>(steadyFrames);
  state.counters["steady_frames_that_allocated"] = static_cast<double>(framesThatAllocated);
  state.counters["allocations_per_steady_frame"] =
      steadyFrames ? static_cast<double>(steadyAllocations) / static_cast<double>(steadyFrames) : 0;
}
BENCHMARK(BM_SteadyFrameAllocations)->Arg(11)->Arg(1)->Arg(3)->Iterations(3000);
