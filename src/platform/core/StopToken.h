#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

// A request to stop, for work running elsewhere: the part of std::stop_source and std::stop_token
// (with condition_variable_any's stop-aware wait) that the engine needs, on standard libraries
// that have neither (libc++ 14).
class StopToken {
 public:
  StopToken() = default;
  bool stop_requested() const {
    if (!state_) return false;
    std::lock_guard lock(state_->mutex);
    return state_->stopped;
  }
  // Sleeps until `until` or until a stop is requested; returns whether one was.
  template <class Clock, class Duration>
  bool wait_until(const std::chrono::time_point<Clock, Duration>& until) const {
    if (!state_) {
      std::this_thread::sleep_until(until);
      return false;
    }
    std::unique_lock lock(state_->mutex);
    return state_->wake.wait_until(lock, until, [this] { return state_->stopped; });
  }

 private:
  friend class StopSource;
  struct State {
    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stopped = false;
  };
  explicit StopToken(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

class StopSource {
 public:
  void request_stop() {
    {
      std::lock_guard lock(state_->mutex);
      state_->stopped = true;
    }
    state_->wake.notify_all();
  }
  StopToken get_token() const { return StopToken(state_); }

 private:
  std::shared_ptr<StopToken::State> state_ = std::make_shared<StopToken::State>();
};

}  // namespace platform
