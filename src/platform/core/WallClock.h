#pragma once

#include <chrono>
#include <cstddef>
#include <ctime>
#include <string>

namespace platform {

enum class TimeZone { Utc, Local };

// The wall-clock time now, written with strftime's `format` (short texts only).
inline std::string FormatNow(const char* format, TimeZone zone = TimeZone::Utc) {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  if (zone == TimeZone::Local) {
    localtime_r(&now, &tm);
  } else {
    gmtime_r(&now, &tm);
  }
  char buf[64];
  const std::size_t n = std::strftime(buf, sizeof buf, format, &tm);
  return std::string(buf, n);
}

// A stamp for file names, e.g. 20250131-235959: sorts by time and needs no quoting anywhere.
inline std::string FileStamp(TimeZone zone = TimeZone::Utc) { return FormatNow("%Y%m%d-%H%M%S", zone); }

}  // namespace platform
