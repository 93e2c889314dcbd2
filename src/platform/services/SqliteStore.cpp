#include "platform/services/SqliteStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/core/Log.h"
#include "platform/services/SqliteFile.h"

namespace platform {
namespace {

using sqlite_file::ColumnText;
using sqlite_file::Failure;
using sqlite_file::Integrity;
using sqlite_file::Statement;

// `value` has no declared type, so SQLite keeps integers, reals and texts as they were bound. IF
// NOT EXISTS also accepts a table of another shape, which is why HasStoreShape runs afterwards.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS entries ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " kind INTEGER NOT NULL,"
    " value NOT NULL)";

// These numbers are stored in the file: changing one would make existing entries read as another
// type.
enum class Kind { Int = 1, Float = 2, Text = 3 };

// Whether the entries table is the one this store makes. A table of another shape (made by hand,
// or by some other program) would fail every read and write while a first play wiped its rows.
bool HasStoreShape(sqlite3* db) {
  // The type is upper-cased because SQLite reports it as it was written; "notnull" is quoted
  // because it is also a keyword.
  Statement s(db, "SELECT name, upper(type), \"notnull\", pk FROM pragma_table_info('entries') ORDER BY cid");
  if (!s) return false;
  struct Column {
    const char* name;
    const char* type;
    int notNull, pk;
  };
  static constexpr Column kColumns[] = {{"key", "TEXT", 1, 1}, {"kind", "INTEGER", 1, 0}, {"value", "", 1, 0}};
  std::size_t n = 0;
  while (sqlite3_step(s.stmt) == SQLITE_ROW) {
    // A fourth column is a foreign table too.
    if (n == std::size(kColumns)) return false;
    const Column& want = kColumns[n++];
    if (ColumnText(s.stmt, 0) != want.name || ColumnText(s.stmt, 1) != want.type ||
        sqlite3_column_int(s.stmt, 2) != want.notNull || sqlite3_column_int(s.stmt, 3) != want.pk) {
      return false;
    }
  }
  // Too few columns fail here, as does a missing table, which yields no rows at all.
  return n == std::size(kColumns);
}

struct Opened {
  sqlite3* db = nullptr;
  bool readOnly = false;
  Failure failure = Failure::Other;
  std::string error;
};

// SQLite can hand out a connection even when opening fails, and it must be closed; closing null
// does nothing. `error` is taken by value so that a message from sqlite3_errmsg is copied before
// the close frees it.
Opened Fail(sqlite3* db, Failure failure, std::string error) {
  sqlite3_close(db);
  return {nullptr, false, failure, std::move(error)};
}

// Opens the file and proves it is a usable store: journal, schema and a quick integrity check.
// `readOnly`: only reads the file as it stands, which must then be a store already.
Opened TryOpen(const std::string& path, bool readOnly = false) {
  if (readOnly) {
    sqlite3* db = nullptr;
    const std::string uri = sqlite_file::ImmutableUri(path);
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
      return Fail(db, sqlite_file::Failure::Other, db ? sqlite3_errmsg(db) : "out of memory");
    }
    if (sqlite_file::QuickCheck(db) != Integrity::Sound || !HasStoreShape(db)) return Fail(db, sqlite_file::Failure::Other, "it cannot be read as a store");
    return {db, true, Failure::None, {}};
  }
  // The store holds the ranking's session, so it is the owner's alone; SQLite gives its journal
  // files the same mode.
  for (const std::string& file : {path, path + "-wal", path + "-shm"}) {
    const int flags = O_RDWR | O_CLOEXEC | (file == path ? O_CREAT : 0);
    const int fd = ::open(file.c_str(), flags, 0600);
    if (fd < 0) continue;
    ::fchmod(fd, 0600);
    ::close(fd);
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    if (!db) return Fail(nullptr, Failure::Other, "out of memory");
    return Fail(db, sqlite_file::Classify(sqlite3_extended_errcode(db)), sqlite3_errmsg(db));
  }
  sqlite3_busy_timeout(db, SqliteStore::kBusyTimeoutMs);
  // SQLite opens a file it may not write for reading only, without a word.
  const bool openedReadOnly = sqlite3_db_readonly(db, "main") == 1;
  char* message = nullptr;
  // The journal is folded back into the file every 16 pages and then cut to 64 KiB: it never grows
  // with the runs played (a page copies the whole folder to its storage at every write).
  const char* setup = openedReadOnly ? "SELECT 1"
                                     : "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; "
                                       "PRAGMA wal_autocheckpoint=16; PRAGMA journal_size_limit=65536;";
  if (sqlite3_exec(db, setup, nullptr, nullptr, &message) != SQLITE_OK ||
      (!openedReadOnly && sqlite3_exec(db, kSchema, nullptr, nullptr, &message) != SQLITE_OK)) {
    std::string error = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return Fail(db, sqlite_file::Classify(sqlite3_extended_errcode(db)), std::move(error));
  }
  const Integrity integrity = sqlite_file::QuickCheck(db);
  if (integrity == Integrity::Unknown) {
    return Fail(db, sqlite_file::Classify(sqlite3_extended_errcode(db)), sqlite3_errmsg(db));
  }
  if (integrity == Integrity::Damaged) return Fail(db, Failure::Damaged, "the integrity check failed");
  if (!HasStoreShape(db)) return Fail(db, Failure::Damaged, "its entries table is not a store's");
  // Opening may wait for a lock; a frame never does: a busy write waits in memory instead.
  sqlite3_busy_timeout(db, 0);
  return {db, openedReadOnly, Failure::None, {}};
}

}  // namespace

// Returns null when no store can be had, and the reason is logged on each such path. The order of
// the tests matters: a missing file, then a busy one, then one that is merely not writable, and
// only what is left, damage, gets as far as MoveAside.
std::unique_ptr<SqliteStore> SqliteStore::Open(const std::string& path) {
  Opened opened = TryOpen(path);
  if (!opened.db) {
    std::error_code ignored;
    // TryOpen has already tried to create the file, so if it is still absent the folder cannot
    // take it.
    if (!std::filesystem::exists(path, ignored)) {
      Log::Error("saved data: cannot create " + path + ": " + opened.error + "; scores will not be kept this session");
      return nullptr;
    }
    if (opened.failure == Failure::Busy) {
      Log::Warning("saved data: " + path + " is in use by another program (" + opened.error +
                   "); this session keeps its scores in memory and leaves the file as it is");
      return nullptr;
    }
    if (opened.failure != Failure::Damaged) {
      // A sound store that cannot be written (a read-only folder, a full disk) is still the
      // player's: shown as it is.
      Opened reading = TryOpen(path, true);
      if (!reading.db) {
        Log::Error("saved data: cannot open " + path + ": " + opened.error + "; scores will not be kept this session");
        return nullptr;
      }
      Log::Warning("saved data: " + path + " cannot be written (" + opened.error +
                   "); its scores are shown, but this session's are not kept");
      return std::unique_ptr<SqliteStore>(new SqliteStore(reading.db, path, true));
    }
    // Keep the unreadable file for inspection; the journal files go with it.
    std::string aside, error;
    if (!sqlite_file::MoveAside(path, aside, error)) {
      Log::Error("saved data: " + path + " is unreadable (" + opened.error + ") and cannot be moved aside: " + error +
                 "; scores will not be kept this session");
      return nullptr;
    }
    Log::Error("saved data: " + path + " was unreadable (" + opened.error + "); moved it to " + aside +
               " and started afresh");
    // Tried once more, not in a loop: a second failure gives up without moving anything else.
    opened = TryOpen(path);
    if (!opened.db) {
      Log::Error("saved data: cannot create " + path + ": " + opened.error + "; scores will not be kept this session");
      return nullptr;
    }
  }
  if (opened.readOnly) {
    Log::Warning("saved data: " + path + " is read-only; its scores are shown, but this session's are not kept");
  }
  return std::unique_ptr<SqliteStore>(new SqliteStore(opened.db, path, opened.readOnly));
}

SqliteStore::SqliteStore(sqlite3* db, std::string path, bool readOnly)
    : db_(db), path_(std::move(path)), readOnly_(readOnly) {}

SqliteStore::~SqliteStore() {
  if (!waiting_.empty() && !readOnly_) {
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    const std::size_t n = waitingWrites();
    if (WriteWaiting()) {
      Log::Info("saved data: the waiting changes reached " + path_);
    } else {
      Log::Error("saved data: " + std::to_string(n) + (n == 1 ? " change" : " changes") + " could not be written to " +
                 path_ + ": " + Refusal() + "; " + (n == 1 ? "it is" : "they are") + " lost");
    }
  }
  sqlite3_close(db_);
}

namespace {
// Kind and value are replaced together, so an entry that changes type cannot keep its old kind.
constexpr const char* kUpsert = "INSERT INTO entries(key, kind, value) VALUES(?1, ?2, ?3) "
                                "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value";
}

// Applies one change inside the transaction WriteWaiting has opened; false makes it roll back the
// whole batch.
bool SqliteStore::Run(const Change& change) {
  switch (change.type) {
    case Change::Type::Put: {
      Statement s(db_, kUpsert);
      if (!s) return false;
      s.Text(1, change.key);
      if (const auto* i = std::get_if<long long>(&change.value)) {
        sqlite3_bind_int(s.stmt, 2, static_cast<int>(Kind::Int));
        sqlite3_bind_int64(s.stmt, 3, *i);
      } else if (const auto* f = std::get_if<double>(&change.value)) {
        sqlite3_bind_int(s.stmt, 2, static_cast<int>(Kind::Float));
        sqlite3_bind_double(s.stmt, 3, *f);
      } else {
        sqlite3_bind_int(s.stmt, 2, static_cast<int>(Kind::Text));
        s.Text(3, std::get<std::string>(change.value));
      }
      return sqlite3_step(s.stmt) == SQLITE_DONE;
    }
    case Change::Type::Delete: {
      Statement s(db_, "DELETE FROM entries WHERE key = ?1");
      if (!s) return false;
      s.Text(1, change.key);
      // Deleting a key that has no row also ends in SQLITE_DONE, and so counts as success.
      return sqlite3_step(s.stmt) == SQLITE_DONE;
    }
    // Here `key` holds the prefix to keep. With "Settings." the first 9 characters of each key are
    // compared, so "Settings.Music" stays and "Score" goes. An empty prefix matches every key and
    // deletes nothing, in agreement with starts_with in Submit and Latest.
    case Change::Type::Bulk: {
      // substr, not LIKE: a prefix may hold '%' or '_', and LIKE ignores case.
      Statement s(db_, change.everything ? "DELETE FROM entries"
                                         : "DELETE FROM entries WHERE substr(key, 1, length(?1)) <> ?1");
      if (!s) return false;
      if (!change.everything) s.Text(1, change.key);
      return sqlite3_step(s.stmt) == SQLITE_DONE;
    }
  }
  return false;
}

std::string SqliteStore::Refusal() const {
  switch (sqlite_file::Classify(lastError_)) {
    case Failure::Full: return "the disk is full (SQLITE_FULL)";
    case Failure::Busy: return "another program holds it locked";
    case Failure::ReadOnly: return "it is read-only";
    default: return lastMessage_.empty() ? "an unknown error" : lastMessage_;
  }
}

std::optional<std::size_t> SqliteStore::WriteWaiting() {
  lastTry_ = std::chrono::steady_clock::now();
  if (waiting_.empty()) return 0;
  if (readOnly_) return std::nullopt;
  // SQLite's message after a ROLLBACK is the rollback's own ("no transaction is active", when the
  // failure has ended the transaction already): the cause is read first.
  const auto fail = [this] {
    lastError_ = sqlite3_extended_errcode(db_);
    lastMessage_ = sqlite3_errmsg(db_);
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return std::optional<std::size_t>();
  };
  // One transaction: the changes reach the file together and in order, or not at all.
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return fail();
  std::size_t outranked = 0, written = 0;
  for (const Batch& batch : waiting_) {
    if (batch.guard) {
      // Checked on the file itself: another program may have written a higher value meanwhile.
      bool failed = false;
      const std::vector<std::optional<Value>> stored = ReadFile(batch.guard->Keys(), &failed);
      if (failed) return fail();
      if (!GuardHolds(*batch.guard, stored)) {
        ++outranked;
        continue;
      }
    }
    for (const Change& change : batch.changes) {
      if (!Run(change)) return fail();
    }
    written += batch.changes.size();
  }
  if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return fail();
  if (outranked > 0) {
    Log::Info("saved data: " + std::to_string(outranked) + (outranked == 1 ? " waiting change was" : " waiting changes were") +
              " left out: " + path_ + " holds a higher one, written meanwhile by another program");
  }
  waiting_.clear();
  return written;
}

bool SqliteStore::Flush() {
  if (waiting_.empty()) return true;
  const std::optional<std::size_t> written = WriteWaiting();
  if (!written) return false;
  if (*written == 0) return true;
  const std::size_t count = *written;
  Log::Info("saved data: " + std::to_string(count) + (count == 1 ? " waiting change" : " waiting changes") +
            " reached " + path_);
  return true;
}

void SqliteStore::Submit(Batch batch) {
  const bool wasWaiting = !waiting_.empty();
  // A later change of one key makes an earlier waiting one of it moot, and a bulk delete every
  // waiting change of a key it deletes: the list stays as short as the keys it touches. A guarded
  // change is never made moot: it may yet be left out at the file, and then the one before stands.
  if (!batch.guard && batch.changes.size() == 1) {
    const Change& change = batch.changes.front();
    for (Batch& earlier : waiting_) {
      if (earlier.guard) continue;
      std::erase_if(earlier.changes, [&](const Change& e) {
        if (e.type == Change::Type::Bulk) return false;
        if (change.type != Change::Type::Bulk) return e.key == change.key;
        return change.everything || !e.key.starts_with(change.key);
      });
    }
    std::erase_if(waiting_, [](const Batch& b) { return b.changes.empty(); });
  }
  waiting_.push_back(std::move(batch));
  if (wasWaiting) {
    Flush();
    return;
  }
  if (WriteWaiting()) return;
  if (readOnly_) return;  // said once, when it opened
  const std::size_t n = waitingWrites();
  Log::Warning("saved data: " + path_ + " cannot take a write just now: " + Refusal() + "; this session's " +
               std::to_string(n) + (n == 1 ? " change waits" : " changes wait") +
               " in memory and every later one with it, tried again until the file takes them");
}

void SqliteStore::SetInt(const std::string& key, long long value) { Submit({{{Change::Type::Put, key, false, value}}, {}}); }
void SqliteStore::SetFloat(const std::string& key, double value) { Submit({{{Change::Type::Put, key, false, value}}, {}}); }
void SqliteStore::SetString(const std::string& key, const std::string& value) {
  Submit({{{Change::Type::Put, key, false, value}}, {}});
}
void SqliteStore::DeleteKey(const std::string& key) { Submit({{{Change::Type::Delete, key, false, {}}}, {}}); }
void SqliteStore::DeleteAll() { Submit({{{Change::Type::Bulk, {}, true, {}}}, {}}); }
void SqliteStore::DeleteAllExcept(const std::string& keyPrefix) {
  Submit({{{Change::Type::Bulk, keyPrefix, false, {}}}, {}});
}

bool SqliteStore::Commit(const std::vector<EntryChange>& changes, const WriteGuard* guard) {
  if (!Admits(guard)) return false;
  Batch batch;
  for (const EntryChange& change : changes) {
    if (change.value) batch.changes.push_back({Change::Type::Put, change.key, false, *change.value});
    else batch.changes.push_back({Change::Type::Delete, change.key, false, {}});
  }
  if (guard) batch.guard = *guard;
  Submit(std::move(batch));
  return true;
}

const SqliteStore::Change* SqliteStore::Latest(const std::string& key) const {
  for (auto b = waiting_.rbegin(); b != waiting_.rend(); ++b) {
    for (auto it = b->changes.rbegin(); it != b->changes.rend(); ++it) {
      if (it->type != Change::Type::Bulk ? it->key == key : it->everything || !key.starts_with(it->key)) return &*it;
    }
  }
  return nullptr;
}

namespace {
// The file's entry of `key`: its kind, and its value into `value`.
EntryKind ReadEntry(sqlite3* db, const std::string& key, StoredValue* value, int* rc) {
  Statement s(db, "SELECT kind, value FROM entries WHERE key = ?1");
  *rc = SQLITE_ERROR;
  if (s) {
    s.Text(1, key);
    *rc = sqlite3_step(s.stmt);
  }
  if (*rc == SQLITE_DONE) return EntryKind::Absent;
  if (*rc != SQLITE_ROW) return EntryKind::Unreadable;
  switch (static_cast<Kind>(sqlite3_column_int(s.stmt, 0))) {
    case Kind::Int:
      if (value) *value = static_cast<long long>(sqlite3_column_int64(s.stmt, 1));
      return EntryKind::Int;
    case Kind::Float:
      if (value) *value = sqlite3_column_double(s.stmt, 1);
      return EntryKind::Float;
    case Kind::Text:
      if (value) *value = ColumnText(s.stmt, 1);
      return EntryKind::Text;
  }
  // A kind this store never writes: there is an entry, and nobody can say what it holds.
  return EntryKind::Unreadable;
}
}  // namespace

std::vector<std::optional<SqliteStore::Value>> SqliteStore::ReadFile(const std::vector<std::string>& keys, bool* failed) {
  std::vector<std::optional<Value>> values;
  for (const std::string& key : keys) {
    Value value;
    int rc = SQLITE_OK;
    const EntryKind kind = ReadEntry(db_, key, &value, &rc);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) *failed = true;
    if (kind == EntryKind::Absent || kind == EntryKind::Unreadable) values.emplace_back(std::nullopt);
    else values.emplace_back(std::move(value));
  }
  return values;
}

void SqliteStore::RetryIfDue() {
  if (!waiting_.empty() && std::chrono::steady_clock::now() - lastTry_ >= std::chrono::milliseconds(kRetryMs)) Flush();
}

void SqliteStore::ReportReadFailure() {
  if (readFailureReported_) return;
  readFailureReported_ = true;
  Log::Error("saved data: a read of " + path_ + " failed: " + sqlite3_errmsg(db_));
}

std::vector<std::optional<StoredValue>> SqliteStore::ReadMany(const std::vector<std::string>& keys) {
  RetryIfDue();
  // One read transaction: the file's values all come from one moment.
  const bool own = sqlite3_get_autocommit(db_) && sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
  bool failed = false;
  std::vector<std::optional<Value>> values = ReadFile(keys, &failed);
  if (own) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  if (failed) ReportReadFailure();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (const Change* change = Latest(keys[i])) {
      values[i] = change->type == Change::Type::Put ? std::optional<Value>(change->value) : std::nullopt;
    }
  }
  return values;
}

EntryKind SqliteStore::ReadKind(const std::string& key, Value* value) {
  RetryIfDue();
  if (const Change* change = Latest(key)) {
    if (change->type != Change::Type::Put) return EntryKind::Absent;
    if (value) *value = change->value;
    return KindOfValue(change->value);
  }
  int rc = SQLITE_OK;
  const EntryKind kind = ReadEntry(db_, key, value, &rc);
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) ReportReadFailure();
  return kind;
}

// Tells Absent from Unreadable, which the typed getters both turn into an empty optional.
EntryKind SqliteStore::KindOf(const std::string& key) { return ReadKind(key, nullptr); }

// No conversion between types: GetInt on an entry stored as the float 2.5 gives nothing, not 2.
template <class T>
std::optional<T> SqliteStore::Get(const std::string& key) {
  Value value;
  const EntryKind kind = ReadKind(key, &value);
  // Tested before looking at `value`, which was not filled in and may hold a default that passes
  // for an entry.
  if (kind == EntryKind::Absent || kind == EntryKind::Unreadable) return std::nullopt;
  if (const T* v = std::get_if<T>(&value)) return *v;
  return std::nullopt;
}

std::optional<long long> SqliteStore::GetInt(const std::string& key) { return Get<long long>(key); }
std::optional<double> SqliteStore::GetFloat(const std::string& key) { return Get<double>(key); }
std::optional<std::string> SqliteStore::GetString(const std::string& key) { return Get<std::string>(key); }

}  // namespace platform
