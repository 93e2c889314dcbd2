#pragma once

#include <cstdint>
#include <exception>
#include <utility>

#include "platform/core/Coroutine.h"

namespace platform {

// What a sequence can wait for. Scaled waits stand still while the time scale is 0.
struct NextFrame {};
struct WaitSeconds {
  float seconds;
};
struct WaitRealSeconds {
  float seconds;
};

// A timed sequence: a C++20 coroutine owned by a component (see Component::StartSequence).
// The engine runs its first step at once, then resumes it once per frame, after the frame steps,
// whenever its wait is over. Hiding or removing the owner's object ends it. Move-only.
class Task {
 public:
  enum class Wait { None, Frame, Scaled, Real };

  struct promise_type {
    Wait wait = Wait::None;
    double remaining = 0;
    long waitFrame = -1;  // the frame in which the current wait began; it never ends in that frame
    std::exception_ptr error;

    Task get_return_object() { return Task(coro::coroutine_handle<promise_type>::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    struct Awaiter {
      promise_type& promise;
      Wait wait;
      double seconds;
      bool await_ready() const noexcept { return false; }
      void await_suspend(coro::coroutine_handle<>) noexcept;
      void await_resume() const noexcept {}
    };
    Awaiter await_transform(NextFrame) { return {*this, Wait::Frame, 0}; }
    Awaiter await_transform(WaitSeconds w) { return {*this, Wait::Scaled, w.seconds}; }
    Awaiter await_transform(WaitRealSeconds w) { return {*this, Wait::Real, w.seconds}; }
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Task() = default;
  explicit Task(Handle h) : handle_(h) {}
  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() {
    if (handle_) handle_.destroy();
  }

  Handle Release() { return std::exchange(handle_, {}); }
  bool Valid() const { return static_cast<bool>(handle_); }

 private:
  Handle handle_{};
};

// Names one sequence started by Component::StartSequence. Move-only. Dropping the handle leaves
// the sequence running; Cancel ends it before its next step, so nothing of it runs again (code
// after its current wait included). Either is safe once the sequence or its owner is gone.
class SequenceHandle {
 public:
  SequenceHandle() = default;
  SequenceHandle(SequenceHandle&& other) noexcept { *this = std::move(other); }
  SequenceHandle& operator=(SequenceHandle&& other) noexcept {
    if (this != &other) {
      owner_ = std::exchange(other.owner_, {});
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  SequenceHandle(const SequenceHandle&) = delete;
  SequenceHandle& operator=(const SequenceHandle&) = delete;

  void Cancel();
  // Whether the sequence has yet to end.
  bool running() const;

 private:
  friend class Scene;
  // The owner's object by its generational id, so that a gone owner is noticed.
  struct Owner {
    std::uint32_t index = 0, generation = 0;
  };
  SequenceHandle(Owner owner, std::uint64_t id) : owner_(owner), id_(id) {}
  Owner owner_;
  std::uint64_t id_ = 0;
};

}  // namespace platform
