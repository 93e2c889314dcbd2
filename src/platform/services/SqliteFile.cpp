/*
 * Helpers for opening SQLite files and handling those that fail to open. Classify and QuickCheck
 * separate real damage from a lock, a missing permission or a full disk, because damage is the one
 * verdict that may lead a caller to MoveAside. MoveAside then renames the database and its journal
 * files without replacing an existing file.
 */
#include "platform/services/SqliteFile.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/core/WallClock.h"

namespace platform::sqlite_file {

Failure Classify(int code) {
  // Extended codes keep the primary code in their low byte: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
  // 0xff is 5, SQLITE_BUSY.
  switch (code & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return Failure::Damaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return Failure::Busy;
    case SQLITE_READONLY:
    case SQLITE_PERM:
      return Failure::ReadOnly;
    case SQLITE_FULL:
      return Failure::Full;
    default:
      return Failure::Other;
  }
}

// For example, "50%#1.db" becomes "file:50%25%231.db?immutable=1".
std::string ImmutableUri(const std::string& path) {
  std::string out = "file:";
  for (const char c : path) {
    // What a URI would read as its own is escaped; SQLite takes everything else as it is.
    if (c == '%' || c == '?' || c == '#') {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += '%';
      out += kHex[static_cast<unsigned char>(c) >> 4];
      out += kHex[static_cast<unsigned char>(c) & 0xf];
    } else {
      out += c;
    }
  }
  return out + "?immutable=1";
}

// On an error `stmt` stays null, which callers test through operator bool; finalising null is
// harmless.
Statement::Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
Statement::~Statement() { sqlite3_finalize(stmt); }
void Statement::Text(int index, const std::string& value) {
  // SQLITE_TRANSIENT makes SQLite take its own copy, so `value` may go before the statement runs.
  sqlite3_bind_text(stmt, index, value.c_str(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
}

std::string ColumnText(sqlite3_stmt* s, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
  // The byte count is asked for after the text, since fetching the text may convert the value and
  // change its length. A NULL column gives an empty string.
  return std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(s, column)));
}

Integrity QuickCheck(sqlite3* db) {
  Statement check(db, "PRAGMA quick_check");
  // A check that could not run is Unknown, not Damaged, so that a lock does not condemn a sound
  // file.
  if (!check || sqlite3_step(check.stmt) != SQLITE_ROW) return Integrity::Unknown;
  return ColumnText(check.stmt, 0) == "ok" ? Integrity::Sound : Integrity::Damaged;
}

namespace {

// Copies of the game started in the same second each get their own name: the process id is in it.
std::string AsideName(const std::string& path, const std::string& stamp, int attempt) {
  std::string name = path + ".corrupt-" + stamp + "-" + std::to_string(::getpid());
  if (attempt > 0) name += "-" + std::to_string(attempt);
  return name;
}

// A rename that fails when `to` exists, where a plain rename would overwrite it.
int RenameNoReplace(const std::string& from, const std::string& to) {
  // link refuses an existing name with EEXIST. For a moment the file has both names; if the old
  // one cannot be removed, the new one is taken back.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  if (::unlink(from.c_str()) != 0) {
    const int error = errno;
    ::unlink(to.c_str());
    return error;
  }
  return 0;
}

}  // namespace

bool MoveAside(const std::string& path, std::string& aside, std::string& error) {
  const std::string stamp = FileStamp();
  int code = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    aside = AsideName(path, stamp, attempt);
    code = RenameNoReplace(path, aside);
    // Only a taken name is worth another attempt; success or a different error ends the search.
    if (code != EEXIST) break;
  }
  if (code != 0) {
    error = std::strerror(code);
    aside.clear();
    return false;
  }
  // Each journal keeps its suffix behind the new name, where SQLite looks for it when the moved
  // database is opened.
  for (const char* suffix : {"-wal", "-shm"}) {
    std::error_code ignored;
    if (std::filesystem::exists(path + suffix, ignored)) RenameNoReplace(path + suffix, aside + suffix);
  }
  return true;
}

}  // namespace platform::sqlite_file
