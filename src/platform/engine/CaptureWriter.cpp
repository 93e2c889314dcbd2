/*
 * Passes each capture through queue_, a worker thread and done_, then back to the main thread.
 * Write queues a job, Run has Process draw, encode and rename it, and Deliver runs its callback.
 * mutex_ guards both queues, busy_ and stop_, and is not held while the worker writes or callbacks
 * run. Finish and the destructor both wait for queued work, but only Finish delivers.
 */
#include "platform/engine/CaptureWriter.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/core/Log.h"

namespace platform {

CaptureWriter::~CaptureWriter() {
  {
    // Set under the lock, so the worker cannot test its condition, miss this change and then sleep
    // through the notify.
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

bool CaptureWriter::WriteAndRename(const std::string& path, const std::function<bool(const std::string&)>& write,
                                   std::string* why) {
  const std::string temporary = TemporaryPath(path);
  std::error_code error;
  // Cleared first, so an error number left by an earlier call is not reported as the reason for
  // this failure.
  errno = 0;
  if (!write(temporary)) {
    if (why) *why = errno ? std::strerror(errno) : "the encoder failed";
    std::filesystem::remove(temporary, error);
    return false;
  }
  std::filesystem::rename(temporary, path, error);
  if (error) {
    // Read before the cleanup below, which reuses `error` and would overwrite the reason.
    if (why) *why = error.message();
    std::filesystem::remove(temporary, error);
    return false;
  }
  return true;
}

bool CaptureWriter::WriteFileDurably(const std::string& path, const std::uint8_t* bytes, std::size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  int failure = 0;
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    // A short write moves `done` on and the loop sends the rest; EINTR retries, while a return of
    // 0 becomes EIO, so the loop cannot spin.
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      failure = n == 0 ? EIO : errno;
      break;
    }
  }
  if (!failure && ::fsync(fd) != 0) failure = errno;
  // The first error is the one worth telling; the close after it must not replace it.
  if (::close(fd) != 0 && !failure) failure = errno;
  // close may have changed errno, which WriteAndRename reads to fill `why`.
  if (failure) errno = failure;
  return failure == 0;
}

int CaptureWriter::ClearLeftovers(const std::string& folder) {
  std::error_code error;
  int removed = 0;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    // NAME.PID.part, as TemporaryPath makes them.
    const std::string name = it->path().filename().string();
    constexpr std::string_view kSuffix = ".part";
    if (name.size() <= kSuffix.size() || name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0) {
      continue;
    }
    const std::string stem = name.substr(0, name.size() - kSuffix.size());
    const auto dot = stem.rfind('.');
    // The size limit counts the dot, so at most nine digits pass and stol cannot overflow:
    // "shot.png.1234.part" gives the stem "shot.png.1234" with its dot at 8, and 13 - 8 = 5.
    if (dot == std::string::npos || dot == 0 || dot + 1 == stem.size() || stem.size() - dot > 10) continue;
    const std::string digits = stem.substr(dot + 1);
    if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const long pid = std::stol(digits);
    // Only a process known to be gone: one of another user's (EPERM) is alive.
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    std::error_code kind;
    // is_regular_file follows links, so the second test is what leaves a link to a regular file
    // alone.
    if (!it->is_regular_file(kind) || it->is_symlink(kind)) continue;
    std::error_code gone;
    if (std::filesystem::remove(it->path(), gone)) ++removed;
  }
  if (removed > 0) {
    Log::Info("removed " + std::to_string(removed) + (removed == 1 ? " unfinished file" : " unfinished files") +
              " left by an earlier run in " + folder);
  }
  return removed;
}

void CaptureWriter::Process(Job& job) {
  const bool drawn = !job.image.render || job.image.render(job.image);
  if (!drawn) job.why = "the frame could not be drawn";
  job.ok = drawn && WriteAndRename(job.path, [&job](const std::string& to) { return job.encode(job.image, to); }, &job.why);
  // Dropped here, so a finished job waiting for Deliver no longer holds its picture.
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
    // The job enters done_ and leaves busy_ under one lock, so Finish and idle never find it in
    // neither.
    done_.push_back(std::move(job));
    --busy_;
    finished_.notify_all();
  }
}

void CaptureWriter::Deliver() {
  {
    std::lock_guard lock(mutex_);
    if (done_.empty()) return;
    // Swapped out so that callbacks run without the lock and may call Write; done_ takes over the
    // emptied vector's storage.
    delivering_.swap(done_);
  }
  for (Job& job : delivering_) {
    if (!job.ok) Log::Warning("cannot write the screen capture " + job.path + (job.why.empty() ? "" : ": " + job.why));
    if (job.done) job.done(job.ok);
  }
  delivering_.clear();
}

void CaptureWriter::Finish() {
  {
    std::unique_lock lock(mutex_);
    // busy_ stays 0 in a build without threads, so there this returns at once.
    finished_.wait(lock, [this] { return busy_ == 0; });
  }
  Deliver();
}

bool CaptureWriter::idle() const {
  std::lock_guard lock(mutex_);
  return busy_ == 0 && done_.empty();
}

}  // namespace platform
