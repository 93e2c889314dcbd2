#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/services/KeyValueStore.h"

struct sqlite3;

namespace platform {

// The device key-value store in one SQLite file. Every write is its own transaction on a WAL
// journal with full syncs, so it is on disk when the call returns and survives a crash.
//
// A write never waits on the frame: when the file cannot take it (another program holds a lock,
// the disk is full, the file is read-only) it waits in memory, reads see it at once, and it is
// tried again at every later write, at reads (at most every kRetryMs) and when the store closes.
// One warning line when writes start to wait, one line when they reach the file. A guarded change
// that waits is checked again against the file when it reaches it: another program's higher best,
// written meanwhile, stands.
class SqliteStore : public KeyValueStore {
 public:
  // How long opening, and the last try at closing, wait for another program's lock on the file.
  static constexpr int kBusyTimeoutMs = 2000;
  static constexpr int kRetryMs = 250;

  // Opens or creates the file. A file SQLite finds damaged or not a database, or whose table is not
  // the store's, is moved aside (never deleted, never over another file) as
  // "<file>.corrupt-<timestamp>-<process>", with one error line, and a fresh store takes its
  // place. A file another program still holds locked after the busy timeout is left untouched:
  // null, with one warning line. A read-only file opens for reading, with one warning line. Null,
  // with one error line, when no store can be opened at all.
  static std::unique_ptr<SqliteStore> Open(const std::string& path);
  // Tries the waiting writes once more, waiting up to kBusyTimeoutMs for a lock; what still cannot
  // be written is named in one error line.
  ~SqliteStore() override;

  EntryKind KindOf(const std::string& key) override;
  std::optional<long long> GetInt(const std::string& key) override;
  std::optional<double> GetFloat(const std::string& key) override;
  std::optional<std::string> GetString(const std::string& key) override;
  void SetInt(const std::string& key, long long value) override;
  void SetFloat(const std::string& key, double value) override;
  void SetString(const std::string& key, const std::string& value) override;
  void DeleteKey(const std::string& key) override;
  void DeleteAll() override;
  void DeleteAllExcept(const std::string& keyPrefix) override;
  bool Commit(const std::vector<EntryChange>& changes, const WriteGuard* guard = nullptr) override;
  std::vector<std::optional<StoredValue>> ReadMany(const std::vector<std::string>& keys) override;

  // Writes held in memory because the file could not take them yet.
  std::size_t waitingWrites() const {
    std::size_t n = 0;
    for (const Batch& b : waiting_) n += b.changes.size();
    return n;
  }
  // Tries the waiting writes now, without waiting for a lock; true when none is left.
  bool Flush();

 private:
  SqliteStore(sqlite3* db, std::string path, bool readOnly);
  using Value = StoredValue;
  // One change as it waits: a put (value set), a delete of one key, or a delete of every key
  // outside a prefix (`bulk`; no prefix: every key).
  struct Change {
    enum class Type { Put, Delete, Bulk } type;
    std::string key;  // the key, or for Bulk the prefix kept
    bool everything = false;
    Value value;
  };
  // Changes that reach the file together, under the guard when there is one.
  struct Batch {
    std::vector<Change> changes;
    std::optional<WriteGuard> guard;
  };
  void Submit(Batch batch);
  // Writes the waiting changes in one transaction: how many reached the file (those a guard left
  // out do not count), or nothing when the file took none.
  std::optional<std::size_t> WriteWaiting();
  // Tries the waiting changes again at a read, at most every kRetryMs.
  void RetryIfDue();
  // One error line, the first time a read of the file fails.
  void ReportReadFailure();
  bool Run(const Change& change);
  // The file's own values of `keys`, inside the transaction under way; nothing for a key it
  // cannot read.
  std::vector<std::optional<Value>> ReadFile(const std::vector<std::string>& keys, bool* failed);
  // Why the file refused the last write, read before anything else can change SQLite's message.
  std::string Refusal() const;
  // The waiting changes' word on `key`: a value, absent (deleted), or nothing (ask the file).
  const Change* Latest(const std::string& key) const;
  EntryKind ReadKind(const std::string& key, Value* value);
  template <class T>
  std::optional<T> Get(const std::string& key);

  sqlite3* db_;
  std::string path_;
  bool readOnly_;
  std::vector<Batch> waiting_;
  int lastError_ = 0;
  std::string lastMessage_;
  std::chrono::steady_clock::time_point lastTry_{};
  bool readFailureReported_ = false;
};

}  // namespace platform
