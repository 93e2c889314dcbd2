/*
 * On suspension, copies the awaited wait into the promise and stamps the current frame.
 */
#include "platform/core/Task.h"

#include "platform/core/Time.h"

namespace platform {

void Task::promise_type::Awaiter::await_suspend(coro::coroutine_handle<>) noexcept {
  promise.wait = wait;
  promise.remaining = seconds;
  promise.waitFrame = Time::frameCount();
}

}  // namespace platform
