#pragma once

#include <memory>
#include <string>

#include "app/CommandLine.h"

namespace platform {
class KeyValueStore;
class MobileBackend;
}

// The online ranking's backend as the options ask for it: the embedded board on its file, or the
// client of a Parse Server at the URL. Never null: a backend that cannot be set up falls back to
// the embedded board with one error line, so the game always has a ranking to talk to.
// The Parse client keeps its sign-in in `store`, which must outlive the backend. Given the course
// assets, the embedded board plays every higher score's run on the verifier, as the ranking server
// does (where the program can start one: not in a page).
std::unique_ptr<platform::MobileBackend> CreateMobileBackend(const Options& options, const std::string& dataFolder,
                                                             platform::KeyValueStore& store,
                                                             const std::string& assets = "");
