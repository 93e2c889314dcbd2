#include "platform/core/Log.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace platform {
namespace {

struct LogState {
  // The file, its size and its rotation change together, also against SetFile from another thread.
  std::mutex fileMutex;
  std::FILE* file = nullptr;
  std::string path;
  LogFileLimits limits;
  std::uintmax_t size = 0;
  bool echo = true;
  int nextSink = 1;
  std::vector<std::pair<int, Log::Sink>> sinks;
};

LogState& State() {
  static LogState state;
  return state;
}

// Newlines inside a message would break the one-line-per-entry rule that log readers rely on.
// Only what is kept of a long message is copied.
std::string OneLine(std::string_view prefix, std::string_view text) {
  std::string line;
  if (prefix.size() + text.size() <= Log::kMaxLineBytes) {
    line.reserve(prefix.size() + text.size());
    line.append(prefix).append(text);
  } else {
    // Room for the marker whatever the count's digits: "… (" and " more bytes)" and 20 digits.
    constexpr std::size_t kMarkerRoom = 40;
    std::size_t keep = Log::kMaxLineBytes - kMarkerRoom - prefix.size();
    // Never half a UTF-8 character: back off over its continuation bytes.
    while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
    line.reserve(Log::kMaxLineBytes);
    line.append(prefix).append(text.substr(0, keep));
    line.append("… (").append(std::to_string(text.size() - keep)).append(" more bytes)");
  }
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return line;
}

// log.txt, log.1.txt, log.2.txt, ...: the number goes before the extension so that the older
// files still open as text.
std::filesystem::path Numbered(const std::filesystem::path& path, int n) {
  if (n == 0) return path;
  std::filesystem::path name = path.stem();
  name += "." + std::to_string(n);
  name += path.extension();
  return path.parent_path() / name;
}

std::FILE* OpenAppending(LogState& s) {
  std::FILE* file = std::fopen(s.path.c_str(), "a");
  s.size = 0;
  if (file && std::fseek(file, 0, SEEK_END) == 0) {
    const long at = std::ftell(file);
    if (at > 0) s.size = static_cast<std::uintmax_t>(at);
  }
  return file;
}

// Called with the file open and the mutex held. Whatever fails, a file stays open for the line
// about to be written: a rename that fails leaves the current file growing past its bound, which
// loses nothing.
void Rotate(LogState& s) {
  std::fclose(s.file);
  s.file = nullptr;
  const std::filesystem::path current(s.path);
  std::error_code ec;
  const int files = std::max(1, s.limits.files);
  std::filesystem::remove(Numbered(current, files - 1), ec);
  for (int n = files - 2; n >= 0; --n) {
    const std::filesystem::path from = Numbered(current, n);
    if (!std::filesystem::exists(from, ec)) continue;
    std::filesystem::rename(from, Numbered(current, n + 1), ec);
  }
  if (files == 1) std::filesystem::remove(current, ec);
  s.file = OpenAppending(s);
  if (!s.file) std::fprintf(stderr, "warning: cannot reopen the log file %s after moving it aside\n", s.path.c_str());
}

void WriteToFile(LogState& s, const std::string& line) {
  std::lock_guard lock(s.fileMutex);
  if (!s.file) return;
  const std::uintmax_t bytes = line.size() + 1;
  if (s.size > 0 && s.size + bytes > s.limits.maxBytes) Rotate(s);
  if (!s.file) return;
  std::fprintf(s.file, "%s\n", line.c_str());
  std::fflush(s.file);
  s.size += bytes;
}

void Write(std::string_view prefix, std::string_view text) {
  // Workers log too (the capture writer, the font search at start-up); a sink may log again.
  static std::recursive_mutex mutex;
  const std::lock_guard<std::recursive_mutex> hold(mutex);
  LogState& s = State();
  const std::string line = OneLine(prefix, text);
  if (s.echo) std::fprintf(stderr, "%s\n", line.c_str());
  WriteToFile(s, line);
  for (auto& [id, sink] : s.sinks) sink(line);
}

}  // namespace

void Log::Info(std::string_view line) { Write("", line); }
void Log::Warning(std::string_view line) { Write("warning: ", line); }
void Log::Error(std::string_view line) { Write("error: ", line); }

void Log::SetFile(const std::string& path, LogFileLimits limits) {
  LogState& s = State();
  bool failed = false;
  {
    std::lock_guard lock(s.fileMutex);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    s.path = path;
    s.limits = limits;
    if (path.empty()) return;
    s.file = OpenAppending(s);
    failed = !s.file;
  }
  if (failed) Write("warning: ", "cannot open the log file " + path);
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
