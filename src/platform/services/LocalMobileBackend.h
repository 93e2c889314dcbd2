#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/services/MobileBackend.h"

namespace platform {

// The mobile backend embedded in the game: the service's records in one SQLite file of their own,
// so it needs no server and works offline. Several data folders may point at one file to share a
// board. Requests are queued and carried out, in order, at the next Poll, which then runs their
// completions: an answer always comes in a later frame, as a real service's would.
//
// Records get identifiers of 10 random letters and digits. Text and 32-bit integer fields are kept
// as the service would keep them; a greater-than filter matches numeric fields only. Every value
// reaches SQL as a bound parameter.
class LocalMobileBackend : public MobileBackend {
 public:
  // Whose file it is. The data folder's own board is moved aside when SQLite finds it damaged. A
  // file the player names is used only when it is a board (or empty, or new), and moved aside only
  // when it is damaged and its header marks it as a board; anything else is refused, untouched.
  enum class BoardFile { Own, Named };

  // Opens or creates the file; an empty path keeps the records in memory for this session. Every
  // failure is one line, and only a damaged board is ever moved (as "<file>.corrupt-<time>-<pid>",
  // never deleted): a board another program holds past the busy wait gives a board in memory for
  // the session; one that cannot be written (read-only, a full disk) is shown as it is and keeps no
  // new score; a refused named file leaves `refusal()` set, says nothing and opens nothing (the
  // caller picks another board). When nothing opens, every request completes with kStorage.
  explicit LocalMobileBackend(const std::string& path = "", BoardFile file = BoardFile::Own);
  ~LocalMobileBackend() override;
  LocalMobileBackend(const LocalMobileBackend&) = delete;
  LocalMobileBackend& operator=(const LocalMobileBackend&) = delete;

  const char* name() const override { return "local"; }
  bool isOpen() const;
  bool readOnly() const { return readOnly_; }
  // Why a named file was not taken as a board; empty when it was.
  const std::string& refusal() const { return refusal_; }
  const std::string& path() const { return path_; }
  // Makes the identifiers a fixed sequence, for replays; they come from the system's entropy else.
  void SeedIds(std::uint64_t seed) { ids_.seed(seed); }

  void Save(std::shared_ptr<CloudObject> object, SaveDone done) override;
  void Find(const CloudQuery& query, FindDone done) override;
  void Count(const CloudQuery& query, CountDone done) override;
  // Any seed will do here: the file is the player's own, so picking an easy course gains nothing
  // over writing a score into it. Runs are checked all the same (see SetRunCheck).
  void IssueSeeds(int count, const std::vector<std::string>& spent, SeedsDone done) override;
  void FetchRun(const std::string& runId, RunDone done) override;
  // The embedded board keeps no traces: the player's own best of the day is the ghost here, and
  // the game keeps its trace itself.
  void FetchTrack(const std::string& runId, RunDone done) override;
  // Today's course from the date (UTC) alone: every installation gets the same one that day.
  void FetchDaily(DailyDone done) override;
  // The clock the day is read from, in whole seconds: a count of nanoseconds ends in 2262, and a
  // device may say any date. The system's unless a test sets another.
  using Clock = std::function<std::chrono::sys_seconds()>;
  void SetClock(Clock clock) { clock_ = std::move(clock); }
  // Answers this course whatever the date (a replay of a session on another day's).
  void FixDaily(DailyCourse course) { fixedDaily_ = std::move(course); }
  // The course of the day that holds `now`, as FetchDaily answers it.
  static DailyCourse CourseOfDay(std::chrono::sys_seconds now);
  void Poll() override;

  // With a check, a save that raises the "Score" of a record (of "HighScore" or "DailyScore") must carry the run that made it as a text
  // field "proof": it is played (off the main thread, the request waiting its turn) and the score
  // kept only where the run makes at least as much; the proof is then kept as a record of class
  // "Run", which the record names in its field "run", and never stored with the record itself.
  // Without a check (a page, a test of something else) scores are taken as they come.
  void SetRunCheck(RunCheck check) { runCheck_ = std::move(check); }
  void Finish(std::chrono::milliseconds budget) override;

  // Queries without a limit get at most this many records, and no limit goes beyond kMaxLimit.
  static constexpr int kDefaultLimit = 100;
  static constexpr int kMaxLimit = 1000;

 private:
  struct Db;
  std::optional<BackendError> Create(CloudObject& object, const std::map<std::string, CloudValue>& fields);
  std::optional<BackendError> Update(const CloudObject& object, const std::map<std::string, CloudValue>& fields);
  std::string NewId();
  // The board's error for `what` that failed; a `write` on a full disk also says what is kept.
  BackendError Failure(const std::string& what, bool write = false);
  bool AcceptNamed();
  void Refuse(BoardFile file, const std::string& why);
  void InMemory();
  void Busy(const std::string& error);
  void MoveAsideAndStartAfresh(const std::string& why);

  std::string path_;
  std::unique_ptr<Db> db_;
  bool readOnly_ = false;
  std::string refusal_;
  struct Op {
    std::function<void()> run;    // carries the request out and runs its completion
    std::function<void()> flush;  // for writes that must not be lost at shutdown: the write alone
    std::function<bool()> ready;  // empty, or whether what the request waits for has come
  };
  std::optional<BackendError> KeepRun(CloudObject& object, std::map<std::string, CloudValue>& fields,
                                      const RunCheckResult* checked);
  RunCheck runCheck_;
  Clock clock_ = [] { return std::chrono::sys_seconds{std::chrono::seconds{std::time(nullptr)}}; };
  std::optional<DailyCourse> fixedDaily_;
  std::set<std::string> refusalsSaid_;
  std::vector<Op> pending_;
  std::mt19937_64 ids_;
};

}  // namespace platform
