#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Backend.h"

namespace platform {

// Writes screen captures off the main thread. Each picture goes to a temporary file beside its
// path and is renamed onto the path only once complete, so a reader (or a process killed
// mid-write) never sees a truncated file under the real name. Captures are written in the order
// they were asked for; their callbacks run on the main thread, from Deliver(). A build without
// threads (a browser page) writes each picture at once, in Write().
class CaptureWriter {
 public:
  // Encodes a picture to a file; runs on the worker, so it may touch nothing but its arguments.
  using Encoder = std::function<bool(const FrameImage& image, const std::string& path)>;
  using Done = std::function<void(bool ok)>;

  CaptureWriter() = default;
  // Finishes every capture asked for; their callbacks are dropped.
  ~CaptureWriter();
  CaptureWriter(const CaptureWriter&) = delete;
  CaptureWriter& operator=(const CaptureWriter&) = delete;

  void Write(FrameImage image, std::string path, Encoder encode, Done done);
  // Main thread: runs the callbacks of the captures finished since the last call.
  void Deliver();
  // Main thread: waits until every capture asked for is on disk, then delivers.
  void Finish();
  bool idle() const;

  // The temporary name a capture to `path` is written under before its rename.
  static std::string TemporaryPath(const std::string& path);
  // Puts a complete file in place of `path` with `write`, which writes to the path it is given;
  // on failure `path` is left as it was and `why` (when given) says what went wrong.
  static bool WriteAndRename(const std::string& path, const std::function<bool(const std::string&)>& write,
                             std::string* why = nullptr);
  // Writes `bytes` as the whole of the file `path` and flushes them to the disk: false, with errno
  // set, at the first write, flush or close that fails (a full disk often shows only at the last).
  static bool WriteFileDurably(const std::string& path, const std::uint8_t* bytes, std::size_t size);
  // Removes the temporary files that runs killed mid-write left in `folder`: those of TemporaryPath's
  // naming whose process is gone. Returns how many went.
  static int ClearLeftovers(const std::string& folder);

 private:
  struct Job {
    FrameImage image;
    std::string path;
    Encoder encode;
    Done done;
    bool ok = false;
    std::string why{};
  };
  void Run();
  static void Process(Job& job);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  std::deque<Job> queue_;
  std::vector<Job> done_;
  std::vector<Job> delivering_;  // main thread only; kept to reuse its storage
  int busy_ = 0;  // jobs queued or being written
  bool stop_ = false;
  std::thread worker_;
};

}  // namespace platform
