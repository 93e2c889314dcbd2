#pragma once

#include <string>

struct sqlite3;
struct sqlite3_stmt;

// What the two SQLite files of the data folder (the device store and the embedded board) share:
// why a file did not open, and how a damaged one is kept out of the way.
namespace platform::sqlite_file {

// Only `Damaged` may ever lead to moving a file: every other failure leaves a healthy file that
// another program holds, that may not be written, or that has no room to grow.
enum class Failure { None, Damaged, Busy, ReadOnly, Full, Other };

// From SQLite's extended result code.
Failure Classify(int code);

// A prepared statement, finalised however the call ends.
struct Statement {
  sqlite3_stmt* stmt = nullptr;
  Statement(sqlite3* db, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  explicit operator bool() const { return stmt != nullptr; }
  void Text(int index, const std::string& value);
};

std::string ColumnText(sqlite3_stmt* s, int column);

// SQLite's quick integrity check. Its statement is finalised before this returns, so that a
// connection closed after a failed check really closes.
enum class Integrity { Unknown, Sound, Damaged };
Integrity QuickCheck(sqlite3* db);

// The file as a URI that opens it for reading as it stands (with SQLITE_OPEN_URI and
// SQLITE_OPEN_READONLY): no lock, no shared-memory file, which a read-only folder or a full disk
// cannot give.
std::string ImmutableUri(const std::string& path);

// Renames `path` (and its -wal and -shm files) to "<path>.corrupt-<time>-<process>", never over
// another file. True with `aside` set; false with `error` set, and nothing moved.
bool MoveAside(const std::string& path, std::string& aside, std::string& error);

}  // namespace platform::sqlite_file
