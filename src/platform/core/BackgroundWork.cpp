#include "platform/core/BackgroundWork.h"

#include <exception>
#include <string>
#include <vector>

#include "platform/core/Log.h"

namespace platform {

BackgroundWork::~BackgroundWork() {
  for (auto& job : jobs_) job->thread.request_stop();
  // Each jthread joins as its job goes.
  jobs_.clear();
}

void BackgroundWork::Run(Work work) {
  auto job = std::make_unique<Job>();
  Job* j = job.get();
  jobs_.push_back(std::move(job));
  j->thread = std::jthread([j, work = std::move(work)](std::stop_token stop) {
    std::function<void()> completion;
    try {
      completion = work(stop);
    } catch (const std::exception& e) {
      std::string what = e.what();
      completion = [what] { Log::Error("background work: " + what); };
    } catch (...) {
      completion = [] { Log::Error("background work: an unknown failure"); };
    }
    j->completion = std::move(completion);
    j->done.store(true, std::memory_order_release);
  });
}

void BackgroundWork::Deliver() {
  std::vector<std::function<void()>> ready;
  for (auto it = jobs_.begin(); it != jobs_.end();) {
    if (!(*it)->done.load(std::memory_order_acquire)) {
      ++it;
      continue;
    }
    (*it)->thread.join();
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
