#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// How much of the log a data folder keeps: the current file and its older copies (log.txt, then
// log.1.txt, log.2.txt, ...), each at most about maxBytes. A line is never split across files.
struct LogFileLimits {
  std::uintmax_t maxBytes = std::uintmax_t{1} << 20;
  int files = 3;
};

// The debug log. Every entry is one line of plain text, written to standard error and, once a data
// folder is known, appended to its log.txt. Engine warnings and errors carry a "warning: " or
// "error: " prefix; game lines are written exactly as the game words them. A line is at most
// kMaxLineBytes (8 KiB, prefix included): a longer one is cut at a character boundary and ends
// with "… (N more bytes)", so that no message can take the log file far past its size cap.
class Log {
 public:
  static constexpr std::size_t kMaxLineBytes = 8192;

  static void Info(std::string_view line);
  static void Warning(std::string_view line);
  static void Error(std::string_view line);

  // Opens (appends to) the log file; an empty path closes it. A line that would take the file past
  // limits.maxBytes first moves the older files one name along, dropping the oldest.
  static void SetFile(const std::string& path, LogFileLimits limits = {});
  // Turns the standard-error copy on or off (tests keep their output quiet).
  static void SetEcho(bool echo);

  // A sink sees every line after its prefix is added; tests use it to assert on log output.
  using Sink = std::function<void(std::string_view)>;
  static int AddSink(Sink sink);
  static void RemoveSink(int id);
};

}  // namespace platform
