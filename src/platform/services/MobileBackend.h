#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

// Why a backend call failed. `code` is the service's own error code where it gave one (Parse's
// 101, 209, ...), else one of the transport codes below; `message` is a short reason for the log.
struct BackendError {
  int code = 0;
  std::string message;

  static constexpr int kUnreachable = -1;   // refused, DNS, TLS, connect timeout
  static constexpr int kTimedOut = -2;      // no whole answer within the request's time limit
  static constexpr int kBadAnswer = -3;     // malformed or unexpected JSON, an HTTP status without a code
  static constexpr int kNotRegistered = -4; // an update that names no record
  static constexpr int kStorage = -5;       // the embedded service could not read or write its file
  static constexpr int kNotOffered = -6;    // the service has no such operation
  // A board's own answers about a score's run (the ranking server's and the embedded board's):
  static constexpr int kRefusedRun = 142;      // the run does not prove the score, or no run came with it
  static constexpr int kUnknownVersion = 1001; // the board does not check runs of this version of the game
  static constexpr int kCannotCheck = 1002;    // the board cannot check runs now (no verifier, busy, too slow)
};

// A seed a board issued for a run to come: its identifier there, and the value.
struct IssuedSeed {
  std::string id;
  std::uint64_t value = 0;
};

// The course of a UTC day, the same for every player: its day ("2026-12-26"), the seed its runs
// begin on, the identifier a run's proof names it by ("daily:2026-12-26"), and how long the day
// has left when the board answered.
struct DailyCourse {
  std::string day;
  std::uint64_t seed = 0;
  std::string seedId;
  long secondsLeft = 0;
  // Whether `text` has a day's form, "YYYY-MM-DD".
  static bool IsDay(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      if ((i == 4 || i == 7) != (text[i] == '-') || (text[i] != '-' && (text[i] < '0' || text[i] > '9'))) return false;
    }
    return text.size() == 10;
  }
};

// What a board's verifier made of a run proof: the score it proves, or why it proves none, or
// that it could not be checked at all.
struct RunCheckResult {
  enum class Outcome { Proven, Refused, UnknownVersion, Unavailable } outcome = Outcome::Unavailable;
  double score = 0;
  std::string reason;
};
// Plays a proof; called off the main thread, so it must touch nothing of the game's.
using RunCheck = std::function<RunCheckResult(const std::string& proof)>;

using CloudValue = std::variant<std::string, std::int32_t>;

// One record of a class in the backend, as the client holds it: its identifier (empty until the
// service assigns one) and its fields. A save sends only the fields set since the last successful
// save, so an update changes exactly what the caller set.
class CloudObject {
 public:
  explicit CloudObject(std::string className) : className_(std::move(className)) {}

  const std::string& className() const { return className_; }
  const std::string& objectId() const { return objectId_; }
  // Makes the next save an update of that record. An identifier set to the empty text names no
  // record: such a save sends nothing and completes with kNotRegistered (see RefusedUpdate), so
  // that an update can never turn into a create of a record without its other fields.
  void SetObjectId(std::string id) {
    objectId_ = std::move(id);
    addressed_ = true;
  }
  // Whether the object names its record: its identifier was set, or a create assigned one.
  bool addressed() const { return addressed_; }
  // For backends, on the main thread just before a create's completion runs.
  void AssignObjectId(std::string id) {
    objectId_ = std::move(id);
    addressed_ = true;
  }

  void Set(const std::string& field, std::string value) { Put(field, std::move(value)); }
  void Set(const std::string& field, std::int32_t value) { Put(field, value); }
  std::optional<std::string> GetString(const std::string& field) const { return Get<std::string>(field); }
  std::optional<std::int32_t> GetInt(const std::string& field) const { return Get<std::int32_t>(field); }

  const std::map<std::string, CloudValue>& fields() const { return fields_; }
  // Fields set since the last successful save, for backends.
  const std::map<std::string, CloudValue>& changed() const { return changed_; }
  void MarkSaved() { changed_.clear(); }

 private:
  void Put(const std::string& field, CloudValue value) {
    fields_[field] = value;
    changed_[field] = std::move(value);
  }
  template <class T>
  std::optional<T> Get(const std::string& field) const {
    auto it = fields_.find(field);
    if (it == fields_.end()) return std::nullopt;
    if (const T* v = std::get_if<T>(&it->second)) return *v;
    return std::nullopt;
  }

  std::string className_;
  std::string objectId_;
  bool addressed_ = false;
  std::map<std::string, CloudValue> fields_;
  std::map<std::string, CloudValue> changed_;
};

// A query over the records of one class: an optional greater-than filter on a numeric field, an
// optional order on one field, and a limit (0: the service's default).
struct CloudQuery {
  explicit CloudQuery(std::string cls) : className(std::move(cls)) {}
  CloudQuery& OrderByDescending(std::string field) { orderField = std::move(field); descending = true; return *this; }
  CloudQuery& OrderByAscending(std::string field) { orderField = std::move(field); descending = false; return *this; }
  CloudQuery& SetLimit(int n) { limit = n; return *this; }
  CloudQuery& WhereGreaterThan(std::string field, double value) {
    greaterField = std::move(field);
    greaterThan = value;
    return *this;
  }
  CloudQuery& WhereEqualTo(std::string field, std::string value) {
    equalField = std::move(field);
    equalTo = std::move(value);
    return *this;
  }

  std::string className;
  std::string orderField;
  bool descending = true;
  int limit = 0;
  std::string greaterField;
  double greaterThan = 0;
  // An equality filter on a text field (a daily record's "day").
  std::string equalField;
  std::string equalTo;
};

// The mobile-backend client. Every operation returns at once; its completion runs exactly once,
// on the main thread, from Poll() (which the engine calls once a frame, first thing in the frame,
// before starts, input and frame steps), never inside the call that made the request. So a
// completion always runs in a later frame than its request. A completion requested from inside
// another completion runs at a later Poll, never the one under way. Before the engine takes its
// scene down it calls Finish, so that the last requests of a session still get their answers; a
// backend destroyed with requests pending after that drops their completions unrun.
//
// A create's new identifier is written into the saved object on the main thread, right before its
// completion, so a completion that is dropped leaves the object as it was.
//
// The caller keeps the object alive by sharing it: a save writes the new identifier into the
// object it was given. A completion must not touch scene objects through raw pointers: capture
// handles, which resolve to null once the scene is gone.
class MobileBackend {
 public:
  using SaveDone = std::function<void(std::optional<BackendError>)>;
  using FindDone = std::function<void(std::vector<CloudObject>, std::optional<BackendError>)>;
  using CountDone = std::function<void(int, std::optional<BackendError>)>;
  using SeedsDone = std::function<void(std::vector<IssuedSeed>, std::optional<BackendError>)>;
  using RunDone = std::function<void(std::string proof, std::optional<BackendError>)>;
  using DailyDone = std::function<void(DailyCourse, std::optional<BackendError>)>;

  virtual ~MobileBackend() = default;
  virtual const char* name() const = 0;
  // Distinct for every backend ever made in the process (an address may be reused): what lasts a
  // session of one backend can tell the next session's.
  std::uint64_t serial() const { return serial_; }

  // Without an identifier the record is created and the service's identifier is put into `object`;
  // with one, that record is updated with the fields set since the last successful save.
  virtual void Save(std::shared_ptr<CloudObject> object, SaveDone done) = 0;
  virtual void Find(const CloudQuery& query, FindDone done) = 0;
  virtual void Count(const CloudQuery& query, CountDone done) = 0;

  // Whether the board takes only runs on seeds it issued (then IssueSeeds gives them), or also
  // runs on seeds of the device's own.
  virtual bool issuesSeeds() const { return false; }
  // Up to `count` seeds for runs to come, for the signed-in installation, given back the `spent`
  // ones it issued before (played on, with no best to prove), so that the next runs are on new
  // seeds. A board that does not issue seeds completes with kNotOffered.
  virtual void IssueSeeds(int count, const std::vector<std::string>& spent, SeedsDone done) = 0;
  // The proof of the run with this identifier (a record's "run" field).
  virtual void FetchRun(const std::string& runId, RunDone done) = 0;
  // The height at every step of that run, as the board's verifier played it (RunTrace's text), for
  // a ghost; a board that keeps no traces completes with kNotOffered.
  virtual void FetchTrack(const std::string& runId, RunDone done) = 0;
  // Today's course. A server draws it and keeps it from everyone until the day begins; the
  // embedded board makes it from the date, since its file is the player's own.
  virtual void FetchDaily(DailyDone done) = 0;

  // Runs the completions whose answers have arrived. Main thread only.
  virtual void Poll() = 0;

  // At shutdown, while the scene still stands: carries out what is queued or under way and runs
  // its completions (and what those ask for in turn) for at most `budget` of real time. What is
  // still unanswered then is dropped, with one warning line that says how much.
  virtual void Finish(std::chrono::milliseconds budget) { (void)budget; }
  static constexpr std::chrono::milliseconds kShutdownBudget{3000};

  // The error every backend answers, without sending anything, for a save of an object whose
  // identifier was set to the empty text (an update before the record exists).
  static std::optional<BackendError> RefusedUpdate(const CloudObject& object) {
    if (object.addressed() && object.objectId().empty()) {
      return BackendError{BackendError::kNotRegistered, "an update of " + object.className() + " names no record"};
    }
    return std::nullopt;
  }
 private:
  static std::uint64_t NextSerial() {
    static std::atomic<std::uint64_t> next{0};
    return ++next;
  }
  const std::uint64_t serial_ = NextSerial();

};

}  // namespace platform
