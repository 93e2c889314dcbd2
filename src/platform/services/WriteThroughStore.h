#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "platform/services/KeyValueStore.h"

namespace platform {

// A store that calls `afterWrite` once every write or delete has reached the store underneath:
// the hook copies the store somewhere safer (a browser page's storage) and must see the new entry.
class WriteThroughStore : public KeyValueStore {
 public:
  WriteThroughStore(std::unique_ptr<KeyValueStore> inner, std::function<void()> afterWrite)
      : inner_(std::move(inner)), afterWrite_(std::move(afterWrite)) {}

  std::optional<long long> GetInt(const std::string& key) override { return inner_->GetInt(key); }
  std::optional<double> GetFloat(const std::string& key) override { return inner_->GetFloat(key); }
  std::optional<std::string> GetString(const std::string& key) override { return inner_->GetString(key); }
  EntryKind KindOf(const std::string& key) override { return inner_->KindOf(key); }
  void SetInt(const std::string& key, long long value) override {
    inner_->SetInt(key, value);
    afterWrite_();
  }
  void SetFloat(const std::string& key, double value) override {
    inner_->SetFloat(key, value);
    afterWrite_();
  }
  void SetString(const std::string& key, const std::string& value) override {
    inner_->SetString(key, value);
    afterWrite_();
  }
  void DeleteKey(const std::string& key) override {
    inner_->DeleteKey(key);
    afterWrite_();
  }
  void DeleteAll() override {
    inner_->DeleteAll();
    afterWrite_();
  }
  void DeleteAllExcept(const std::string& keyPrefix) override {
    inner_->DeleteAllExcept(keyPrefix);
    afterWrite_();
  }
  // Once for the whole change: the copy never holds half of it.
  bool Commit(const std::vector<EntryChange>& changes, const WriteGuard* guard = nullptr) override {
    if (!inner_->Commit(changes, guard)) return false;
    afterWrite_();
    return true;
  }
  std::vector<std::optional<StoredValue>> ReadMany(const std::vector<std::string>& keys) override {
    return inner_->ReadMany(keys);
  }

 private:
  std::unique_ptr<KeyValueStore> inner_;
  std::function<void()> afterWrite_;
};

}  // namespace platform
