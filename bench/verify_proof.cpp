// What checking one run proof costs, both ways a ranking server could check it: plimbo-verify
// started for the proof (what server/verifier.js does: a process start, the assets read, the
// play), and VerifyRun called again in a process that stays up (the play alone). The proof is one
// the game wrote, e.g. of a five-minute run:
//   build/plimbo --headless --autoplay --until-game-over --seed 6 --bot-reaction 0.006
//       --bot-noise 0.001 --frames 24000 --data-dir /tmp/d --lang en --proof /tmp/long.json
//   build/bench/plimbo_verify_bench --proof=/tmp/long.json [--assets=DIR] [Google Benchmark flags]
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "proof/RunProof.h"
#include "verify/Verifier.h"

extern char** environ;

namespace {

std::string proofFile;
std::string assets = PLIMBO_ASSETS_DIR;

// In the process: parsed and played, as the verifier's main does after reading its input.
void BM_VerifyInProcess(benchmark::State& state) {
  std::ifstream in(proofFile, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Verdict verdict;
  for (auto _ : state) {
    verdict = VerifyRun(RunProof::Parse(text), assets);
    if (!verdict.ok) state.SkipWithError(("the proof is refused: " + verdict.reason).c_str());
  }
  state.counters["steps"] = static_cast<double>(verdict.gameOverStep);
}
BENCHMARK(BM_VerifyInProcess)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A process per proof, with the limits the server gives it.
void BM_VerifySpawned(benchmark::State& state) {
  const std::string program = PLIMBO_VERIFY_PROGRAM;
  std::vector<std::string> args = {program, "--assets", assets, "--cpu-seconds", "10", "--memory-mb", "512", proofFile};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &quiet, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("plimbo-verify does not start");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("plimbo-verify refused the proof");
  }
  posix_spawn_file_actions_destroy(&quiet);
}
BENCHMARK(BM_VerifySpawned)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  platform::Log::SetEcho(false);
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--proof=", 8) == 0) {
      proofFile = argv[i] + 8;
    } else if (std::strncmp(argv[i], "--assets=", 9) == 0) {
      assets = argv[i] + 9;
    } else {
      rest.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  if (proofFile.empty()) {
    std::fprintf(stderr, "usage: plimbo_verify_bench --proof=FILE [--assets=DIR] [benchmark flags]\n");
    return 2;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
