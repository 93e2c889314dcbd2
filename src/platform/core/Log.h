#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// The debug log. Every entry is one line of plain text, written to standard error and, once a data
// folder is known, appended to its log.txt. Engine warnings and errors carry a "warning: " or
// "error: " prefix; game lines are written exactly as the game words them.
class Log {
 public:
  static void Info(std::string_view line);
  static void Warning(std::string_view line);
  static void Error(std::string_view line);

  // Opens (appends to) the log file; an empty path closes it.
  static void SetFile(const std::string& path);
  // Turns the standard-error copy on or off (tests keep their output quiet).
  static void SetEcho(bool echo);

  // A sink sees every line after its prefix is added; tests use it to assert on log output.
  using Sink = std::function<void(std::string_view)>;
  static int AddSink(Sink sink);
  static void RemoveSink(int id);
};

}  // namespace platform
