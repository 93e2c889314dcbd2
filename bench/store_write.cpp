// What saved data costs: one durable store write, and the whole frame in which a run ends (it
// writes the previous and the best score). Goal: the game-over frame stays well inside a 60 Hz
// frame (16,667 µs), so saving never shows as a stutter.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "BenchSupport.h"
#include "flow/GameManager.h"
#include "platform/services/SqliteStore.h"

namespace {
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
// the state turns to GameOver is timed.
static void BM_GameOverFrame(benchmark::State& state) {
  BenchEngine bench;
  platform::Engine& engine = bench.engine;
  BenchFolder folder("game-over");
  auto store = platform::SqliteStore::Open(folder.Store());
  if (!store) {
    state.SkipWithError("no store could be opened");
    return;
  }
  platform::KeyValueStore& saved = *store;
  engine.services().store = std::move(store);

  Samples frames;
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
      engine.Iterate();
      const auto done = Samples::Clock::now();
      const GameManager* game = GameManager::Instance();
      ended = game && game->GetCurrentState() == GameState::GameOver;
      if (ended) frames.Record(state, done - began);
    }
    if (!ended) {
      state.SkipWithError("the run never ended");
      return;
    }
  }
  state.counters["median_game_over_frame_us"] = frames.MedianMicros();
  state.counters["max_game_over_frame_us"] = frames.MaxMicros();
}
BENCHMARK(BM_GameOverFrame)->UseManualTime()->Iterations(50);
