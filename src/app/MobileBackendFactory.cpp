#include "app/MobileBackendFactory.h"

#include "platform/core/Log.h"
#include "platform/services/LocalMobileBackend.h"

namespace {

std::unique_ptr<platform::MobileBackend> LocalBackend(const Options& options, const std::string& dataFolder) {
  const std::string file = options.backendPath.empty() ? dataFolder + "/ranking.sqlite" : options.backendPath;
  auto backend = std::make_unique<platform::LocalMobileBackend>(file);
  // A seeded run (a replay, a golden run) draws the same record identifiers every time, from a
  // generator of its own: the game's shared one must not see these draws.
  if (options.seed) backend->SeedIds(*options.seed);
  return backend;
}

// The URL form: a Parse Server over its REST API.
std::unique_ptr<platform::MobileBackend> ParseBackend(const Options& options) {
  platform::Log::Error("the Parse Server backend for " + options.backendUrl +
                       " is not part of this build; using the embedded ranking instead");
  return nullptr;
}

}  // namespace

std::unique_ptr<platform::MobileBackend> CreateMobileBackend(const Options& options, const std::string& dataFolder) {
  if (options.backendKind == Options::BackendKind::Url) {
    if (auto backend = ParseBackend(options)) return backend;
  }
  return LocalBackend(options, dataFolder);
}
