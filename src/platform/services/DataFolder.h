#pragma once

#include <string>

namespace platform {

// The app's persistent data folder: the given folder, else $XDG_DATA_HOME/plimbo, else
// ~/.local/share/plimbo. Created when missing; throws std::runtime_error when it cannot be.
std::string ResolveDataFolder(const std::string& requested);

}  // namespace platform
