#include "platform/services/SqliteStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/core/Log.h"
#include "platform/core/WallClock.h"

namespace platform {
namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS entries ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " kind INTEGER NOT NULL,"
    " value NOT NULL)";

// Prepared statements are finalised however the call ends.
struct Statement {
  sqlite3_stmt* stmt = nullptr;
  Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
  ~Statement() { sqlite3_finalize(stmt); }
  explicit operator bool() const { return stmt != nullptr; }
};

// Why a file could not be opened as a store. Only a damaged file may be moved aside: a busy or
// locked one is healthy and belongs to another copy of the game.
enum class OpenFailure { None, Damaged, Busy, Other };

OpenFailure Classify(int code) {
  switch (code & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return OpenFailure::Damaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return OpenFailure::Busy;
    default:
      return OpenFailure::Other;
  }
}

// Opens the file and proves it is a usable store: journal, schema and a quick integrity check.
sqlite3* TryOpen(const std::string& path, std::string& error, OpenFailure& failure) {
  failure = OpenFailure::Other;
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
    error = db ? sqlite3_errmsg(db) : "out of memory";
    if (db) failure = Classify(sqlite3_extended_errcode(db));
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, SqliteStore::kBusyTimeoutMs);
  char* message = nullptr;
  const char* setup = "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;";
  if (sqlite3_exec(db, setup, nullptr, nullptr, &message) != SQLITE_OK ||
      sqlite3_exec(db, kSchema, nullptr, nullptr, &message) != SQLITE_OK) {
    error = message ? message : sqlite3_errmsg(db);
    failure = Classify(sqlite3_extended_errcode(db));
    sqlite3_free(message);
    sqlite3_close(db);
    return nullptr;
  }
  bool ok = false;
  {
    Statement check(db, "PRAGMA quick_check");
    if (check && sqlite3_step(check.stmt) == SQLITE_ROW) {
      const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.stmt, 0));
      ok = verdict && std::string(verdict) == "ok";
      failure = OpenFailure::Damaged;
    } else {
      failure = Classify(sqlite3_extended_errcode(db));
    }
  }
  if (!ok) {
    error = failure == OpenFailure::Damaged ? "the integrity check failed" : sqlite3_errmsg(db);
    sqlite3_close(db);
    return nullptr;
  }
  failure = OpenFailure::None;
  return db;
}

// A name beside `path` that no other file has: copies of the game started in the same second each
// get their own, as the process id is part of it.
std::string AsideName(const std::string& path, const std::string& stamp, int attempt) {
  std::string name = path + ".corrupt-" + stamp + "-" + std::to_string(::getpid());
  if (attempt > 0) name += "-" + std::to_string(attempt);
  return name;
}

// Renames without replacing: fails when `to` exists, where a plain rename would overwrite it.
bool RenameNoReplace(const std::string& from, const std::string& to, std::error_code& ec) {
  if (::link(from.c_str(), to.c_str()) != 0 || ::unlink(from.c_str()) != 0) {
    ec = std::error_code(errno, std::generic_category());
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<SqliteStore> SqliteStore::Open(const std::string& path) {
  std::string error;
  OpenFailure failure = OpenFailure::None;
  if (sqlite3* db = TryOpen(path, error, failure)) return std::unique_ptr<SqliteStore>(new SqliteStore(db));
  if (!std::filesystem::exists(path)) {
    Log::Error("saved data: cannot create " + path + ": " + error + "; scores will not be kept this session");
    return nullptr;
  }
  if (failure == OpenFailure::Busy) {
    Log::Warning("saved data: " + path + " is in use by another program (" + error +
                 "); this session keeps its scores in memory and leaves the file as it is");
    return nullptr;
  }
  if (failure != OpenFailure::Damaged) {
    Log::Error("saved data: cannot open " + path + ": " + error + "; scores will not be kept this session");
    return nullptr;
  }
  // Keep the unreadable file for inspection; the journal files go with it.
  std::error_code ec;
  std::string aside;
  const std::string stamp = FileStamp();
  for (int attempt = 0; attempt < 100; ++attempt) {
    aside = AsideName(path, stamp, attempt);
    ec.clear();
    if (RenameNoReplace(path, aside, ec) || ec != std::errc::file_exists) break;
  }
  if (ec) {
    Log::Error("saved data: " + path + " is unreadable (" + error + ") and cannot be moved aside: " + ec.message() +
               "; scores will not be kept this session");
    return nullptr;
  }
  for (const char* suffix : {"-wal", "-shm"}) {
    std::error_code ignored;
    if (std::filesystem::exists(path + suffix)) RenameNoReplace(path + suffix, aside + suffix, ignored);
  }
  Log::Error("saved data: " + path + " was unreadable (" + error + "); moved it to " + aside + " and started afresh");
  std::string again;
  if (sqlite3* db = TryOpen(path, again, failure)) return std::unique_ptr<SqliteStore>(new SqliteStore(db));
  Log::Error("saved data: cannot create " + path + ": " + again + "; scores will not be kept this session");
  return nullptr;
}

SqliteStore::~SqliteStore() { sqlite3_close(db_); }

void SqliteStore::Report(const char* what) {
  // One line per session: a full disk would otherwise repeat it on every write.
  if (reported_) return;
  reported_ = true;
  Log::Error(std::string("saved data: ") + what + " failed: " + sqlite3_errmsg(db_));
}

template <class Bind>
void SqliteStore::Write(const char* sql, const std::string& key, Bind&& bind) {
  Statement s(db_, sql);
  if (!s) return Report("a write");
  sqlite3_bind_text(s.stmt, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  bind(s.stmt);
  if (sqlite3_step(s.stmt) != SQLITE_DONE) Report("a write");
}

namespace {
constexpr const char* kUpsert = "INSERT INTO entries(key, kind, value) VALUES(?1, ?2, ?3) "
                                "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value";
}

void SqliteStore::SetInt(const std::string& key, long long value) {
  Write(kUpsert, key, [&](sqlite3_stmt* s) {
    sqlite3_bind_int(s, 2, static_cast<int>(Kind::Int));
    sqlite3_bind_int64(s, 3, value);
  });
}

void SqliteStore::SetFloat(const std::string& key, double value) {
  Write(kUpsert, key, [&](sqlite3_stmt* s) {
    sqlite3_bind_int(s, 2, static_cast<int>(Kind::Float));
    sqlite3_bind_double(s, 3, value);
  });
}

void SqliteStore::SetString(const std::string& key, const std::string& value) {
  Write(kUpsert, key, [&](sqlite3_stmt* s) {
    sqlite3_bind_int(s, 2, static_cast<int>(Kind::Text));
    sqlite3_bind_text(s, 3, value.c_str(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  });
}

void SqliteStore::DeleteKey(const std::string& key) {
  Write("DELETE FROM entries WHERE key = ?1", key, [](sqlite3_stmt*) {});
}

void SqliteStore::DeleteAll() {
  char* message = nullptr;
  if (sqlite3_exec(db_, "DELETE FROM entries", nullptr, nullptr, &message) != SQLITE_OK) Report("deleting all");
  sqlite3_free(message);
}

void SqliteStore::DeleteAllExcept(const std::string& keyPrefix) {
  // substr, not LIKE: a prefix may hold '%' or '_', and LIKE ignores case.
  Write("DELETE FROM entries WHERE substr(key, 1, length(?1)) <> ?1", keyPrefix, [](sqlite3_stmt*) {});
}

namespace {
// Reads one entry of the given kind: another kind under the same key reads as absent.
template <class T, class Read>
std::optional<T> ReadEntry(sqlite3* db, const std::string& key, int kind, Read&& read) {
  Statement s(db, "SELECT value FROM entries WHERE key = ?1 AND kind = ?2");
  if (!s) return std::nullopt;
  sqlite3_bind_text(s.stmt, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int(s.stmt, 2, kind);
  if (sqlite3_step(s.stmt) != SQLITE_ROW) return std::nullopt;
  return read(s.stmt);
}
}  // namespace

std::optional<long long> SqliteStore::GetInt(const std::string& key) {
  return ReadEntry<long long>(db_, key, static_cast<int>(Kind::Int),
                              [](sqlite3_stmt* s) { return static_cast<long long>(sqlite3_column_int64(s, 0)); });
}

std::optional<double> SqliteStore::GetFloat(const std::string& key) {
  return ReadEntry<double>(db_, key, static_cast<int>(Kind::Float), [](sqlite3_stmt* s) { return sqlite3_column_double(s, 0); });
}

std::optional<std::string> SqliteStore::GetString(const std::string& key) {
  return ReadEntry<std::string>(db_, key, static_cast<int>(Kind::Text), [](sqlite3_stmt* s) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    return std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
  });
}

bool SqliteStore::Has(const std::string& key) {
  Statement s(db_, "SELECT 1 FROM entries WHERE key = ?1");
  if (!s) return false;
  sqlite3_bind_text(s.stmt, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  return sqlite3_step(s.stmt) == SQLITE_ROW;
}

}  // namespace platform
