// plimbo-verify: plays a run proof on the game's own simulation and prints what it came to, as
// one JSON line. The ranking server runs it for every score it is sent.

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <new>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/core/JsonInput.h"
#include "platform/core/Log.h"
#include "proof/RunProof.h"
#include "verify/Verifier.h"

namespace {

// The JSON keys and exit statuses promised here are written out again in main, so the two must
// change together.
constexpr const char* kUsage =
    "usage: plimbo-verify [--assets DIR] [--cpu-seconds N] [--memory-mb N] [--trace] [FILE | -]\n"
    "       plimbo-verify --version\n"
    "Plays the run proof in FILE (standard input for - or none) on the simulation and prints one\n"
    "JSON line: {\"ok\":true,\"score\":…,\"maxHeight\":…,\"gameOverStep\":…} for a run, or\n"
    "{\"ok\":false,\"reason\":\"…\"} for anything else. Exit status 0 for a run, 1 for a proof\n"
    "that is not one, 2 for a call that cannot be carried out.\n"
    "  --assets DIR       the course assets to play on (default: the build's)\n"
    "  --cpu-seconds N    stop (killed by the system) after N seconds of CPU time\n"
    "  --memory-mb N      at most N MiB of address space\n"
    "  --trace            for a run, also \"trace\":[…]: the player's height at each physics step,\n"
    "                     from the first to the last game over's, as the shortest texts of floats\n"
    "  --version          the simulation's version and the assets' fingerprint, as JSON\n";

// Sets a limit of this process to `value` times `unit`, soft and hard alike. False when the text
// is not a whole number above 0 or the system refuses the limit. With a unit of 1048576, "512"
// becomes 536870912 bytes.
bool Limit(int resource, const char* value, rlim_t unit) {
  char* end = nullptr;
  const long long n = std::strtoll(value, &end, 10);
  // strtoll leaves `end` at the first character it did not use, so "10s" fails here instead of
  // passing as 10.
  if (!end || *end != '\0' || n <= 0) return false;
  const rlimit limit{static_cast<rlim_t>(n) * unit, static_cast<rlim_t>(n) * unit};
  return setrlimit(resource, &limit) == 0;
}

// Writes to standard error, which leaves standard output to the results, and returns the exit
// status so that main can return the call itself.
int Usage(const std::string& why) {
  std::cerr << "plimbo-verify: " << why << "\n" << kUsage;
  return 2;
}

// A reason may quote what a proof said: bytes that are no UTF-8 are printed as U+FFFD, never
// thrown over.
void Print(const nlohmann::json& line) {
  std::cout << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
}

// Out of memory (a --memory-mb too small for the proof, or for the checker itself): a verdict still,
// written without asking for any more memory.
int OutOfMemory() {
  static constexpr char kLine[] = "{\"ok\":false,\"reason\":\"the checker ran out of memory\"}\n";
  std::cout.flush();
  [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, kLine, sizeof kLine - 1);
  return 1;
}

int Verify(const std::string& file, const std::string& assets, bool trace) {
  // One byte past the limit is enough to know a proof is too long.
  std::string text;
  {
    std::ifstream in;
    std::istream* from = &std::cin;
    if (file != "-") {
      in.open(file, std::ios::binary);
      if (!in) return Usage("cannot read " + file);
      from = &in;
    }
    text = platform::ReadAtMost(*from, RunProof::kMaxBytes);
  }
  Verdict verdict;
  try {
    verdict = VerifyRun(RunProof::Parse(text), assets);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    verdict.reason = e.what();
  }
  if (!verdict.ok) {
    nlohmann::json line = {{"ok", false}, {"reason", verdict.reason}};
    if (verdict.gameOverStep >= 0) line["gameOverStep"] = verdict.gameOverStep;
    Print(line);
    return 1;
  }
  // The figures as JSON numbers of their float values: the reader compares them with its claim.
  const nlohmann::json line = {{"ok", true}, {"score", verdict.score}, {"maxHeight", verdict.maxHeight}, {"gameOverStep", verdict.gameOverStep}};
  if (!trace) {
    Print(line);
    return 0;
  }
  // The trace in its own text, which reads back as the very floats; the keys stay in name order.
  std::string figures = line.dump();
  figures.pop_back();
  std::cout << figures << ",\"trace\":" << verdict.trace.Write() << "}" << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  platform::Log::SetEcho(false);
  std::string assets = PLIMBO_ASSETS_DIR;
  std::string file = "-";
  bool version = false, fileGiven = false, trace = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--version") {
      version = true;
    } else if (arg == "--trace") {
      trace = true;
    } else if (arg == "--assets" && hasValue) {
      assets = argv[++i];
    } else if (arg == "--cpu-seconds" && hasValue) {
      if (!Limit(RLIMIT_CPU, argv[++i], 1)) return Usage("--cpu-seconds wants a whole number of seconds above 0");
    } else if (arg == "--memory-mb" && hasValue) {
      if (!Limit(RLIMIT_AS, argv[++i], rlim_t{1} << 20)) return Usage("--memory-mb wants a whole number of MiB above 0");
    } else if ((arg == "-" || !arg.starts_with("-")) && !fileGiven) {
      file = std::string(arg);
      fileGiven = true;
    } else {
      return Usage("unknown or incomplete option " + std::string(arg));
    }
  }
  if (version) {
    Print({{"simulation", SimulationVersion()}, {"assets", CourseAssetsFingerprint(assets)}});
    return 0;
  }

  try {
    return Verify(file, assets, trace);
  } catch (const std::bad_alloc&) {
    return OutOfMemory();
  } catch (const std::exception& e) {
    // Anything else that escapes is still a verdict, never an abort.
    try {
      Print({{"ok", false}, {"reason", std::string("the checker failed: ") + e.what()}});
    } catch (const std::bad_alloc&) {
      return OutOfMemory();
    }
    return 1;
  }
}
