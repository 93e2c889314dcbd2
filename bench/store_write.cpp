// What saved data costs: one durable store write, and the whole frame in which a run ends (it
// writes the previous and the best score). Goal: the game-over frame stays well inside a 60 Hz
// frame (16,667 µs), so saving never shows as a stutter.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <time.h>
#include <unistd.h>

#include "BenchSupport.h"
#include "flow/GameManager.h"
#include "platform/services/SqliteStore.h"

namespace {
double ThreadCpuMicros() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// A store file of its own in the temporary folder, removed with the folder afterwards.
struct BenchFolder {
  explicit BenchFolder(const char* what)
      : path(std::filesystem::temp_directory_path() /
             ("plimbo-bench-" + std::string(what) + "-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(path);
  }
  ~BenchFolder() { std::filesystem::remove_all(path); }
  std::string Store() const { return (path / "store.sqlite").string(); }
  std::filesystem::path path;
};
}  // namespace

static void BM_StoreWrite(benchmark::State& state) {
  platform::Log::SetEcho(false);
  BenchFolder folder("write");
  auto store = platform::SqliteStore::Open(folder.Store());
  if (!store) {
    state.SkipWithError("no store could be opened");
    return;
  }
  Samples writes;
  double value = 0;
  for (auto _ : state) {
    const auto began = Samples::Clock::now();
    store->SetFloat("HighScore", value += 1);
    writes.Record(state, Samples::Clock::now() - began);
  }
  state.counters["median_write_us"] = writes.MedianMicros();
  state.counters["max_write_us"] = writes.MaxMicros();
}
BENCHMARK(BM_StoreWrite)->UseManualTime()->MinTime(1.0);

// One run per iteration: start, one tap, then a fall out of the view; only the frame in which
// the state turns to GameOver is timed. With a data folder, as in play: that frame also draws and
// reads the screen capture (whose PNG is then encoded on a worker, outside the timing).
static void BM_GameOverFrame(benchmark::State& state) {
  BenchEngine bench(true);
  platform::Engine& engine = bench.engine;
  BenchFolder folder("game-over");
  engine.services().dataFolder = folder.path.string();
  auto store = platform::SqliteStore::Open(folder.Store());
  if (!store) {
    state.SkipWithError("no store could be opened");
    return;
  }
  platform::KeyValueStore& saved = *store;
  engine.services().store = std::move(store);

  Samples frames, cpuTimes;
  for (auto _ : state) {
    // Past the first play, and any score a new best: the run ends with both of its writes.
    saved.SetInt("IsFirstPlay", 0);
    saved.SetFloat("HighScore", -1);
    engine.LoadScene("Game");
    engine.Iterate();
    platform::InputEvent tap;
    tap.kind = platform::InputEvent::Kind::PointerDown;
    tap.position = {0.5f, 0.42f};
    engine.QueueInput(tap);
    bool ended = false;
    for (int frame = 0; frame < 3000 && !ended; ++frame) {
      const auto began = Samples::Clock::now();
      const double cpuBegan = ThreadCpuMicros();
      engine.Iterate();
      const auto done = Samples::Clock::now();
      const double cpu = ThreadCpuMicros() - cpuBegan;
      const GameManager* game = GameManager::Instance();
      ended = game && game->GetCurrentState() == GameState::GameOver;
      if (ended) {
        frames.Record(state, done - began);
        cpuTimes.Add(std::chrono::duration_cast<Samples::Clock::duration>(std::chrono::duration<double, std::micro>(cpu)));
      }
    }
    engine.FinishCaptures();
    if (!ended) {
      state.SkipWithError("the run never ended");
      return;
    }
  }
  state.counters["median_game_over_frame_us"] = frames.MedianMicros();
  state.counters["max_game_over_frame_us"] = frames.MaxMicros();
  // The main thread's own work, without its waits for the disk (the store's durable writes).
  state.counters["median_main_thread_cpu_us"] = cpuTimes.MedianMicros();
  state.counters["max_main_thread_cpu_us"] = cpuTimes.MaxMicros();
}
BENCHMARK(BM_GameOverFrame)->UseManualTime()->Iterations(50);
