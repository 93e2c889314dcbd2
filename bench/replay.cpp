// What replays and recordings cost, per input and per length of play. Goals: loading and playing
// grow linearly with the inputs; under 100 bytes of memory per input loaded; an hour of play
// (10^5 inputs) replayed headless in under 10 s; a recording that grows only by the inputs that
// can change a run, written without a copy of itself.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <streambuf>
#include <string>

#include "BenchSupport.h"
#include "app/AutoPlayer.h"
#include "app/Replay.h"

namespace {

// Down and up in turn, 36 ms apart: 10^5 inputs are an hour of play.
constexpr double kInputSpacing = 0.036;

RunRecord Synthetic(long inputs) {
  RunRecord r;
  r.program = "bench";
  r.frameSeconds = {1.0f / 60.0f};
  for (long i = 0; i < inputs; ++i) {
    platform::InputEvent e;
    e.kind = i % 2 ? platform::InputEvent::Kind::PointerUp : platform::InputEvent::Kind::PointerDown;
    e.position = {0.5f, 0.42f};
    e.time = 0.5 + kInputSpacing * static_cast<double>(i);
    r.AddInput(e);
  }
  r.seconds = 1 + kInputSpacing * static_cast<double>(inputs);
  r.frames = static_cast<long>(r.seconds * 60);
  return r;
}

std::string TempFile(const std::string& what) {
  return (std::filesystem::temp_directory_path() / ("plimbo-bench-" + what + "-" + std::to_string(getpid()) + ".json"))
      .string();
}

long ProcStatusKib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
  }
  return -1;
}

// How far the resident memory rises above where it stood while `work` runs: measured in a child
// process with the heap's free pages given back first and the kernel's high-water mark reset, so
// that what the benchmark did before cannot hide it. -1 where the kernel cannot say.
double PeakGrowthBytes(const std::function<void()>& work) {
  int pipe[2];
  if (::pipe(pipe) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    malloc_trim(0);
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    const long before = ProcStatusKib("VmRSS:");
    work();
    const long peak = ProcStatusKib("VmHWM:");
    const double grown = before < 0 || peak < 0 ? -1 : static_cast<double>(peak - before) * 1024;
    [[maybe_unused]] const auto n = write(pipe[1], &grown, sizeof grown);
    _exit(0);
  }
  close(pipe[1]);
  double grown = -1;
  if (read(pipe[0], &grown, sizeof grown) != sizeof grown) grown = -1;
  close(pipe[0]);
  waitpid(child, nullptr, 0);
  return grown;
}

double HeapInUse() {
  const struct mallinfo2 heap = mallinfo2();
  return static_cast<double>(heap.uordblks + heap.hblkhd);
}

// Counts what is written and keeps none of it.
class CountingBuffer : public std::streambuf {
 public:
  std::size_t bytes = 0;

 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override {
    bytes += static_cast<std::size_t>(n);
    return n;
  }
  int_type overflow(int_type c) override {
    ++bytes;
    return c;
  }
};

}  // namespace

// Reading a replay file of N inputs. Counters per input: the file's bytes, the heap the loaded
// record holds, and the peak rise of resident memory while it loads (the whole process's, so it
// carries the read buffer and the parser's few kilobytes too).
static void BM_ReplayLoad(benchmark::State& state) {
  platform::Log::SetEcho(false);
  const long n = state.range(0);
  const std::string file = TempFile("load");
  if (!Synthetic(n).Save(file)) {
    state.SkipWithError("cannot write the replay");
    return;
  }
  double held = 0, seconds = 0;
  for (auto _ : state) {
    const double before = HeapInUse();
    const auto began = Samples::Clock::now();
    RunRecord loaded = RunRecord::Load(file);
    seconds += std::chrono::duration<double>(Samples::Clock::now() - began).count();
    held = HeapInUse() - before;
    benchmark::DoNotOptimize(loaded.inputs.size());
  }
  const double inputs = static_cast<double>(n);
  const RunRecord record = RunRecord::Load(file);
  state.counters["file_bytes_per_input"] = static_cast<double>(std::filesystem::file_size(file)) / inputs;
  state.counters["held_bytes_per_input"] = held / inputs;
  state.counters["peak_bytes_per_input"] = PeakGrowthBytes([&] { benchmark::DoNotOptimize(RunRecord::Load(file).inputs.size()); }) / inputs;
  state.counters["ns_per_input"] = seconds * 1e9 / (inputs * static_cast<double>(state.iterations()));
  // Written out as a session's end writes it: the rise must not grow with the inputs.
  state.counters["write_peak_bytes"] = PeakGrowthBytes([&] {
    std::ofstream sink("/dev/null", std::ios::binary);
    record.Write(sink);
  });
  std::filesystem::remove(file);
}
BENCHMARK(BM_ReplayLoad)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Playing N inputs on the Game scene, headless at 60 Hz, for as long as they last (10^5: an
// hour). Counters: seconds of play replayed per second, and the time per input.
static void BM_ReplayPlay(benchmark::State& state) {
  const long n = state.range(0);
  const RunRecord record = Synthetic(n);
  long frames = 0;
  double seconds = 0;
  for (auto _ : state) {
    BenchEngine bench;
    bench.engine.LoadScene("Game");
    QueueRecordedInput(bench.engine, record);
    const auto began = Samples::Clock::now();
    for (frames = 0; frames < record.frames; ++frames) bench.engine.Iterate();
    seconds += std::chrono::duration<double>(Samples::Clock::now() - began).count();
    bench.engine.SetInputSource({});
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["play_seconds"] = static_cast<double>(frames) / 60;
  state.counters["us_per_input"] = seconds * 1e6 / (static_cast<double>(n) * iterations);
  state.counters["replayed_seconds_per_second"] = static_cast<double>(frames) / 60 * iterations / seconds;
}
BENCHMARK(BM_ReplayPlay)->Arg(10000)->Arg(100000)->Unit(benchmark::kSecond)->Iterations(1);

// A minute of the planning bot's play recorded, as a session records it. Counters per minute:
// inputs kept, the record's heap for them, the bytes written, and the peak rise of resident
// memory while the record is written out.
static void BM_RecordingPerMinute(benchmark::State& state) {
  constexpr int kMinute = 60 * 60;
  RunRecord record;
  for (auto _ : state) {
    record = RunRecord{};
    BenchEngine bench;
    AutoPlayer bot;
    RunRecorder recorder(bench.engine, record);
    bench.engine.LoadScene("Game");
    for (int frame = 0; frame < kMinute; ++frame) {
      bot.Step(bench.engine);
      bench.engine.Iterate();
    }
  }
  CountingBuffer counted;
  std::ostream out(&counted);
  record.Write(out);
  const double inputs = static_cast<double>(record.inputs.size());
  state.counters["inputs_per_minute"] = inputs;
  // A deque block of 512 bytes holds 21 of them.
  state.counters["held_bytes_per_minute"] = std::ceil(inputs / (512 / sizeof(RecordedInput))) * 512 +
                                            static_cast<double>(record.texts.capacity() +
                                                                record.states.size() * sizeof(RunRecord::StateLine));
  state.counters["written_bytes_per_minute"] = static_cast<double>(counted.bytes);
  state.counters["write_peak_bytes"] = PeakGrowthBytes([&] {
    std::ofstream sink("/dev/null", std::ios::binary);
    record.Write(sink);
  });
}
BENCHMARK(BM_RecordingPerMinute)->Unit(benchmark::kSecond)->Iterations(1);
