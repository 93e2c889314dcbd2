#pragma once

#include <functional>
#include <memory>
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
    listeners_.push_back({target, op, std::make_shared<const std::function<void()>>(std::move(fn))});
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
    // The snapshot's storage comes from a pool that outlives any one action (a listener may end
    // the action itself), so that a raise in a frame of play allocates nothing once warm.
    Walk walk = TakeWalk();
    for (const Listener& l : listeners_) walk.push_back(l.fn);
    struct Return {
      Walk& walk;
      ~Return() { GiveWalk(std::move(walk)); }
    } giveBack{walk};
    for (const auto& fn : walk) (*fn)();
  }
  std::size_t Count() const { return listeners_.size(); }
  std::size_t Count(const void* target, std::string_view op) const {
    std::size_t n = 0;
    for (const Listener& l : listeners_) n += (l.target == target && l.op == op);
    return n;
  }

 private:
  using Walk = std::vector<std::shared_ptr<const std::function<void()>>>;
  static std::vector<Walk>& Pool() {
    static thread_local std::vector<Walk> pool;
    return pool;
  }
  static Walk TakeWalk() {
    std::vector<Walk>& pool = Pool();
    if (pool.empty()) return {};
    Walk walk = std::move(pool.back());
    pool.pop_back();
    return walk;
  }
  static void GiveWalk(Walk&& walk) {
    walk.clear();
    Pool().push_back(std::move(walk));
  }

  struct Listener {
    const void* target;
    std::string_view op;  // operation names are string literals
    std::shared_ptr<const std::function<void()>> fn;
  };
  std::vector<Listener> listeners_;
};

}  // namespace platform
