/*
 * Runs each job on its own thread, which stores a completion and then raises a flag; Deliver polls
 * the flags, joins the finished threads and runs their completions. The threads never touch the
 * job list, so it needs no lock.
 */
#include "platform/core/BackgroundWork.h"

#include <exception>
#include <string>
#include <vector>

#include "platform/core/Log.h"

namespace platform {

BackgroundWork::~BackgroundWork() {
  // All jobs are told to stop before the first join, so they wind down together rather than one
  // after another.
  for (auto& job : jobs_) job->stop.request_stop();
  // Each thread joins as its job goes.
  jobs_.clear();
}

void BackgroundWork::Run(Work work) {
  auto job = std::make_unique<Job>();
  Job* j = job.get();
  jobs_.push_back(std::move(job));
  auto run = [j, work = std::move(work), stop = j->stop.get_token()] {
    std::function<void()> completion;
    try {
      completion = work(stop);
    } catch (const std::exception& e) {
      std::string what = e.what();
      // The text is copied because the exception is gone by the time the completion runs.
      completion = [what] { Log::Error("background work: " + what); };
    } catch (...) {
      completion = [] { Log::Error("background work: an unknown failure"); };
    }
    j->completion = std::move(completion);
    // Must come after the completion is stored: the release pairs with the acquire in Deliver.
    j->done.store(true, std::memory_order_release);
  };
#ifdef PLIMBO_NO_THREADS
  run();
#else
  j->thread = std::thread(std::move(run));
#endif
}

void BackgroundWork::Deliver() {
  std::vector<std::function<void()>> ready;
  for (auto it = jobs_.begin(); it != jobs_.end();) {
    if (!(*it)->done.load(std::memory_order_acquire)) {
      ++it;
      continue;
    }
    if ((*it)->thread.joinable()) (*it)->thread.join();
    ready.push_back(std::move((*it)->completion));
    it = jobs_.erase(it);
  }
  // Completions may start new work; the list is settled before any runs.
  for (auto& completion : ready) {
    if (!completion) continue;
    try {
      completion();
    } catch (const std::exception& e) {
      Log::Error(std::string("background work: ") + e.what());
    }
  }
}

}  // namespace platform
