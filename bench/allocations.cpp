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
#include "platform/sdl/SdlCanvas.h"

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

namespace {

// The headless backend, except that every frame is drawn as the program's window draws it: SDL's
// software renderer at 540 x 960, onto a plain surface so that no display is needed.
class DrawingBackend : public platform::HeadlessBackend {
 public:
  DrawingBackend() {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_RGBA32);
    if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (renderer_) canvas_ = std::make_unique<platform::SdlCanvas>(renderer_, PLIMBO_ASSETS_DIR);
  }
  ~DrawingBackend() override {
    canvas_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
  }
  bool ready() const { return canvas_ != nullptr; }
  bool WantsDraw(bool) const override { return true; }
  void Draw(const platform::DrawList& list) override { canvas_->Draw(list, 540, 960); }

 private:
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<platform::SdlCanvas> canvas_;
};

void CountSteadyFrames(benchmark::State& state, platform::Engine& engine) {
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

}  // namespace

static void BM_SteadyFrameAllocations(benchmark::State& state) {
  platform::Random::Seed(static_cast<std::uint64_t>(state.range(0)));
  BenchEngine bench;
  CountSteadyFrames(state, bench.engine);
}
BENCHMARK(BM_SteadyFrameAllocations)->Arg(11)->Arg(1)->Arg(3)->Iterations(3000);

// The same, with the drawing: the canvas's own lists, text and shape caches count too. Only
// malloc through operator new is counted, so SDL's own C allocations are not; they are SDL's.
static void BM_SteadyFrameAllocationsDrawn(benchmark::State& state) {
  platform::Random::Seed(11);
  DrawingBackend backend;
  if (!backend.ready()) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  platform::Engine engine(backend);
  platform::Log::SetEcho(false);
  engine.services().assets = std::make_unique<platform::AssetStore>(PLIMBO_ASSETS_DIR);
  RegisterGameContent(engine);
  CountSteadyFrames(state, engine);
}
BENCHMARK(BM_SteadyFrameAllocationsDrawn)->Iterations(3000);
