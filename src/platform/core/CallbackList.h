#pragma once

#include <utility>
#include <vector>

namespace platform {

// Callbacks kept under the ids they were added with, called in the order they were added.
template <class Fn>
class CallbackList {
 public:
  int Add(int id, Fn fn) {
    entries_.push_back({id, std::move(fn)});
    return id;
  }
  void Remove(int id) {
    std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
  }
  bool empty() const { return entries_.empty(); }

  // A callback may add or remove entries, which would move the ones being walked: call through a
  // snapshot whenever that can happen.
  CallbackList Snapshot() const { return *this; }

  template <class... Args>
  void CallEach(Args&&... args) const {
    for (const Entry& e : entries_) e.fn(args...);
  }
  // Stops at the first callback that returns true, and says whether one did.
  template <class... Args>
  bool CallUntilTrue(Args&&... args) const {
    for (const Entry& e : entries_) {
      if (e.fn(args...)) return true;
    }
    return false;
  }

 private:
  struct Entry {
    int id;
    Fn fn;
  };
  std::vector<Entry> entries_;
};

}  // namespace platform
