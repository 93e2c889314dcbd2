#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

// What a key holds. `Unreadable`: there is an entry, or may be, but it cannot be read just now (the
// file is locked or failing); a caller must never take that for absent and write over it.
enum class EntryKind { Absent, Int, Float, Text, Unreadable };

const char* ToString(EntryKind kind);

// An entry's value as a store holds it, and its kind.
using StoredValue = std::variant<long long, double, std::string>;
inline EntryKind KindOfValue(const StoredValue& value) {
  constexpr EntryKind kKinds[] = {EntryKind::Int, EntryKind::Float, EntryKind::Text};
  return kKinds[value.index()];
}

// One entry's part of a change that several entries make together: its new value, or no value to
// delete it.
struct EntryChange {
  std::string key;
  std::optional<StoredValue> value;
};

// The condition of a change that must never lower what is stored: the values stored under the
// keys of `over`, taken in order as one tuple, must rank below the tuple given (or equal it, with
// `orEqual`). Numbers rank by value, texts by their bytes; an absent entry, or one of another
// kind than the value it is compared with, ranks below every value.
struct WriteGuard {
  std::vector<std::pair<std::string, StoredValue>> over;
  bool orEqual = false;

  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    for (const auto& entry : over) keys.push_back(entry.first);
    return keys;
  }
};

// Whether `stored` (one optional value per key of the guard, in its order) lets the guarded
// change through.
bool GuardHolds(const WriteGuard& guard, const std::vector<std::optional<StoredValue>>& stored);

// The device key-value store: integer, float and text entries under text keys. A read of a key
// that holds another kind gives nothing; KindOf tells that apart from an absent key.
class KeyValueStore {
 public:
  virtual ~KeyValueStore() = default;
  // Makes every change of `changes`, in order, all together or not at all: values that belong
  // together (a best and its proof) are never seen, nor left by a crash, one without the other.
  // With a guard, the changes are made only while it holds; a store that has to hold them back
  // checks the guard again when they reach the file, so another program's higher value is never
  // lowered. False when the guard does not hold now (nothing changes).
  virtual bool Commit(const std::vector<EntryChange>& changes, const WriteGuard* guard = nullptr);
  // The values of `keys` as one reading: another program's change of several of them is seen
  // whole or not at all.
  virtual std::vector<std::optional<StoredValue>> ReadMany(const std::vector<std::string>& keys);

 protected:
  // Whether a change under `guard` (none: unguarded) may be made as the store reads now.
  bool Admits(const WriteGuard* guard) { return !guard || GuardHolds(*guard, ReadMany(guard->Keys())); }

 public:
  virtual EntryKind KindOf(const std::string& key) = 0;
  bool Has(const std::string& key) { return KindOf(key) != EntryKind::Absent; }
  virtual std::optional<long long> GetInt(const std::string& key) = 0;
  virtual std::optional<double> GetFloat(const std::string& key) = 0;
  virtual std::optional<std::string> GetString(const std::string& key) = 0;
  virtual void SetInt(const std::string& key, long long value) = 0;
  virtual void SetFloat(const std::string& key, double value) = 0;
  virtual void SetString(const std::string& key, const std::string& value) = 0;
  virtual void DeleteKey(const std::string& key) = 0;
  virtual void DeleteAll() = 0;
  // Deletes every entry whose key does not start with `keyPrefix`, in one step: the entries kept
  // are never at risk, even if the program stops halfway.
  virtual void DeleteAllExcept(const std::string& keyPrefix) = 0;
};

// Entries in memory only: for tests and for a machine where no store file can be opened.
class MemoryKeyValueStore : public KeyValueStore {
 public:
  EntryKind KindOf(const std::string& key) override {
    auto it = entries_.find(key);
    if (it == entries_.end()) return EntryKind::Absent;
    return KindOfValue(it->second);
  }
  std::optional<long long> GetInt(const std::string& key) override { return Get<long long>(key); }
  std::optional<double> GetFloat(const std::string& key) override { return Get<double>(key); }
  std::optional<std::string> GetString(const std::string& key) override { return Get<std::string>(key); }
  void SetInt(const std::string& key, long long value) override { entries_[key] = value; }
  void SetFloat(const std::string& key, double value) override { entries_[key] = value; }
  void SetString(const std::string& key, const std::string& value) override { entries_[key] = value; }
  void DeleteKey(const std::string& key) override { entries_.erase(key); }
  void DeleteAll() override { entries_.clear(); }
  void DeleteAllExcept(const std::string& keyPrefix) override {
    std::erase_if(entries_, [&](const auto& entry) { return !entry.first.starts_with(keyPrefix); });
  }
  std::vector<std::optional<StoredValue>> ReadMany(const std::vector<std::string>& keys) override {
    std::vector<std::optional<StoredValue>> values;
    for (const std::string& key : keys) {
      auto it = entries_.find(key);
      values.push_back(it == entries_.end() ? std::nullopt : std::optional<StoredValue>(it->second));
    }
    return values;
  }

 private:
  using Value = StoredValue;
  template <class T>
  std::optional<T> Get(const std::string& key) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    if (const T* v = std::get_if<T>(&it->second)) return *v;
    return std::nullopt;
  }
  std::unordered_map<std::string, Value> entries_;
};

}  // namespace platform
