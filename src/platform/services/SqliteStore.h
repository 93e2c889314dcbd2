#pragma once

#include <memory>
#include <string>

#include "platform/services/KeyValueStore.h"

struct sqlite3;

namespace platform {

// The device key-value store in one SQLite file. Every write is its own transaction on a WAL
// journal with full syncs, so it is on disk when the call returns and survives a crash.
class SqliteStore : public KeyValueStore {
 public:
  // How long opening waits for another program's lock on the file.
  static constexpr int kBusyTimeoutMs = 2000;

  // Opens or creates the file. A file SQLite finds damaged or not a database is moved aside (never
  // deleted, never over another file) as "<file>.corrupt-<timestamp>-<process>", with one error
  // line, and a fresh store takes its place. A file another program still holds locked after the
  // busy timeout is left untouched: null, with one warning line. Null, with one error line, when
  // no store can be opened at all.
  static std::unique_ptr<SqliteStore> Open(const std::string& path);
  ~SqliteStore() override;

  std::optional<long long> GetInt(const std::string& key) override;
  std::optional<double> GetFloat(const std::string& key) override;
  std::optional<std::string> GetString(const std::string& key) override;
  void SetInt(const std::string& key, long long value) override;
  void SetFloat(const std::string& key, double value) override;
  void SetString(const std::string& key, const std::string& value) override;
  bool Has(const std::string& key) override;
  void DeleteKey(const std::string& key) override;
  void DeleteAll() override;
  void DeleteAllExcept(const std::string& keyPrefix) override;

 private:
  explicit SqliteStore(sqlite3* db) : db_(db) {}
  enum class Kind { Int = 1, Float = 2, Text = 3 };
  template <class Bind>
  void Write(const char* sql, const std::string& key, Bind&& bind);
  void Report(const char* what);

  sqlite3* db_;
  bool reported_ = false;
};

}  // namespace platform
