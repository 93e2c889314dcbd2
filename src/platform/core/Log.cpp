#include "platform/core/Log.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace {

struct LogState {
  std::FILE* file = nullptr;
  bool echo = true;
  int nextSink = 1;
  std::vector<std::pair<int, Log::Sink>> sinks;
};

LogState& State() {
  static LogState state;
  return state;
}

// Newlines inside a message would break the one-line-per-entry rule that log readers rely on.
std::string OneLine(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return line;
}

void Write(std::string_view prefix, std::string_view text) {
  // Workers log too (the capture writer, the font search at start-up); a sink may log again.
  static std::recursive_mutex mutex;
  const std::lock_guard<std::recursive_mutex> hold(mutex);
  LogState& s = State();
  const std::string line = std::string(prefix) + OneLine(text);
  if (s.echo) std::fprintf(stderr, "%s\n", line.c_str());
  if (s.file) {
    std::fprintf(s.file, "%s\n", line.c_str());
    std::fflush(s.file);
  }
  for (auto& [id, sink] : s.sinks) sink(line);
}

}  // namespace

void Log::Info(std::string_view line) { Write("", line); }
void Log::Warning(std::string_view line) { Write("warning: ", line); }
void Log::Error(std::string_view line) { Write("error: ", line); }

void Log::SetFile(const std::string& path) {
  LogState& s = State();
  if (s.file) std::fclose(s.file);
  s.file = nullptr;
  if (path.empty()) return;
  s.file = std::fopen(path.c_str(), "a");
  if (!s.file) Write("warning: ", "cannot open the log file " + path);
}

void Log::SetEcho(bool echo) { State().echo = echo; }

int Log::AddSink(Sink sink) {
  LogState& s = State();
  s.sinks.emplace_back(s.nextSink, std::move(sink));
  return s.nextSink++;
}

void Log::RemoveSink(int id) {
  auto& sinks = State().sinks;
  std::erase_if(sinks, [id](const auto& entry) { return entry.first == id; });
}

}  // namespace platform
