#include "app/MobileBackendFactory.h"

#include "app/VerifierProcess.h"
#include "platform/core/Log.h"
#include "platform/net/ParseMobileBackend.h"
#include "platform/services/LocalMobileBackend.h"

namespace {

std::unique_ptr<platform::MobileBackend> LocalBackend(const Options& options, const std::string& dataFolder,
                                                      const std::string& assets) {
  using platform::LocalMobileBackend;
  // No data folder: the board lives in memory for the session.
  const std::string own = dataFolder.empty() ? "" : dataFolder + "/ranking.sqlite";
  std::unique_ptr<LocalMobileBackend> backend;
  if (!options.backendPath.empty()) {
    backend = std::make_unique<LocalMobileBackend>(options.backendPath, LocalMobileBackend::BoardFile::Named);
    if (!backend->refusal().empty()) {
      platform::Log::Error("ranking: " + options.backendPath + " is no board (" + backend->refusal() +
                           "); it is left as it is, and the board in the data folder is used instead");
      backend.reset();
    }
  }
  if (!backend) backend = std::make_unique<LocalMobileBackend>(own);
  // A seeded run (a replay, a golden run) draws the same record identifiers every time, from a
  // generator of its own: the game's shared one must not see these draws.
  if (options.seed) backend->SeedIds(*options.seed);
#ifndef __EMSCRIPTEN__
  if (!assets.empty()) {
    backend->SetRunCheck([program = FindVerifier(), assets](const std::string& proof) {
      return CheckWithVerifier(program, assets, proof);
    });
  }
#else
  (void)assets;
#endif
  return backend;
}

// The URL form: a Parse Server over its REST API.
std::unique_ptr<platform::MobileBackend> ParseBackend(const Options& options, platform::KeyValueStore& store) {
  platform::ParseSettings settings =
      platform::ParseSettingsFrom(options.backendUrl, options.parseAppId, options.parseClientKey);
  if (settings.appId.empty()) {
    platform::Log::Error("the Parse Server at " + options.backendUrl +
                         " needs an application id (--parse-app-id or PLIMBO_PARSE_APP_ID); using the "
                         "embedded ranking instead");
    return nullptr;
  }
  return std::make_unique<platform::ParseMobileBackend>(std::move(settings), store);
}

}  // namespace

std::unique_ptr<platform::MobileBackend> CreateMobileBackend(const Options& options, const std::string& dataFolder,
                                                             platform::KeyValueStore& store, const std::string& assets) {
  if (options.backendKind == Options::BackendKind::Url) {
    if (auto backend = ParseBackend(options, store)) return backend;
  }
  return LocalBackend(options, dataFolder, assets);
}
