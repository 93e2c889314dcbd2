/*
 * Picks one folder from the request, the environment or, with neither variable set, the current
 * directory, then makes it with its parents. An empty variable counts as unset.
 */
#include "platform/services/DataFolder.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace platform {

std::string ResolveDataFolder(const std::string& requested) {
  std::filesystem::path dir;
  if (!requested.empty()) {
    dir = requested;
  } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    dir = std::filesystem::path(xdg) / "plimbo";
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    dir = std::filesystem::path(home) / ".local" / "share" / "plimbo";
  } else {
    dir = std::filesystem::current_path() / "plimbo-data";
  }
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // The folder's presence decides, not the error code, which only adds the reason to the message.
  if (!std::filesystem::is_directory(dir)) {
    throw std::runtime_error("cannot create the data folder " + dir.string() + (ec ? ": " + ec.message() : ""));
  }
  return dir.string();
}

}  // namespace platform
