#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Handle.h"

namespace platform {

class Component;

// Keeps a listener that belongs to no component for as long as it lives. Move-only; dropping it
// (or Reset) removes the listener, whether or not its list still exists.
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::shared_ptr<void> token) : token_(std::move(token)) {}
  void Reset() { token_.reset(); }
  explicit operator bool() const { return static_cast<bool>(token_); }

 private:
  std::shared_ptr<void> token_;
};

// A list of listeners, called in the order they were added. A listener belongs either to a
// component, paired with one of its operations named by `op`, and goes when that component's
// object is removed, so it may capture the component's `this`; or to a Subscription held by code
// outside the scene. Adding the same pair twice makes it run twice per raise; Remove takes away
// the last occurrence added. Raising runs a snapshot, so listeners may add and remove listeners
// (themselves included) while it runs: that changes the next raise only.
template <class... Args>
class Listeners {
 public:
  using Fn = std::function<void(Args...)>;

  void Add(const Component* owner, std::string_view op, Fn fn) {
    listeners_.push_back(
        {Ref<Component>(const_cast<Component*>(owner)), {}, true, owner, op, std::make_shared<const Fn>(std::move(fn))});
  }
  // Returns whether an occurrence was found.
  bool Remove(const Component* owner, std::string_view op) {
    for (auto it = listeners_.rbegin(); it != listeners_.rend(); ++it) {
      if (it->byComponent && it->key == owner && it->op == op) {
        listeners_.erase(std::next(it).base());
        return true;
      }
    }
    return false;
  }
  [[nodiscard]] Subscription Subscribe(Fn fn) {
    auto token = std::make_shared<char>();
    listeners_.push_back({{}, token, false, nullptr, {}, std::make_shared<const Fn>(std::move(fn))});
    return Subscription(std::move(token));
  }

  void Invoke(Args... args) {
    Prune();
    if (listeners_.empty()) return;
    // A button's click or a state change is raised in a frame of play: the snapshot reuses storage
    // from a pool (a raise within a raise takes another), and copying a listener copies no
    // function. Nothing of `this` is touched after the listeners ran: one of them may end the list.
    std::vector<Listener> snapshot = TakeBuffer();
    snapshot.assign(listeners_.begin(), listeners_.end());
    for (const Listener& l : snapshot) {
      if (l.Alive()) (*l.fn)(args...);
    }
    snapshot.clear();
    GiveBack(std::move(snapshot));
  }

  std::size_t Count() {
    Prune();
    return listeners_.size();
  }
  std::size_t Count(const Component* owner, std::string_view op) {
    Prune();
    std::size_t n = 0;
    for (const Listener& l : listeners_) n += (l.byComponent && l.key == owner && l.op == op);
    return n;
  }

 private:
  struct Listener {
    Ref<Component> owner;
    std::weak_ptr<void> token;
    bool byComponent;
    const Component* key;  // compared only: the owner may be gone
    std::string_view op;   // operation names are string literals
    std::shared_ptr<const Fn> fn;
    bool Alive() const { return byComponent ? static_cast<bool>(owner) : !token.expired(); }
  };
  // Listeners of removed components and dropped subscriptions go before anything is counted or run.
  void Prune() {
    std::erase_if(listeners_, [](const Listener& l) { return !l.Alive(); });
  }
  static std::vector<std::vector<Listener>>& Pool() {
    thread_local std::vector<std::vector<Listener>> pool;
    return pool;
  }
  static std::vector<Listener> TakeBuffer() {
    auto& pool = Pool();
    if (pool.empty()) return {};
    std::vector<Listener> buffer = std::move(pool.back());
    pool.pop_back();
    return buffer;
  }
  static void GiveBack(std::vector<Listener>&& buffer) { Pool().push_back(std::move(buffer)); }

  std::vector<Listener> listeners_;
};

// The action without arguments that input, buttons and fields raise.
using Action = Listeners<>;

}  // namespace platform
