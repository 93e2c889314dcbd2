#pragma once

#include <memory>
#include <utility>
#include <vector>

namespace platform {

// Callbacks kept under the ids they were added with, called in the order they were added.
template <class Fn>
class CallbackList {
 public:
  // What a walk goes through: the callbacks as they stood when it began, each kept alive by the
  // walk even if it is removed meanwhile.
  using Walk = std::vector<std::shared_ptr<const Fn>>;

  int Add(int id, Fn fn) {
    entries_.push_back({id, std::make_shared<const Fn>(std::move(fn))});
    return id;
  }
  void Remove(int id) {
    std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
  }
  bool empty() const { return entries_.empty(); }

  // A callback may add or remove entries, which would move the ones being walked: call through a
  // snapshot whenever that can happen. `out` keeps its storage from walk to walk, so that a walk
  // in every frame allocates nothing once it has grown.
  void SnapshotInto(Walk& out) const {
    out.clear();
    for (const Entry& e : entries_) out.push_back(e.fn);
  }
  CallbackList Snapshot() const { return *this; }

  template <class... Args>
  void CallEach(Args&&... args) const {
    for (const Entry& e : entries_) (*e.fn)(args...);
  }
  // Stops at the first callback that returns true, and says whether one did.
  template <class... Args>
  bool CallUntilTrue(Args&&... args) const {
    for (const Entry& e : entries_) {
      if ((*e.fn)(args...)) return true;
    }
    return false;
  }

 private:
  struct Entry {
    int id;
    std::shared_ptr<const Fn> fn;
  };
  std::vector<Entry> entries_;
};

}  // namespace platform
