#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <thread>

#include "platform/core/StopToken.h"

namespace platform {

// Work that must not hold up the frame (a file test, say) runs on a thread of its own; what it
// found is handed back as a completion that the engine runs on the main thread, in the frame after
// the work ended. Destroying the owner asks every running work to stop and waits for it; the
// completions of unfinished work then never run. A build without threads (a browser page) runs the
// work at once instead; its completion still waits for the next Deliver().
class BackgroundWork {
 public:
  // The work runs off the main thread and must touch nothing of the engine; it returns the
  // completion, which may. It should return soon once its stop token is set.
  using Work = std::function<std::function<void()>(StopToken)>;

  BackgroundWork() = default;
  ~BackgroundWork();
  BackgroundWork(const BackgroundWork&) = delete;
  BackgroundWork& operator=(const BackgroundWork&) = delete;

  void Run(Work work);
  // Main thread: runs the completions of the work that has ended, oldest first. A throw from
  // one becomes one error line; the others still run.
  void Deliver();
  int running() const { return static_cast<int>(jobs_.size()); }

 private:
  struct Job {
    std::function<void()> completion;
    std::atomic<bool> done{false};
    StopSource stop;
    std::thread thread;
    ~Job() {
      if (thread.joinable()) thread.join();
    }
  };
  std::list<std::unique_ptr<Job>> jobs_;
};

}  // namespace platform
