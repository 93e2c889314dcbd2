#include "platform/services/LocalMobileBackend.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <future>
#include <thread>

#include "platform/core/Log.h"
#include "platform/core/WallClock.h"
#include "platform/engine/Host.h"
#include "platform/services/SqliteFile.h"

namespace platform {
namespace {

// Field values keep their own type: the column has no affinity, so integers stay integers and
// texts stay texts. The index serves ordered queries and greater-than counts as range scans.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS objects ("
    " class TEXT NOT NULL, id TEXT NOT NULL, created TEXT NOT NULL, updated TEXT NOT NULL,"
    " PRIMARY KEY (class, id));"
    "CREATE TABLE IF NOT EXISTS fields ("
    " class TEXT NOT NULL, id TEXT NOT NULL, field TEXT NOT NULL, value,"
    " PRIMARY KEY (class, id, field));"
    "CREATE INDEX IF NOT EXISTS fields_by_value ON fields (class, field, value);";

// The service's "object not found", for an update of a record that does not exist.
constexpr int kObjectNotFound = 101;

using sqlite_file::ColumnText;
using sqlite_file::Integrity;
using sqlite_file::Statement;

void BindValue(Statement& s, int index, const CloudValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) s.Text(index, *text);
  else sqlite3_bind_int(s.stmt, index, std::get<std::int32_t>(value));
}

std::string Now() { return FormatNow("%Y-%m-%dT%H:%M:%SZ"); }

// The board's mark in the file's header ("PLMB"): a file with it was made by this game. Boards made
// before the mark are known by their two tables.
constexpr int kApplicationId = 0x504C4D42;

// Opening waits this long for another program's lock; a request, which runs in a frame, waits less.
constexpr int kOpenBusyMs = 2000;
constexpr int kRequestBusyMs = 250;

bool Exec(sqlite3* db, const char* sql, std::string& error) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  error = message ? message : sqlite3_errmsg(db);
  sqlite3_free(message);
  return false;
}

// Whether the file's SQLite header carries the board's mark, read from its bytes: a damaged file's
// header may still say who made it when SQLite can read nothing else.
bool HeaderMarked(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char header[72] = {};
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return false;
  if (std::memcmp(header, "SQLite format 3", 16) != 0) return false;
  const std::uint32_t id = (std::uint32_t{header[68]} << 24) | (std::uint32_t{header[69]} << 16) |
                           (std::uint32_t{header[70]} << 8) | std::uint32_t{header[71]};
  return id == static_cast<std::uint32_t>(kApplicationId);
}

// What an existing file holds, read without writing anything to it.
enum class Contents { Board, Empty, Foreign };

struct Opened {
  sqlite3* db = nullptr;
  bool readOnly = false;
  sqlite_file::Failure failure = sqlite_file::Failure::Other;
  std::string error;
};

Opened Fail(sqlite3* db, std::string error) {
  Opened o;
  o.failure = db ? sqlite_file::Classify(sqlite3_extended_errcode(db)) : sqlite_file::Failure::Other;
  o.error = db ? (error.empty() ? std::string(sqlite3_errmsg(db)) : std::move(error)) : std::string("out of memory");
  sqlite3_close(db);
  return o;
}

// Whether the file is a board, an empty database, or something else, from its header mark and its
// tables. Nothing is written.
std::optional<Contents> Inspect(sqlite3* db) {
  bool objects = false, fields = false, marked = false;
  int tables = 0;
  {
    Statement id(db, "PRAGMA application_id");
    if (!id || sqlite3_step(id.stmt) != SQLITE_ROW) return std::nullopt;
    marked = sqlite3_column_int(id.stmt, 0) == kApplicationId;
  }
  Statement s(db, "SELECT name FROM sqlite_master WHERE type = 'table'");
  if (!s) return std::nullopt;
  int rc;
  while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
    ++tables;
    const std::string name = ColumnText(s.stmt, 0);
    objects |= name == "objects";
    fields |= name == "fields";
  }
  if (rc != SQLITE_DONE) return std::nullopt;
  if (marked || (objects && fields)) return Contents::Board;
  return tables == 0 ? Contents::Empty : Contents::Foreign;
}

// Opens an existing or new file as a board: journal, schema, mark and a quick integrity check. With
// `readOnly` it only reads, and the file must already be a board.
Opened TryOpen(const std::string& path, bool readOnly) {
  sqlite3* db = nullptr;
  // Only reading, the file is taken as it stands: SQLite then needs no lock and no shared-memory
  // file beside it, which a read-only folder or a full disk cannot give.
  const std::string name = path.empty() ? ":memory:" : readOnly ? sqlite_file::ImmutableUri(path) : path;
  const int flags = readOnly ? SQLITE_OPEN_READONLY | SQLITE_OPEN_URI : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  if (sqlite3_open_v2(name.c_str(), &db, flags, nullptr) != SQLITE_OK) return Fail(db, {});
  sqlite3_busy_timeout(db, kOpenBusyMs);
  // SQLite opens a file it may not write for reading only, without a word.
  readOnly = readOnly || sqlite3_db_readonly(db, "main") == 1;
  std::string error;
  const char* setup = path.empty() ? "" : "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;";
  if (!readOnly && !Exec(db, setup, error)) return Fail(db, error);
  const Integrity integrity = sqlite_file::QuickCheck(db);
  if (integrity == Integrity::Unknown) return Fail(db, {});
  if (integrity == Integrity::Damaged) {
    Opened o = Fail(db, "the integrity check failed");
    o.failure = sqlite_file::Failure::Damaged;
    return o;
  }
  // Written only once the file has proved sound: a damaged one goes aside as it was found.
  if (!readOnly && (!Exec(db, kSchema, error) ||
                    !Exec(db, ("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str(), error))) {
    return Fail(db, error);
  }
  if (readOnly && Inspect(db) != Contents::Board) {
    Opened o = Fail(db, "it holds no board");
    o.failure = sqlite_file::Failure::Other;
    return o;
  }
  sqlite3_busy_timeout(db, kRequestBusyMs);
  Opened o;
  o.db = db;
  o.readOnly = readOnly;
  o.failure = sqlite_file::Failure::None;
  return o;
}

int EffectiveLimit(int limit) {
  if (limit <= 0) return LocalMobileBackend::kDefaultLimit;
  return std::min(limit, LocalMobileBackend::kMaxLimit);
}

// The query's SQL, put together from fixed pieces; every value in it is a parameter:
// ?1 class, ?2 order field, ?3 filter field, ?4 filter bound, ?5 limit, ?6 equal field, ?7 its value.
std::string QuerySql(const CloudQuery& q, bool count) {
  std::string sql = count ? "SELECT count(*) FROM objects o" : "SELECT o.id FROM objects o";
  if (!count && !q.orderField.empty()) {
    sql += " LEFT JOIN fields s ON s.class = o.class AND s.id = o.id AND s.field = ?2";
  }
  if (!q.greaterField.empty()) {
    sql += " JOIN fields g ON g.class = o.class AND g.id = o.id AND g.field = ?3"
           " AND typeof(g.value) IN ('integer', 'real') AND g.value > ?4";
  }
  if (!q.equalField.empty()) {
    sql += " JOIN fields e ON e.class = o.class AND e.id = o.id AND e.field = ?6 AND typeof(e.value) = 'text'"
           " AND e.value = ?7";
  }
  sql += " WHERE o.class = ?1";
  if (count) return sql;
  sql += " ORDER BY ";
  // Records without the field come last either way. Among equals the record that got the value
  // first (a field's row is written anew only when its value changes, Update): a score reached
  // earlier ranks higher, whichever way the order runs. Then the older record.
  if (!q.orderField.empty()) {
    sql += q.descending ? "s.value IS NULL, s.value DESC, s.rowid, " : "s.value IS NULL, s.value ASC, s.rowid, ";
  }
  sql += "o.rowid LIMIT ?5";
  return sql;
}

void BindQuery(Statement& s, const CloudQuery& q) {
  s.Text(1, q.className);
  if (!q.orderField.empty()) s.Text(2, q.orderField);
  if (!q.greaterField.empty()) {
    s.Text(3, q.greaterField);
    sqlite3_bind_double(s.stmt, 4, q.greaterThan);
  }
  if (!q.equalField.empty()) {
    s.Text(6, q.equalField);
    s.Text(7, q.equalTo);
  }
  sqlite3_bind_int(s.stmt, 5, EffectiveLimit(q.limit));
}

}  // namespace

struct LocalMobileBackend::Db {
  sqlite3* handle = nullptr;
  ~Db() { sqlite3_close(handle); }
};

LocalMobileBackend::LocalMobileBackend(const std::string& path, BoardFile file)
    : path_(path), db_(std::make_unique<Db>()), ids_(std::random_device{}()) {
  if (path.empty()) {
    Opened memory = TryOpen("", false);
    db_->handle = memory.db;
    if (!db_->handle) Log::Error("ranking: cannot open an in-memory board: " + memory.error);
    return;
  }
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  const bool exists = std::filesystem::exists(status);
  if (exists && !std::filesystem::is_regular_file(status)) {
    Refuse(file, std::filesystem::is_directory(status) ? "it is a folder" : "it is not a regular file");
    return;
  }
  if (exists && file == BoardFile::Named && !AcceptNamed()) return;
  Opened opened = TryOpen(path, false);
  if (opened.db) {
    db_->handle = opened.db;
    readOnly_ = opened.readOnly;
    if (readOnly_) Log::Warning("ranking: " + path + " is read-only; the board is shown, but new scores are not kept");
    return;
  }
  if (!std::filesystem::exists(path, ec)) {
    if (file == BoardFile::Named) {
      Refuse(file, "it cannot be created: " + opened.error);
      return;
    }
    Log::Error("ranking: cannot create " + path + ": " + opened.error + "; the ranking is unavailable");
    return;
  }
  using sqlite_file::Failure;
  switch (opened.failure) {
    case Failure::Damaged:
      // A named file is moved only when its header says the game made it.
      if (file == BoardFile::Named && !HeaderMarked(path)) {
        Refuse(file, "SQLite finds it damaged (" + opened.error + "), and nothing marks it as a board");
        return;
      }
      MoveAsideAndStartAfresh(opened.error);
      return;
    case Failure::Busy:
      Busy(opened.error);
      return;
    default:
      break;
  }
  // A healthy board that cannot be written (a read-only folder, a full disk): shown as it is.
  Opened reading = TryOpen(path, true);
  if (reading.db) {
    db_->handle = reading.db;
    readOnly_ = true;
    Log::Warning("ranking: " + path + " cannot be written (" + opened.error +
                 "); the board is shown as it is, and new scores are not kept");
    return;
  }
  Log::Error("ranking: cannot open " + path + " (" + opened.error +
             "); this session's board is kept in memory, and the file is left as it is");
  InMemory();
}

bool LocalMobileBackend::AcceptNamed() {
  sqlite3* db = nullptr;
  std::optional<Contents> contents;
  if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, kOpenBusyMs);
    contents = Inspect(db);
  }
  const int code = db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM;
  const std::string error = db ? sqlite3_errmsg(db) : "out of memory";
  sqlite3_close(db);
  if (contents == Contents::Foreign) {
    Refuse(BoardFile::Named, "it is an SQLite database of something else");
    return false;
  }
  if (contents) return true;
  // A file that is no database at all is somebody else's, never the game's to move.
  if ((code & 0xff) == SQLITE_NOTADB) {
    Refuse(BoardFile::Named, "it is not an SQLite database");
    return false;
  }
  if (sqlite_file::Classify(code) == sqlite_file::Failure::Busy) {
    Busy(error);
    return false;
  }
  // Anything else (a damaged board, a file that cannot be read) is for the full open to tell.
  return true;
}

void LocalMobileBackend::Busy(const std::string& error) {
  Log::Warning("ranking: " + path_ + " is in use by another program (" + error +
               "); this session's board is kept in memory, and the file is left as it is");
  InMemory();
}

void LocalMobileBackend::Refuse(BoardFile file, const std::string& why) {
  refusal_ = why;
  if (file == BoardFile::Own) {
    Log::Error("ranking: " + path_ + " is no board (" + why +
               "); it is left as it is, and this session's board is kept in memory");
    InMemory();
  }
}

void LocalMobileBackend::InMemory() {
  Opened memory = TryOpen("", false);
  db_->handle = memory.db;
}

void LocalMobileBackend::MoveAsideAndStartAfresh(const std::string& why) {
  std::string aside, error;
  if (!sqlite_file::MoveAside(path_, aside, error)) {
    Log::Error("ranking: " + path_ + " is unreadable (" + why + ") and cannot be moved aside: " + error +
               "; the ranking is unavailable");
    return;
  }
  Log::Error("ranking: " + path_ + " was unreadable (" + why + "); moved it to " + aside + " and started afresh");
  Opened fresh = TryOpen(path_, false);
  db_->handle = fresh.db;
  if (!db_->handle) Log::Error("ranking: cannot create " + path_ + ": " + fresh.error + "; the ranking is unavailable");
}

LocalMobileBackend::~LocalMobileBackend() {
  for (Op& op : pending_) {
    if (op.flush) op.flush();
  }
}

void LocalMobileBackend::Finish(std::chrono::milliseconds budget) {
  const auto deadline = std::chrono::steady_clock::now() + budget;
  while (!pending_.empty() && std::chrono::steady_clock::now() < deadline) {
    const std::size_t before = pending_.size();
    Poll();
    // A run still being played: give it the time rather than spin.
    if (pending_.size() == before && pending_.front().ready) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

bool LocalMobileBackend::isOpen() const { return db_->handle != nullptr; }

BackendError LocalMobileBackend::Failure(const std::string& what, bool write) {
  // Read before any ROLLBACK: after SQLITE_FULL SQLite has already rolled the transaction back,
  // and the ROLLBACK's own "no transaction is active" would name the wrong cause.
  sqlite3* db = db_->handle;
  std::string why = db ? sqlite3_errmsg(db) : "no board file";
  if (db && (sqlite3_extended_errcode(db) & 0xff) == SQLITE_FULL) {
    why = std::string("the disk is full (SQLITE_FULL)") +
          (write ? "; the board keeps what it had, and what was sent stays on the device to be sent again" : "");
  }
  BackendError e{BackendError::kStorage, what + ": " + why};
  Log::Warning("ranking: " + e.message);
  return e;
}

std::string LocalMobileBackend::NewId() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kAlphabet) - 2);
  std::string id(10, ' ');
  for (char& c : id) c = kAlphabet[pick(ids_)];
  return id;
}

void LocalMobileBackend::Save(std::shared_ptr<CloudObject> object, SaveDone done) {
  // The fields as they stand now are what this save sends, whatever the caller sets afterwards.
  auto fields = std::make_shared<std::map<std::string, CloudValue>>(object->objectId().empty() ? object->fields()
                                                                                              : object->changed());
  const bool update = !object->objectId().empty();
  // A run comes with the save: played at once, off the main thread, while the request waits.
  std::shared_future<RunCheckResult> check;
  const bool scored = object->className() == "HighScore" || object->className() == "DailyScore";
  if (runCheck_ && scored) {
    if (auto it = fields->find("proof"); it != fields->end()) {
      if (const auto* proof = std::get_if<std::string>(&it->second)) {
        check = std::async(std::launch::async, runCheck_, *proof).share();
      }
    }
  }
  auto write = [this, object, fields, check, scored]() -> std::optional<BackendError> {
    if (auto refused = RefusedUpdate(*object)) return refused;
    std::map<std::string, CloudValue> kept = *fields;
    if (runCheck_ && scored) {
      if (auto error = KeepRun(*object, kept, check.valid() ? &check.get() : nullptr)) return error;
    }
    // Decided now, not at the request: a second save of an object whose create was queued before
    // it becomes an update of the record that create made, not a second record.
    auto error = object->objectId().empty() ? Create(*object, kept) : Update(*object, kept);
    // The file is in the data folder, which a browser page keeps only when told.
    if (!error) host::DataFolderChanged();
    return error;
  };
  Op op;
  op.run = [write, object, done = std::move(done)] {
    std::optional<BackendError> error = write();
    if (!error) object->MarkSaved();
    if (done) done(error);
  };
  // An update still queued when the game closes (the best score of the last run) is written all
  // the same. A create is not: without its completion no device would ever own that record.
  if (update) op.flush = [write] { write(); };
  if (check.valid()) {
    op.ready = [check] { return check.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
  }
  pending_.push_back(std::move(op));
}

std::optional<BackendError> LocalMobileBackend::KeepRun(CloudObject& object, std::map<std::string, CloudValue>& fields,
                                                         const RunCheckResult* checked) {
  const auto proofField = fields.find("proof");
  std::string proof;
  if (proofField != fields.end()) {
    if (const auto* text = std::get_if<std::string>(&proofField->second)) proof = *text;
    fields.erase(proofField);
  }
  fields.erase("run");
  const auto scoreField = fields.find("Score");
  const std::int32_t* score = scoreField == fields.end() ? nullptr : std::get_if<std::int32_t>(&scoreField->second);
  if (!score) return std::nullopt;
  std::int32_t before = 0;
  if (!object.objectId().empty() && db_->handle) {
    Statement read(db_->handle, "SELECT value FROM fields WHERE class = ?2 AND id = ?1 AND field = 'Score'");
    if (read) {
      read.Text(1, object.objectId());
      read.Text(2, object.className());
      if (sqlite3_step(read.stmt) == SQLITE_ROW && sqlite3_column_type(read.stmt, 0) == SQLITE_INTEGER) {
        before = sqlite3_column_int(read.stmt, 0);
      }
    }
  }
  if (*score <= before) return std::nullopt;
  // A refused run is told here, as a server's refusal is by its client; that a run cannot be checked
  // is the ranking's to tell, with what becomes of the best.
  // Said once a session for each record and score: a best the board refused is offered again at
  // each game over and each look at the board, and the same line would say nothing new.
  const auto refuse = [this, &object, score](int code, const std::string& why) {
    if (code == BackendError::kRefusedRun &&
        refusalsSaid_.insert(object.className() + " " + object.objectId() + " " + std::to_string(*score) + " " + why).second) {
      Log::Warning("ranking: the board keeps the score as it was: " + why);
    }
    return BackendError{code, why};
  };
  if (!checked) return refuse(BackendError::kRefusedRun, "a higher Score needs the run that made it");
  switch (checked->outcome) {
    case RunCheckResult::Outcome::Unavailable:
      return refuse(BackendError::kCannotCheck, "the board cannot check runs now: " + checked->reason);
    case RunCheckResult::Outcome::UnknownVersion:
      return refuse(BackendError::kUnknownVersion, checked->reason);
    case RunCheckResult::Outcome::Refused:
      return refuse(BackendError::kRefusedRun, "the run does not prove the score: it " + checked->reason);
    case RunCheckResult::Outcome::Proven:
      break;
  }
  const double proven = std::trunc(checked->score);
  if (proven < *score) {
    return refuse(BackendError::kRefusedRun,
                  "the run scores " + std::to_string(static_cast<long long>(proven)) + ", not " + std::to_string(*score));
  }
  CloudObject run("Run");
  if (auto error = Create(run, {{"proof", proof}, {"Score", *score}})) return error;
  fields["run"] = run.objectId();
  return std::nullopt;
}

void LocalMobileBackend::IssueSeeds(int, const std::vector<std::string>&, SeedsDone done) {
  Op op;
  op.run = [done = std::move(done)] {
    if (done) done({}, BackendError{BackendError::kNotOffered, "the embedded board takes runs on any seed"});
  };
  pending_.push_back(std::move(op));
}

void LocalMobileBackend::FetchTrack(const std::string&, RunDone done) {
  Op op;
  op.run = [done = std::move(done)] {
    if (done) done("", BackendError{BackendError::kNotOffered, "the embedded board keeps no traces of runs"});
  };
  pending_.push_back(std::move(op));
}

DailyCourse LocalMobileBackend::CourseOfDay(std::chrono::sys_seconds now) {
  using namespace std::chrono;
  const sys_days today = floor<days>(now);
  const year_month_day date{today};
  char day[16];
  std::snprintf(day, sizeof day, "%04d-%02u-%02u", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()));
  DailyCourse course;
  course.day = day;
  course.seedId = std::string("daily:") + day;
  // FNV-1a over the day's name, then SplitMix64's finalizer: near days get unrelated seeds.
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (char c : course.seedId) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
  h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ull;
  h = (h ^ (h >> 27)) * 0x94d049bb133111ebull;
  course.seed = h ^ (h >> 31);
  course.secondsLeft = static_cast<long>(ceil<seconds>(today + days{1} - now).count());
  return course;
}

void LocalMobileBackend::FetchDaily(DailyDone done) {
  Op op;
  op.run = [this, done = std::move(done)] {
    if (done) done(fixedDaily_ ? *fixedDaily_ : CourseOfDay(clock_()), std::nullopt);
  };
  pending_.push_back(std::move(op));
}

void LocalMobileBackend::FetchRun(const std::string& runId, RunDone done) {
  Op op;
  op.run = [this, runId, done = std::move(done)] {
    sqlite3* db = db_->handle;
    if (!db) return done("", Failure("a read of the run " + runId));
    Statement read(db, "SELECT value FROM fields WHERE class = 'Run' AND id = ?1 AND field = 'proof'");
    if (!read) return done("", Failure("a read of the run " + runId));
    read.Text(1, runId);
    const int step = sqlite3_step(read.stmt);
    if (step == SQLITE_ROW && sqlite3_column_type(read.stmt, 0) == SQLITE_TEXT) return done(ColumnText(read.stmt, 0), std::nullopt);
    if (step == SQLITE_ROW || step == SQLITE_DONE) return done("", BackendError{kObjectNotFound, "Object not found."});
    done("", Failure("a read of the run " + runId));
  };
  pending_.push_back(std::move(op));
}

std::optional<BackendError> LocalMobileBackend::Create(CloudObject& object,
                                                       const std::map<std::string, CloudValue>& fields) {
  sqlite3* db = db_->handle;
  if (!db) return Failure("a create of " + object.className(), true);
  if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return Failure("a create of " + object.className(), true);
  }
  const std::string now = Now();
  std::string id;
  // An identifier already taken is drawn again; 62^10 makes a second draw all but unheard of.
  for (int attempt = 0; attempt < 8 && id.empty(); ++attempt) {
    std::string candidate = NewId();
    Statement insert(db, "INSERT OR IGNORE INTO objects (class, id, created, updated) VALUES (?1, ?2, ?3, ?3)");
    if (!insert) break;
    insert.Text(1, object.className());
    insert.Text(2, candidate);
    insert.Text(3, now);
    if (sqlite3_step(insert.stmt) != SQLITE_DONE) break;
    if (sqlite3_changes(db) == 1) id = std::move(candidate);
  }
  bool ok = !id.empty();
  for (const auto& [field, value] : fields) {
    if (!ok) break;
    Statement put(db, "INSERT INTO fields (class, id, field, value) VALUES (?1, ?2, ?3, ?4)");
    if (!put) { ok = false; break; }
    put.Text(1, object.className());
    put.Text(2, id);
    put.Text(3, field);
    BindValue(put, 4, value);
    ok = sqlite3_step(put.stmt) == SQLITE_DONE;
  }
  if (!ok || sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    BackendError e = Failure("a create of " + object.className(), true);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return e;
  }
  object.AssignObjectId(id);
  return std::nullopt;
}

std::optional<BackendError> LocalMobileBackend::Update(const CloudObject& object,
                                                       const std::map<std::string, CloudValue>& fields) {
  sqlite3* db = db_->handle;
  const std::string what = "an update of " + object.className() + " " + object.objectId();
  if (!db) return Failure(what, true);
  if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return Failure(what, true);
  bool ok = false;
  bool found = false;
  {
    Statement touch(db, "UPDATE objects SET updated = ?3 WHERE class = ?1 AND id = ?2");
    if (touch) {
      touch.Text(1, object.className());
      touch.Text(2, object.objectId());
      touch.Text(3, Now());
      ok = sqlite3_step(touch.stmt) == SQLITE_DONE;
      found = ok && sqlite3_changes(db) == 1;
    }
  }
  for (const auto& [field, value] : fields) {
    if (!ok || !found) break;
    // A changed value is a new row, after every other: the order of equal values is the order
    // they were reached in. The same value again keeps its row and its place.
    for (const char* sql : {"DELETE FROM fields WHERE class = ?1 AND id = ?2 AND field = ?3 AND value IS NOT ?4",
                            "INSERT OR IGNORE INTO fields (class, id, field, value) VALUES (?1, ?2, ?3, ?4)"}) {
      Statement put(db, sql);
      if (!put) { ok = false; break; }
      put.Text(1, object.className());
      put.Text(2, object.objectId());
      put.Text(3, field);
      BindValue(put, 4, value);
      ok = sqlite3_step(put.stmt) == SQLITE_DONE;
      if (!ok) break;
    }
  }
  if (ok && !found) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    Log::Warning("ranking: " + what + ": no such record");
    return BackendError{kObjectNotFound, "Object not found."};
  }
  if (!ok || sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    BackendError e = Failure(what, true);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return e;
  }
  return std::nullopt;
}

void LocalMobileBackend::Find(const CloudQuery& query, FindDone done) {
  Op op;
  op.run = [this, query, done = std::move(done)] {
    std::vector<CloudObject> found;
    sqlite3* db = db_->handle;
    const std::string what = "a query on " + query.className;
    if (!db) {
      done({}, Failure(what));
      return;
    }
    std::vector<std::string> ids;
    {
      Statement s(db, QuerySql(query, false).c_str());
      if (!s) {
        done({}, Failure(what));
        return;
      }
      BindQuery(s, query);
      int rc;
      while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) ids.push_back(ColumnText(s.stmt, 0));
      if (rc != SQLITE_DONE) {
        done({}, Failure(what));
        return;
      }
    }
    Statement read(db, "SELECT field, value, typeof(value) FROM fields WHERE class = ?1 AND id = ?2");
    if (!read) {
      done({}, Failure(what));
      return;
    }
    for (const std::string& id : ids) {
      CloudObject record(query.className);
      record.AssignObjectId(id);
      sqlite3_reset(read.stmt);
      read.Text(1, query.className);
      read.Text(2, id);
      while (sqlite3_step(read.stmt) == SQLITE_ROW) {
        const std::string field = ColumnText(read.stmt, 0);
        const std::string type = ColumnText(read.stmt, 2);
        if (type == "integer") record.Set(field, static_cast<std::int32_t>(sqlite3_column_int(read.stmt, 1)));
        else if (type == "text") record.Set(field, ColumnText(read.stmt, 1));
      }
      record.MarkSaved();
      found.push_back(std::move(record));
    }
    done(std::move(found), std::nullopt);
  };
  pending_.push_back(std::move(op));
}

void LocalMobileBackend::Count(const CloudQuery& query, CountDone done) {
  Op op;
  op.run = [this, query, done = std::move(done)] {
    sqlite3* db = db_->handle;
    const std::string what = "a count on " + query.className;
    if (!db) {
      done(0, Failure(what));
      return;
    }
    Statement s(db, QuerySql(query, true).c_str());
    if (!s) {
      done(0, Failure(what));
      return;
    }
    BindQuery(s, query);
    if (sqlite3_step(s.stmt) != SQLITE_ROW) {
      done(0, Failure(what));
      return;
    }
    done(sqlite3_column_int(s.stmt, 0), std::nullopt);
  };
  pending_.push_back(std::move(op));
}

void LocalMobileBackend::Poll() {
  if (pending_.empty()) return;
  // Requests made by these completions wait for the next Poll; so does everything behind one that
  // waits for its run to be played, so that requests are still carried out in order.
  std::vector<Op> batch;
  batch.swap(pending_);
  std::size_t done = 0;
  for (; done < batch.size(); ++done) {
    Op& op = batch[done];
    if (op.ready && !op.ready()) break;
    try {
      op.run();
    } catch (const std::exception& e) {
      Log::Error(std::string("ranking: a completion failed: ") + e.what());
    }
  }
  if (done == batch.size()) return;
  std::vector<Op> rest(std::make_move_iterator(batch.begin() + static_cast<std::ptrdiff_t>(done)),
                       std::make_move_iterator(batch.end()));
  for (Op& op : pending_) rest.push_back(std::move(op));
  pending_.swap(rest);
}

}  // namespace platform
