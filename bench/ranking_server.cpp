// The online ranking against a real Parse Server on PostgreSQL holding 100,000 records (or
// --records=N, up to 10^7): how long the board query, the own-rank count for the top, median and
// last player, and a score save take end to end (median, max; goal: each under 10 ms at 10^7), and
// what the main thread pays to issue a request and to run its completion (goal: under 50 µs each,
// so that nothing on the frame waits for the network).
//
// Starts a throw-away server of its own (the tests' fixture script), seeds it through SQL (one
// record per user is the server's rule, so the records belong to nobody, as records made before
// that rule do), and stops it at the end. Listing the benchmarks starts nothing. Not part of
// ctest: it takes about a minute at 10^5 records, some more for the seeding at 10^7.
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
  std::shared_ptr<CloudObject> mine;  // the bench's own record, for the saves
  std::string masterKey;              // the throw-away server's, for the score saves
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

std::string Slurp(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// The records straight into PostgreSQL, scores spread over 0..1,000,000 (the same every run),
// then the server's own migration again, which rebuilds the per-score counts from them. One
// signed-in installation of the bench's own makes its record through the server, for the saves.
bool Seed(Server& s) {
  auto mine = std::make_shared<CloudObject>("HighScore");
  mine->Set("Name", std::string("bench"));
  mine->Set("Score", 0);
  bool ok = false;
  s.client->Save(mine, [&](std::optional<BackendError> e) { ok = !e; });
  Settle(*s.client);
  if (!ok) return false;
  s.mine = mine;

  const std::filesystem::path data = Slurp(s.dir / "data.path");
  s.masterKey = Slurp(data / "master.key");
  const std::filesystem::path cluster = Slurp(data / "pg.dir");
  std::ifstream pid(cluster / "postmaster.pid");
  std::string line, port;
  for (int i = 0; i < 4 && std::getline(pid, line); ++i) port = line;
  const std::filesystem::path pass = s.dir / "bench.pgpass";
  {
    std::ofstream out(pass);
    out << "127.0.0.1:" << port << ":plimbo:plimbo:" << Slurp(data / "pg.app.password") << "\n";
  }
  std::filesystem::permissions(pass, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const std::filesystem::path sql = s.dir / "seed.sql";
  {
    std::ofstream out(sql);
    out << "SET client_min_messages = warning;\n"
           "SELECT setseed(0.7);\n"
           "ALTER TABLE \"HighScore\" DISABLE TRIGGER highscore_counts_follow;\n"
           "INSERT INTO \"HighScore\" (\"objectId\", \"Name\", \"Score\", _rperm, _wperm, \"createdAt\", \"updatedAt\")\n"
           "  SELECT 's' || lpad(to_hex(g), 9, '0'), 'seed-' || g, floor(random() * 1000001), '{*}', '{}', now(), now()\n"
           "  FROM generate_series(1, "
        << s.records - 1
        << ") AS g;\n"
           "ALTER TABLE \"HighScore\" ENABLE TRIGGER highscore_counts_follow;\n"
           "\\i '" << PLIMBO_SOURCE_DIR << "/server/migrate.sql'\n"
           "ANALYZE \"HighScore\";\n"
           "SELECT max(\"Score\")::int FROM \"HighScore\";\n";
  }
  const std::filesystem::path top = s.dir / "top.txt";
  const std::string psql = "PGPASSFILE='" + pass.string() + "' psql -X -q -tA -v ON_ERROR_STOP=1 -h 127.0.0.1 -p " + port +
                           " -U plimbo -d plimbo -f '" + sql.string() + "' > '" + top.string() + "'";
  const auto began = std::chrono::steady_clock::now();
  if (std::system(psql.c_str()) != 0) {
    std::fprintf(stderr, "seeding through SQL failed: %s\n", psql.c_str());
    return false;
  }
  const std::string topText = Slurp(top);
  s.topScore = std::atoi(topText.substr(topText.rfind('\n') + 1).c_str());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::fprintf(stderr, "seeded %d records in %.1f s (top score %d)\n", s.records, seconds, s.topScore);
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

// The own rank: records above a best score at the given per mille of the top score (999: a top
// player, 500: the median, 0: the last). The server answers from its per-score counts, so a low
// score (a new player) costs no more than a high one.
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

// A score save: the bench's own record raised by one, request to completion (one row, the "Score"
// index and one row of the per-score counts). Through the master key: a player's own higher score
// needs its run, whose check plimbo_verify_bench measures on its own.
static void BM_ScoreSave(benchmark::State& state) {
  Samples t;
  static int score = 0;
  const std::vector<std::string> headers = {"X-Parse-Application-Id: " + server->settings.appId,
                                            "X-Parse-Master-Key: " + server->masterKey,
                                            "Content-Type: application/json"};
  const std::string path = "/parse/classes/HighScore/" + server->mine->objectId();
  for (auto _ : state) {
    const std::string body = "{\"Score\":" + std::to_string(++score) + "}";
    const auto began = Samples::Clock::now();
    const httpstub::Response r = httpstub::Request(server->port, "PUT", path, headers, body);
    t.Record(state, Samples::Clock::now() - began);
    if (r.status != 200) state.SkipWithError(("a save failed: " + r.body).c_str());
  }
  state.counters["median_ms"] = t.MedianMicros() / 1000;
  state.counters["max_ms"] = t.MaxMicros() / 1000;
}
BENCHMARK(BM_ScoreSave)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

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
  bool listing = false;
  for (char* arg : args) listing = listing || std::string(arg).rfind("--benchmark_list_tests", 0) == 0;
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (listing) {
    benchmark::RunSpecifiedBenchmarks();
    return 0;
  }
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
