#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <variant>

namespace platform {

// The device key-value store: integer, float and text entries under text keys. Each write is
// durable when the call returns.
class KeyValueStore {
 public:
  virtual ~KeyValueStore() = default;
  virtual std::optional<long long> GetInt(const std::string& key) = 0;
  virtual std::optional<double> GetFloat(const std::string& key) = 0;
  virtual std::optional<std::string> GetString(const std::string& key) = 0;
  virtual void SetInt(const std::string& key, long long value) = 0;
  virtual void SetFloat(const std::string& key, double value) = 0;
  virtual void SetString(const std::string& key, const std::string& value) = 0;
  virtual bool Has(const std::string& key) = 0;
  virtual void DeleteKey(const std::string& key) = 0;
  virtual void DeleteAll() = 0;
  // Deletes every entry whose key does not start with `keyPrefix`, in one step: the entries kept
  // are never at risk, even if the program stops halfway.
  virtual void DeleteAllExcept(const std::string& keyPrefix) = 0;
};

// Entries in memory only: for tests and for a machine where no store file can be opened.
class MemoryKeyValueStore : public KeyValueStore {
 public:
  std::optional<long long> GetInt(const std::string& key) override { return Get<long long>(key); }
  std::optional<double> GetFloat(const std::string& key) override { return Get<double>(key); }
  std::optional<std::string> GetString(const std::string& key) override { return Get<std::string>(key); }
  void SetInt(const std::string& key, long long value) override { entries_[key] = value; }
  void SetFloat(const std::string& key, double value) override { entries_[key] = value; }
  void SetString(const std::string& key, const std::string& value) override { entries_[key] = value; }
  bool Has(const std::string& key) override { return entries_.contains(key); }
  void DeleteKey(const std::string& key) override { entries_.erase(key); }
  void DeleteAll() override { entries_.clear(); }
  void DeleteAllExcept(const std::string& keyPrefix) override {
    std::erase_if(entries_, [&](const auto& entry) { return !entry.first.starts_with(keyPrefix); });
  }

 private:
  using Value = std::variant<long long, double, std::string>;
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
