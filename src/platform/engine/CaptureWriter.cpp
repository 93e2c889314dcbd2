#include "platform/engine/CaptureWriter.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/core/Log.h"

namespace platform {

CaptureWriter::~CaptureWriter() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

std::string CaptureWriter::TemporaryPath(const std::string& path) {
  // The process id keeps two instances sharing a data folder off each other's half-written file.
  return path + "." + std::to_string(static_cast<long>(getpid())) + ".part";
}

bool CaptureWriter::WriteAndRename(const std::string& path, const std::function<bool(const std::string&)>& write) {
  const std::string temporary = TemporaryPath(path);
  std::error_code error;
  if (!write(temporary)) {
    std::filesystem::remove(temporary, error);
    return false;
  }
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    return false;
  }
  return true;
}

void CaptureWriter::Process(Job& job) {
  const bool drawn = !job.image.render || job.image.render(job.image);
  job.ok = drawn && WriteAndRename(job.path, [&job](const std::string& to) { return job.encode(job.image, to); });
  job.image = {};
}

void CaptureWriter::Write(FrameImage image, std::string path, Encoder encode, Done done) {
#ifdef PLIMBO_NO_THREADS
  Job job{std::move(image), std::move(path), std::move(encode), std::move(done)};
  Process(job);
  std::lock_guard lock(mutex_);
  done_.push_back(std::move(job));
  return;
#endif
  {
    std::lock_guard lock(mutex_);
    queue_.push_back({std::move(image), std::move(path), std::move(encode), std::move(done)});
    ++busy_;
    // Started at the first capture, so that a run that never captures has no thread.
    if (!worker_.joinable()) worker_ = std::thread([this] { Run(); });
  }
  wake_.notify_one();
}

void CaptureWriter::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, with nothing left to write
    Job job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    Process(job);
    lock.lock();
    done_.push_back(std::move(job));
    --busy_;
    finished_.notify_all();
  }
}

void CaptureWriter::Deliver() {
  {
    std::lock_guard lock(mutex_);
    if (done_.empty()) return;
    delivering_.swap(done_);
  }
  for (Job& job : delivering_) {
    if (!job.ok) Log::Warning("cannot write the screen capture " + job.path);
    if (job.done) job.done(job.ok);
  }
  delivering_.clear();
}

void CaptureWriter::Finish() {
  {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return busy_ == 0; });
  }
  Deliver();
}

bool CaptureWriter::idle() const {
  std::lock_guard lock(mutex_);
  return busy_ == 0 && done_.empty();
}

}  // namespace platform
