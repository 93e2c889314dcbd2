/*
 * Drives the local ranking store through the asynchronous calls the game makes: a request is
 * handed over with a completion, and the completion runs inside a later Poll or Finish. Board
 * pairs a backend with a log capture and folds request and Poll into plain return values; tests
 * about timing, runs or the daily course call the backend directly. Once a run check is installed,
 * a raised score is stored only if the run sent with it makes that score. The check works off the
 * calling thread, so those saves are awaited with a Poll loop or Finish instead of a single Poll.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <fstream>

#include "Harness.h"
#include "platform/services/LocalMobileBackend.h"

using namespace platform;

namespace {

// A missing error alone cannot tell success from a completion that has not run yet, so ran is kept
// beside it and checked first where that matters.
struct Saved {
  bool ran = false;
  std::optional<BackendError> error;
};

// The object has no identifier yet, so saving it creates a record; tests that update one build a
// bare object and set the identifier themselves.
std::shared_ptr<CloudObject> Record(const std::string& name, std::int32_t score) {
  auto o = std::make_shared<CloudObject>("HighScore");
  o->Set("Name", name);
  o->Set("Score", score);
  return o;
}

// A board on one file, answered the way the game reads it: names by falling score.
struct Board {
  explicit Board(const std::string& path = "") : backend(path) {}

  // The message is streamed only when the check fails, which is when there is an error to read it
  // from. The identifier is there to return because SaveNow has already polled.
  std::string Create(const std::string& name, std::int32_t score) {
    auto o = Record(name, score);
    Saved s = SaveNow(o);
    EXPECT_FALSE(s.error) << s.error->message;
    return o->objectId();
  }
  // Only for saves that the very next Poll answers. The completion writes into a local of this
  // call, so it must have run before the return; saves that carry a run to check wait in their own
  // way instead.
  Saved SaveNow(std::shared_ptr<CloudObject> o) {
    Saved s;
    backend.Save(std::move(o), [&s](std::optional<BackendError> e) {
      s.ran = true;
      s.error = std::move(e);
    });
    backend.Poll();
    return s;
  }
  // Names come back in the order the query delivers them. A record without a text Name still takes
  // its place as "?", so it cannot vanish unnoticed from a comparison.
  std::vector<std::string> Names(CloudQuery q) {
    std::vector<std::string> names;
    backend.Find(q, [&](std::vector<CloudObject> found, std::optional<BackendError> e) {
      EXPECT_FALSE(e);
      for (const CloudObject& r : found) names.push_back(r.GetString("Name").value_or("?"));
    });
    backend.Poll();
    return names;
  }
  // Starts at -1, which no count can be, so a completion that never ran shows up as a wrong
  // number. The bound is a double, so a test can ask between two whole scores; a bound of -1 takes
  // in every record with a numeric score of 0 or more.
  int CountAbove(double score) {
    int n = -1;
    backend.Count(CloudQuery("HighScore").WhereGreaterThan("Score", score), [&](int c, std::optional<BackendError> e) {
      EXPECT_FALSE(e);
      n = c;
    });
    backend.Poll();
    return n;
  }

  // Declared before the backend so that it is built first and catches the lines the backend writes
  // while opening its file; some tests read just those.
  LogCapture log;
  LocalMobileBackend backend;
};

TEST(LocalBackend, CreateAnswersAtTheNextPollWithATenCharacterIdentifier) {
  Board b;
  auto o = Record("mobbit", 0);
  Saved s;
  b.backend.Save(o, [&](std::optional<BackendError> e) {
    s.ran = true;
    s.error = e;
  });
  // Save has only queued the work here. Neither the completion nor the new identifier may show
  // before Poll, or game code could see an object change in the middle of a frame.
  EXPECT_FALSE(s.ran);
  EXPECT_TRUE(o->objectId().empty()) << "the identifier arrives with the completion";
  b.backend.Poll();
  ASSERT_TRUE(s.ran);
  EXPECT_FALSE(s.error);
  ASSERT_EQ(o->objectId().size(), 10u);
  for (char c : o->objectId()) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << o->objectId();
  // A finished save clears the list of changed fields, so a later save of the same object would
  // not send them again.
  EXPECT_TRUE(o->changed().empty());
  EXPECT_NE(b.Create("other", 0), o->objectId());
}

TEST(LocalBackend, QueriesOrderLimitAndCountStrictlyGreater) {
  Board b;
  // The order of creation matters: b and d both score 40, and b is made first, so it has to come
  // first among equals.
  for (auto [name, score] : {std::pair{"c", 30}, {"a", 50}, {"b", 40}, {"d", 40}, {"e", 10}}) b.Create(name, score);
  EXPECT_EQ(b.Names(CloudQuery("HighScore").OrderByDescending("Score").SetLimit(3)),
            (std::vector<std::string>{"a", "b", "d"}));  // equal scores: the older record first
  // Above 30 leaves b, d and a; rising order puts the two 40s first, the older of them is b, and
  // the limit of 1 is applied after sorting.
  EXPECT_EQ(b.Names(CloudQuery("HighScore").OrderByAscending("Score").WhereGreaterThan("Score", 30).SetLimit(1)),
            (std::vector<std::string>{"b"}));
  EXPECT_EQ(b.Names(CloudQuery("Other")), std::vector<std::string>{});
  // The scores are 10, 30, 40, 40 and 50. Above 40 leaves only the 50, above 39.5 adds both 40s to
  // make 3, and above 30 is also 3 because the 30 itself does not count.
  const std::pair<double, int> counts[] = {{40, 1}, {39.5, 3}, {50, 0}, {-1, 5}, {30, 3}};
  for (auto [above, expected] : counts) EXPECT_EQ(b.CountAbove(above), expected) << "above " << above;
}

TEST(LocalBackend, UpdateChangesOnlyTheFieldsSetSince) {
  Board b;
  const std::string id = b.Create("mobbit", 0);
  auto rename = std::make_shared<CloudObject>("HighScore");
  rename->SetObjectId(id);
  rename->Set("Name", "Ayu");
  EXPECT_FALSE(b.SaveNow(rename).error);
  // A second object that knows only the identifier and a score. If an update replaced the whole
  // record, this save would wipe out the name set just before.
  auto score = std::make_shared<CloudObject>("HighScore");
  score->SetObjectId(id);
  score->Set("Score", 57);
  EXPECT_FALSE(b.SaveNow(score).error);

  std::vector<CloudObject> found;
  b.backend.Find(CloudQuery("HighScore"), [&](std::vector<CloudObject> r, std::optional<BackendError>) { found = r; });
  b.backend.Poll();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].objectId(), id);
  EXPECT_EQ(found[0].GetString("Name"), "Ayu");
  EXPECT_EQ(found[0].GetInt("Score"), 57);
}

TEST(LocalBackend, UpdatesThatNameNoRecordAreRefusedAndStoreNothing) {
  struct Case {
    const char* what;
    std::string id;
    int code;
  };
  const Case cases[] = {{"empty identifier", "", BackendError::kNotRegistered}, {"unknown record", "ZZZZZZZZZZ", 101}};
  for (const Case& c : cases) {
    Board b;
    auto o = std::make_shared<CloudObject>("HighScore");
    o->SetObjectId(c.id);
    o->Set("Score", 57);
    Saved s = b.SaveNow(o);
    ASSERT_TRUE(s.ran) << c.what;
    ASSERT_TRUE(s.error) << c.what;
    EXPECT_EQ(s.error->code, c.code) << c.what;
    // The refused save must not fall back to creating a record: its score of 57 would be counted
    // here as 1.
    EXPECT_EQ(b.CountAbove(-1), 0) << c.what;
  }
}

// Both saves are queued while the object still has no identifier, so each looks like a create when
// it is made. The second has to become an update of the record the first one makes; two creates
// would give a count of 2 and a second identifier.
TEST(LocalBackend, TwoSavesOfOneNewObjectBeforeAnAnswerMakeOneRecord) {
  Board b;
  auto o = Record("mobbit", 0);
  int completions = 0;
  std::string firstId;
  b.backend.Save(o, [&](std::optional<BackendError> e) {
    EXPECT_FALSE(e);
    ++completions;
    firstId = o->objectId();
  });
  b.backend.Save(o, [&](std::optional<BackendError> e) {
    EXPECT_FALSE(e);
    ++completions;
    EXPECT_EQ(o->objectId(), firstId);
  });
  b.backend.Poll();
  EXPECT_EQ(completions, 2);
  EXPECT_EQ(b.CountAbove(-1), 1);
}

TEST(LocalBackend, GreaterThanMatchesNumbersOnly) {
  Board b;
  auto o = std::make_shared<CloudObject>("HighScore");
  o->Set("Name", "text score");
  // As a number this text would be above 1 and the count would be 2; only the record holding a
  // real 5 may match.
  o->Set("Score", std::string("999"));
  b.SaveNow(o);
  b.Create("number", 5);
  EXPECT_EQ(b.CountAbove(1), 1);
}

// Poll runs only what was queued before it began. Without that rule a completion that always asks
// again could keep a single Poll from returning.
TEST(LocalBackend, ARequestMadeInACompletionWaitsForTheNextPoll) {
  Board b;
  bool inner = false;
  b.backend.Count(CloudQuery("HighScore"), [&](int, std::optional<BackendError>) {
    b.backend.Count(CloudQuery("HighScore"), [&](int, std::optional<BackendError>) { inner = true; });
  });
  b.backend.Poll();
  EXPECT_FALSE(inner);
  b.backend.Poll();
  EXPECT_TRUE(inner);
}

TEST(LocalBackend, OneFileIsOneBoardForEveryGameThatOpensIt) {
  TempFolder dir;
  const std::string file = dir.File("ranking.sqlite");
  std::string id;
  {
    // This board is closed before the others open, so its record can reach them only through the
    // file.
    Board first(file);
    id = first.Create("first", 12);
  }
  // Both are open at once, and second was opened before third writes. It still has to list the new
  // record, so a query must read the file and not a copy taken at opening.
  Board second(file);
  Board third(file);
  third.Create("third", 20);
  EXPECT_EQ(second.Names(CloudQuery("HighScore").OrderByDescending("Score")),
            (std::vector<std::string>{"third", "first"}));
}

TEST(LocalBackend, AnUnreadableFileIsMovedAsideAndTheBoardStartsAfresh) {
  TempFolder dir;
  const std::string file = dir.File("ranking.sqlite");
  // A block of plain x characters is no database, so opening it has to fail on the content and not
  // on a missing file.
  dir.Write("ranking.sqlite", std::string(4096, 'x'));
  Board b(file);
  EXPECT_TRUE(b.backend.isOpen());
  EXPECT_TRUE(b.log.Contains("moved it to"));
  // The moved file gets a suffix after the prefix, so the folder is searched by prefix instead of
  // for one exact name.
  bool kept = false;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    kept |= entry.path().filename().string().starts_with("ranking.sqlite.corrupt-");
  }
  EXPECT_TRUE(kept);
  b.Create("fresh", 1);
  EXPECT_EQ(b.CountAbove(0), 1);
}

// The data folder's own board path taken by a folder: nothing of it is moved, and the session's
// board lives in memory.
TEST(LocalBackend, AFolderWhereTheBoardBelongsIsLeftAndTheBoardKeptInMemory) {
  TempFolder dir;
  dir.Write("ranking.sqlite/inside.txt", "keep");
  Board b(dir.File("ranking.sqlite"));
  // An assertion that stops the test, because the next check prints the first line and needs it to
  // exist.
  ASSERT_EQ(b.log.lines.size(), 1u);
  EXPECT_TRUE(b.log.Contains("is no board (it is a folder)")) << b.log.lines[0];
  EXPECT_TRUE(b.backend.isOpen());
  b.Create("session", 3);
  EXPECT_EQ(b.CountAbove(0), 1);
  std::ifstream in(dir.File("ranking.sqlite/inside.txt"));
  std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, "keep");
}

TEST(LocalBackend, AFileThatCannotBeMadeFailsEveryRequestWithOneLineEach) {
  TempFolder dir;
  // The folders above the file do not exist and are not made for it, so the backend stays closed.
  // Requests are still answered through Poll, with a storage error, so callers need no separate
  // path for a closed board.
  Board b(dir.File("missing/folder/ranking.sqlite"));
  EXPECT_FALSE(b.backend.isOpen());
  Saved s = b.SaveNow(Record("mobbit", 0));
  ASSERT_TRUE(s.ran);
  ASSERT_TRUE(s.error);
  EXPECT_EQ(s.error->code, BackendError::kStorage);
  EXPECT_TRUE(b.log.Contains("warning: ranking: a create of HighScore"));
}

TEST(LocalBackend, TheEngineRunsCompletionsInALaterFrame) {
  EngineHarness h;
  auto& backend = *h.engine.services().mobileBackend;
  long requested = -1, answered = -1;
  // One frame runs first so that the request is made between two frames. The engine itself does
  // the polling, and the answer has to carry the number of the very next frame.
  h.Frames(1);
  requested = Time::frameCount();
  backend.Count(CloudQuery("HighScore"), [&](int, std::optional<BackendError>) { answered = Time::frameCount(); });
  h.Frames(1);
  EXPECT_EQ(answered, requested + 1);
}

}  // namespace

// The run must score at least what the save claims: 42.5 and 42 both carry a claim of 42, while
// 41.9 does not. A check that cannot run, or does not know the version, also keeps the old score,
// but with a code of its own so the game can tell it from a refused run.
TEST(LocalBackendRuns, AHigherScoreIsKeptOnlyWithARunThatMakesIt) {
  using Outcome = RunCheckResult::Outcome;
  const struct {
    const char* what;
    std::optional<std::string> proof;  // none: the save carries no run
    RunCheckResult verdict;
    std::int32_t score;
    int code;  // 0: kept
  } cases[] = {
      {"a run that makes more", "run-a", {Outcome::Proven, 42.5, ""}, 42, 0},
      {"a run that makes exactly it", "run-b", {Outcome::Proven, 42, ""}, 42, 0},
      {"a run that makes less", "run-c", {Outcome::Proven, 41.9, ""}, 42, BackendError::kRefusedRun},
      {"a proof that is no run", "run-d", {Outcome::Refused, 0, "comes after the game over"}, 42, BackendError::kRefusedRun},
      {"no run at all", std::nullopt, {}, 42, BackendError::kRefusedRun},
      {"a verifier that cannot run", "run-e", {Outcome::Unavailable, 0, "it is not there"}, 42, BackendError::kCannotCheck},
      {"a run of another version", "run-f", {Outcome::UnknownVersion, 0, "another version"}, 42, BackendError::kUnknownVersion},
      {"the same score: nothing to prove", std::nullopt, {}, 0, 0},
  };
  for (const auto& c : cases) {
    Board board;
    std::vector<std::string> played;
    // The verdict is copied into the check, while the list of proofs is shared by reference and is
    // read only after the save has been answered.
    board.backend.SetRunCheck([&played, verdict = c.verdict](const std::string& proof) {
      played.push_back(proof);
      return verdict;
    });
    auto record = Record("climber", 0);
    ASSERT_FALSE(board.SaveNow(record).error) << "a record of 0 needs no run";
    const std::string id = record->objectId();
    auto raise = std::make_shared<CloudObject>("HighScore");
    raise->SetObjectId(id);
    raise->Set("Score", c.score);
    if (c.proof) raise->Set("proof", *c.proof);
    Saved saved;
    board.backend.Save(raise, [&saved](std::optional<BackendError> e) {
      saved.ran = true;
      saved.error = e;
    });
    // A single Poll could return while the check is still at work; Finish waits for it, for up to
    // five seconds, and the backend still takes requests afterwards.
    board.backend.Finish(std::chrono::seconds(5));
    ASSERT_TRUE(saved.ran) << c.what;
    EXPECT_EQ(saved.error ? saved.error->code : 0, c.code) << c.what;
    // What the record holds now, and the run it links to.
    std::optional<CloudObject> stored;
    board.backend.Find(CloudQuery("HighScore"), [&](std::vector<CloudObject> found, std::optional<BackendError>) {
      if (!found.empty()) stored = found[0];
    });
    board.backend.Poll();
    ASSERT_TRUE(stored) << c.what;
    EXPECT_FALSE(stored->GetString("proof")) << c.what << ": a proof is never kept with the record";
    EXPECT_EQ(stored->GetInt("Score"), c.code == 0 ? c.score : 0) << c.what;
    // The check is called once for a save that carries a proof and not at all otherwise, so the
    // missing run is refused without asking it.
    EXPECT_EQ(played.size(), c.proof ? 1u : 0u) << c.what;
    if (c.code != 0 || !c.proof) continue;
    // The record keeps only the identifier of its run, under "run"; the proof is stored apart and
    // has to come back from FetchRun unchanged.
    const auto runId = stored->GetString("run");
    ASSERT_TRUE(runId) << c.what;
    std::string fetched;
    board.backend.FetchRun(*runId, [&](std::string proof, std::optional<BackendError> e) {
      EXPECT_FALSE(e);
      fetched = std::move(proof);
    });
    board.backend.Poll();
    EXPECT_EQ(fetched, *c.proof) << c.what;
  }
}

TEST(LocalBackendRuns, WithoutACheckScoresAreTakenAsTheyComeAndNoSeedsAreIssued) {
  Board board;
  const std::string id = board.Create("plain", 0);
  auto raise = std::make_shared<CloudObject>("HighScore");
  raise->SetObjectId(id);
  raise->Set("Score", 77);
  EXPECT_FALSE(board.SaveNow(raise).error);
  EXPECT_EQ(board.CountAbove(76), 1);
  EXPECT_FALSE(board.backend.issuesSeeds());
  std::optional<BackendError> error;
  // An offer the backend does not make is still answered through the completion, with no seeds and
  // an error, instead of being left without a reply.
  board.backend.IssueSeeds(3, {}, [&](std::vector<IssuedSeed> seeds, std::optional<BackendError> e) {
    EXPECT_TRUE(seeds.empty());
    error = e;
  });
  board.backend.Poll();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, BackendError::kNotOffered);
  std::optional<BackendError> missing;
  board.backend.FetchRun("nosuchrun1", [&](std::string, std::optional<BackendError> e) { missing = e; });
  board.backend.Poll();
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->code, 101);
}

namespace {
// Whole seconds are kept on purpose, as they reach the year 9999 without overflow where
// nanoseconds in 64 bits would not. Nothing here checks the parts, so callers pass real dates.
std::chrono::sys_seconds Utc(int y, unsigned m, unsigned d, int h, int min, int s) {
  using namespace std::chrono;
  return sys_days{year{y} / month{m} / day{d}} + hours{h} + minutes{min} + seconds{s};
}
}  // namespace

// The time left runs to the next midnight UTC: at 13:30 it is ten and a half hours, or 37800
// seconds, and at midnight itself a full 86400, not 0.
TEST(LocalBackendDaily, EveryInstallationGetsTheDaysCourseAndTheDayTurnsAtMidnightUtc) {
  const struct {
    std::chrono::sys_seconds at;
    const char* day;
    long secondsLeft;
  } cases[] = {
      {Utc(2026, 12, 26, 0, 0, 0), "2026-12-26", 86400},
      {Utc(2026, 12, 26, 13, 30, 0), "2026-12-26", 37800},
      {Utc(2026, 12, 26, 23, 59, 59), "2026-12-26", 1},
      {Utc(2026, 12, 27, 0, 0, 0), "2026-12-27", 86400},
      {Utc(2028, 2, 29, 12, 0, 0), "2028-02-29", 43200},
      // Past the last instant a signed 64-bit count of nanoseconds holds (2262-04-11 23:47:16).
      {Utc(2262, 4, 12, 0, 0, 0), "2262-04-12", 86400},
      {Utc(2300, 3, 1, 18, 0, 0), "2300-03-01", 21600},
      {Utc(9999, 12, 31, 23, 59, 59), "9999-12-31", 1},
  };
  std::map<std::string, std::uint64_t> seedOfDay;
  for (const auto& c : cases) {
    // Two installations, each with a board of its own.
    Board one, two;
    std::vector<DailyCourse> got;
    for (Board* b : {&one, &two}) {
      b->backend.SetClock([at = c.at] { return at; });
      b->backend.FetchDaily([&](DailyCourse course, std::optional<BackendError> e) {
        EXPECT_FALSE(e);
        got.push_back(course);
      });
      b->backend.Poll();
    }
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].day, c.day);
    EXPECT_EQ(got[0].seedId, std::string("daily:") + c.day);
    EXPECT_EQ(got[0].secondsLeft, c.secondsLeft) << c.day;
    EXPECT_EQ(got[0].seed, got[1].seed) << "the same course for everyone on " << c.day;
    // Only the first case of a day stores its seed; later cases of that day find it there and are
    // compared with it.
    auto [it, fresh] = seedOfDay.emplace(c.day, got[0].seed);
    EXPECT_EQ(it->second, got[0].seed) << "one course all day";
  }
  // The eight cases fall on six days, since three of them share 2026-12-26.
  EXPECT_EQ(seedOfDay.size(), 6u);
  EXPECT_NE(seedOfDay["2026-12-26"], seedOfDay["2026-12-27"]);
}

TEST(LocalBackendDaily, ADaysBoardHoldsItsOwnRecordsAndARaiseNeedsItsRun) {
  Board board;
  int checks = 0;
  // Each run is worth 40, enough for the 30 and the 35 claimed below, so whatever is refused here
  // is refused for lacking a run.
  board.backend.SetRunCheck([&checks](const std::string&) {
    ++checks;
    return RunCheckResult{RunCheckResult::Outcome::Proven, 40, ""};
  });
  auto daily = [&](const char* day, const char* name, std::int32_t score, const char* proof) {
    auto o = std::make_shared<CloudObject>("DailyScore");
    o->Set("day", std::string(day));
    o->Set("Name", std::string(name));
    o->Set("Score", score);
    if (proof) o->Set("proof", std::string(proof));
    Saved saved;
    board.backend.Save(o, [&saved](std::optional<BackendError> e) {
      saved.ran = true;
      saved.error = std::move(e);
    });
    // A run is played off the main thread: the save waits for it.
    while (!saved.ran) board.backend.Poll();
    return saved;
  };
  EXPECT_FALSE(daily("2026-12-26", "today", 30, "{}").error);
  EXPECT_FALSE(daily("2026-12-25", "yesterday", 35, "{}").error);
  const Saved unproven = daily("2026-12-26", "cheat", 20, nullptr);
  ASSERT_TRUE(unproven.error);
  EXPECT_EQ(unproven.error->code, BackendError::kRefusedRun);
  // Still 2 after three saves: the one without a proof is turned down before any run is played.
  EXPECT_EQ(checks, 2);
  EXPECT_EQ(board.Names(CloudQuery("DailyScore").WhereEqualTo("day", "2026-12-26").OrderByDescending("Score")),
            std::vector<std::string>{"today"});
  int above = -1;
  board.backend.Count(CloudQuery("DailyScore").WhereEqualTo("day", "2026-12-26").WhereGreaterThan("Score", 10),
                      [&](int n, std::optional<BackendError>) { above = n; });
  board.backend.Poll();
  EXPECT_EQ(above, 1);
  EXPECT_EQ(board.CountAbove(0), 0) << "the all-time board is another class";
  std::optional<BackendError> track;
  board.backend.FetchTrack("any", [&](std::string, std::optional<BackendError> e) { track = e; });
  board.backend.Poll();
  ASSERT_TRUE(track);
  EXPECT_EQ(track->code, BackendError::kNotOffered);
}

// A best the board refused is offered again at each game over and each look at the board: the
// refusal is told once a session, and every offer is still refused.
TEST(LocalBackendRuns, ARefusedBestOfferedAgainIsToldOnce) {
  Board board;
  board.backend.SetRunCheck([](const std::string&) {
    return RunCheckResult{RunCheckResult::Outcome::Proven, 13, ""};
  });
  const std::string id = board.Create("mobbit", 0);
  // Opened after the create, so it holds only what the three offers write.
  LogCapture log;
  for (int offer = 0; offer < 3; ++offer) {
    // Each offer is a new object, so the backend has to recognise the repeat from what is offered.
    // The run makes 13 and the claim is 16, so all three fail and only the first is logged.
    auto raise = std::make_shared<CloudObject>("HighScore");
    raise->SetObjectId(id);
    raise->Set("Score", 16);
    raise->Set("proof", std::string("{}"));
    Saved s;
    board.backend.Save(raise, [&s](std::optional<BackendError> e) {
      s.ran = true;
      s.error = std::move(e);
    });
    while (!s.ran) board.backend.Poll();
    ASSERT_TRUE(s.error);
    EXPECT_EQ(s.error->code, BackendError::kRefusedRun);
  }
  EXPECT_EQ(log.Count("warning: ranking: the board keeps the score as it was: the run scores 13, not 16"), 1);
}
