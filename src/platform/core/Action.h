#pragma once

#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// A list of listeners without arguments. A listener is one object paired with one of its
// operations, named by `op`: adding the same pair twice makes it run twice per raise, and removing
// takes away the last occurrence added. Raising runs a snapshot of the list, so listeners may add
// and remove listeners (themselves included) while it runs; that changes the next raise only.
class Action {
 public:
  void Add(const void* target, std::string_view op, std::function<void()> fn) {
    listeners_.push_back({target, op, std::move(fn)});
  }
  // Returns whether an occurrence was found.
  bool Remove(const void* target, std::string_view op) {
    for (auto it = listeners_.rbegin(); it != listeners_.rend(); ++it) {
      if (it->target == target && it->op == op) {
        listeners_.erase(std::next(it).base());
        return true;
      }
    }
    return false;
  }
  void Invoke() const {
    if (listeners_.empty()) return;
    const std::vector<Listener> snapshot = listeners_;
    for (const Listener& l : snapshot) l.fn();
  }
  std::size_t Count() const { return listeners_.size(); }
  std::size_t Count(const void* target, std::string_view op) const {
    std::size_t n = 0;
    for (const Listener& l : listeners_) n += (l.target == target && l.op == op);
    return n;
  }

 private:
  struct Listener {
    const void* target;
    std::string_view op;  // operation names are string literals
    std::function<void()> fn;
  };
  std::vector<Listener> listeners_;
};

}  // namespace platform
