// The online ranking against a real Parse Server on PostgreSQL holding 100,000 records: how long
// the board query and the own-rank count take end to end (median, max), and what the main thread
// pays to issue a request and to run its completion (goal: under 50 µs each, so that nothing on the
// frame waits for the network).
//
// Starts a throw-away server of its own (the tests' fixture script), seeds it through the REST
// batch endpoint, and stops it at the end. Not part of ctest: it takes about a minute.
//   build/bench/plimbo_ranking_bench [--records=N] [Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>
#include <unistd.h>

#include "../tests/HttpStub.h"
#include "BenchSupport.h"
#include "platform/net/ParseMobileBackend.h"

using namespace platform;
using nlohmann::json;

namespace {

struct Server {
  std::filesystem::path dir;
  ParseSettings settings;
  int port = 0;
  MemoryKeyValueStore store;
  std::unique_ptr<ParseMobileBackend> client;
  int records = 100000;
  int topScore = 0;
};
Server* server = nullptr;

std::string FixtureScript() { return std::string(PLIMBO_SOURCE_DIR) + "/tests/parse/server_fixture.sh"; }

bool Start(Server& s) {
  s.dir = std::filesystem::temp_directory_path() / ("plimbo-ranking-bench-" + std::to_string(getpid()));
  const std::string command = "bash '" + FixtureScript() + "' start '" + s.dir.string() + "'";
  if (std::system(command.c_str()) != 0) return false;
  std::ifstream in(s.dir / "endpoint.json");
  const json e = json::parse(in, nullptr, false);
  if (!e.is_object()) return false;
  s.settings.serverUrl = e["url"];
  s.settings.appId = e["appId"];
  s.settings.clientKey = e["clientKey"];
  s.port = std::stoi(s.settings.serverUrl.substr(s.settings.serverUrl.rfind(':') + 1));
  s.client = std::make_unique<ParseMobileBackend>(s.settings, s.store);
  return true;
}

void Stop(Server& s) {
  s.client.reset();
  const std::string command = "bash '" + FixtureScript() + "' stop '" + s.dir.string() + "'";
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "the bench server did not stop cleanly\n");
  std::filesystem::remove_all(s.dir);
}

void Settle(ParseMobileBackend& client) {
  while (client.pending() > 0) {
    client.Poll();
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
}

// One signed-in user writes every record, 500 to a batch request, scores spread over 0..1,000,000.
bool Seed(Server& s) {
  auto first = std::make_shared<CloudObject>("HighScore");
  first->Set("Name", std::string("seed"));
  first->Set("Score", 0);
  bool ok = false;
  s.client->Save(first, [&](std::optional<BackendError> e) { ok = !e; });
  Settle(*s.client);
  if (!ok) return false;
  const std::string token = s.store.GetString(kParseSessionKey).value_or("");
  const std::vector<std::string> headers = {"X-Parse-Application-Id: " + s.settings.appId,
                                            "X-Parse-Client-Key: " + s.settings.clientKey,
                                            "X-Parse-Session-Token: " + token};
  std::mt19937 random(7);
  std::uniform_int_distribution<int> score(0, 1000000);
  const auto began = std::chrono::steady_clock::now();
  for (int done = 1; done < s.records;) {
    json requests = json::array();
    for (int i = 0; i < 500 && done < s.records; ++i, ++done) {
      const int v = score(random);
      s.topScore = std::max(s.topScore, v);
      requests.push_back({{"method", "POST"},
                          {"path", "/parse/classes/HighScore"},
                          {"body", {{"Name", "seed-" + std::to_string(done)}, {"Score", v}}}});
    }
    auto r = httpstub::Request(s.port, "POST", "/parse/batch", headers, json{{"requests", requests}}.dump());
    if (r.status != 200 || r.body.find("\"error\"") != std::string::npos) {
      std::fprintf(stderr, "seeding failed: HTTP %d %.200s\n", r.status, r.body.c_str());
      return false;
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::fprintf(stderr, "seeded %d records in %.1f s\n", s.records, seconds);
  return true;
}

}  // namespace

// The board: the best 30 by falling Score, request to completion.
static void BM_BoardQuery(benchmark::State& state) {
  Samples t;
  for (auto _ : state) {
    const auto began = Samples::Clock::now();
    std::size_t rows = 0;
    server->client->Find(CloudQuery("HighScore").OrderByDescending("Score").SetLimit(30),
                         [&](std::vector<CloudObject> r, std::optional<BackendError>) { rows = r.size(); });
    Settle(*server->client);
    t.Record(state, Samples::Clock::now() - began);
    if (rows != 30) state.SkipWithError("the board came back short");
  }
  state.counters["median_ms"] = t.MedianMicros() / 1000;
  state.counters["max_ms"] = t.MaxMicros() / 1000;
}
BENCHMARK(BM_BoardQuery)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

// The own rank: records above a best score at the given per mille of the top score. The count
// walks the index from the best downward, so a low score (a new player) is the dear case.
static void BM_OwnRankCount(benchmark::State& state) {
  const double best = server->topScore * (static_cast<double>(state.range(0)) / 1000.0);
  Samples t;
  int above = 0;
  for (auto _ : state) {
    const auto began = Samples::Clock::now();
    server->client->Count(CloudQuery("HighScore").WhereGreaterThan("Score", best),
                          [&](int n, std::optional<BackendError>) { above = n; });
    Settle(*server->client);
    t.Record(state, Samples::Clock::now() - began);
  }
  state.counters["records_above"] = above;
  state.counters["median_ms"] = t.MedianMicros() / 1000;
  state.counters["max_ms"] = t.MaxMicros() / 1000;
}
BENCHMARK(BM_OwnRankCount)->Arg(999)->Arg(900)->Arg(500)->Arg(0)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

// The main thread's share of a request: copying what to send and handing it to the worker.
static void BM_IssueRequest(benchmark::State& state) {
  Samples t;
  for (auto _ : state) {
    const auto began = Samples::Clock::now();
    server->client->Find(CloudQuery("HighScore").OrderByDescending("Score").SetLimit(30),
                         [](std::vector<CloudObject>, std::optional<BackendError>) {});
    t.Record(state, Samples::Clock::now() - began);
    state.PauseTiming();
    Settle(*server->client);
    state.ResumeTiming();
  }
  state.counters["median_us"] = t.MedianMicros();
  state.counters["max_us"] = t.MaxMicros();
}
BENCHMARK(BM_IssueRequest)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

// The main thread's share of an answer: the poll that hands a board of 30 records to its completion.
static void BM_RunCompletion(benchmark::State& state) {
  Samples t;
  for (auto _ : state) {
    std::size_t rows = 0;
    server->client->Find(CloudQuery("HighScore").OrderByDescending("Score").SetLimit(30),
                         [&](std::vector<CloudObject> r, std::optional<BackendError>) { rows = r.size(); });
    for (;;) {
      const auto began = Samples::Clock::now();
      server->client->Poll();
      const auto took = Samples::Clock::now() - began;
      if (server->client->pending() == 0) {
        t.Record(state, took);
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    benchmark::DoNotOptimize(rows);
  }
  state.counters["median_us"] = t.MedianMicros();
  state.counters["max_us"] = t.MaxMicros();
}
BENCHMARK(BM_RunCompletion)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  Log::SetEcho(false);
  Server s;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::string(argv[i]).rfind("--records=", 0) == 0) {
      s.records = std::max(2, std::atoi(argv[i] + 10));
    } else {
      args.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (!Start(s)) {
    std::fprintf(stderr, "the ranking server did not start\n");
    return 1;
  }
  server = &s;
  int status = 0;
  if (Seed(s)) {
    benchmark::RunSpecifiedBenchmarks();
  } else {
    status = 1;
  }
  benchmark::Shutdown();
  Stop(s);
  return status;
}
