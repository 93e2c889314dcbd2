// Three ghosts in a frame of play, against the frame's simulation (a headless Iterate of the Game
// scene under the planning bot, the bot's own thinking left out). Goal: what the ghosts add to a
// frame's draw list (looking them up by step, their balls, trails and names) under 10 % of the
// simulation's time. Also reported: what drawing those items alone costs SDL's software renderer
// at 540 x 960 (the window's canvas on a machine without a GPU), the view drawn with them and with
// nothing in turn; with a GPU that work is the GPU's.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include "BenchSupport.h"
#include "app/AutoPlayer.h"
#include "platform/core/Random.h"
#include "platform/render/Camera.h"
#include "platform/sdl/SdlCanvas.h"
#include "presentation/GhostRunners.h"
#include "sim/RunTrace.h"

namespace {

using Clock = std::chrono::steady_clock;

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// The bot's own climb on the benchmark's seed, a little below and above, so that all three ghosts
// stay in view with their trails and names while the same run is played again.
std::vector<RunTrace> Climbs(int frames) {
  platform::Random::Seed(7);
  BenchEngine bench;
  bench.engine.LoadScene("Game");
  AutoPlayer autoplayer;
  for (int i = 0; i < frames; ++i) {
    autoplayer.Step(bench.engine);
    bench.engine.Iterate();
  }
  const RunTrace& own = RunTracer::InScene(bench.engine.scene())->trace();
  std::vector<RunTrace> climbs;
  for (const float offset : {-1.5f, 1.2f, 2.6f}) {
    RunTrace& t = climbs.emplace_back(own);
    for (float& y : t.heights) y += offset;
  }
  return climbs;
}

GhostRunners& AddGhosts(platform::Scene& scene, const std::vector<RunTrace>& climbs) {
  auto& ghosts = scene.CreateObject("GhostRunners").AddComponent<GhostRunners>();
  const char* names[] = {"ひとりめ", "second", "third"};
  for (std::size_t g = 0; g < climbs.size(); ++g) ghosts.Add({names[g], climbs[g]});
  return ghosts;
}

void BM_ThreeGhostsPerFrame(benchmark::State& state) {
  constexpr int kWarmFrames = 300, kFrames = 3000;
  const std::vector<RunTrace> climbs = Climbs(kWarmFrames + kFrames + 1);
  platform::Random::Seed(7);
  BenchEngine bench;
  platform::Engine& engine = bench.engine;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  if (!renderer) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  {
    platform::SdlCanvas canvas(renderer, PLIMBO_ASSETS_DIR);
    engine.LoadScene("Game");
    AutoPlayer autoplayer;
    for (int i = 0; i < kWarmFrames; ++i) {
      autoplayer.Step(engine);
      engine.Iterate();
    }
    platform::Ref<GhostRunners> ghosts;
    platform::DrawList frame, alone, empty;
    double simulation = 0, listing = 0;
    Samples drawnAlone, drawnEmpty;
    bool aloneFirst = false;
    long shown = 0;
    for (auto _ : state) {
      // A restart after a game over loads the scene again, and the ghosts with it.
      if (!ghosts) ghosts = platform::Ref<GhostRunners>(&AddGhosts(engine.scene(), climbs));
      autoplayer.Step(engine);
      auto t = Clock::now();
      engine.Iterate();
      simulation += Micros(Clock::now() - t);
      const platform::Camera* cam = platform::Camera::Main();
      if (!cam) continue;
      frame.Clear();
      engine.renderer().BuildWorld(*cam, frame, engine.interpolation());
      t = Clock::now();
      ghosts->Draw(frame);
      listing += Micros(Clock::now() - t);
      // What drawing the ghosts' items costs, apart from the rest of the frame: the same view
      // drawn with them alone and with nothing, in turn, so that neither has the warmer caches.
      for (platform::DrawList* list : {&alone, &empty}) {
        list->Clear();
        list->background = frame.background;
        list->cameraCenter = frame.cameraCenter;
        list->viewHeight = frame.viewHeight;
      }
      ghosts->Draw(alone);
      shown += std::count_if(alone.world.begin(), alone.world.end(), [&alone](const platform::DrawItem& i) {
                 return std::abs(i.center.y - alone.cameraCenter.y) < alone.viewHeight / 2;
               }) >= 3;
      aloneFirst = !aloneFirst;
      for (const platform::DrawList* list : {aloneFirst ? &alone : &empty, aloneFirst ? &empty : &alone}) {
        t = Clock::now();
        canvas.Draw(*list, 540, 960);
        (list == &alone ? drawnAlone : drawnEmpty).Add(Clock::now() - t);
      }
    }
    const double n = static_cast<double>(state.iterations());
    const double sim = simulation / n, list = listing / n;
    const double drawn = drawnAlone.MedianMicros() - drawnEmpty.MedianMicros();
    state.counters["simulation_us"] = sim;
    state.counters["ghosts_list_us"] = list;
    state.counters["ghosts_drawn_us"] = drawn;
    state.counters["ghosts_pct_of_simulation"] = 100 * list / sim;
    state.counters["shown_frames"] = static_cast<double>(shown);
  }
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}
BENCHMARK(BM_ThreeGhostsPerFrame)->Iterations(3000)->Unit(benchmark::kMicrosecond);

}  // namespace
