#include "app/RunWatch.h"

#include <memory>
#include <utility>

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/engine/Engine.h"
#include "scenes/Scenes.h"

namespace {
// A run that has not ended this many steps (five seconds) after the game over its proof claims
// is not going the way it went: the watch stops rather than show something else.
constexpr long kLateSteps = 250;
}  // namespace

void RunWatch::UseCopies(platform::Services& services) {
  auto store = std::make_unique<platform::MemoryKeyValueStore>();
  store->SetInt("IsFirstPlay", 0);
  services.store = std::move(store);
  services.mobileBackend = std::make_unique<platform::LocalMobileBackend>();
  services.analytics = std::make_unique<platform::NullAnalytics>();
  services.dataFolder.clear();
}

RunWatch::RunWatch(platform::Engine& engine, RunProof proof, const std::string& player)
    : engine_(engine), proof_(std::move(proof)) {
  platform::Time::setTimeScale(1);
  engine_.services().course = proof_.course;
  // Right before the scene is built: its recorder took the generator's place as the first thing
  // in building it, and the run drew from there.
  platform::Random::Restore(proof_.seed);
  engine_.LoadScene("Game");
  ShowToViewer(engine_.scene(), player);
  player_.emplace(engine_, proof_);
}

bool RunWatch::Over() {
  if (over_) return true;
  if (!player_->refused().empty()) {
    platform::Log::Warning("watch: the run cannot go on as its proof says: " + player_->refused());
    return over_ = true;
  }
  if (player_->ended()) {
    const double now = platform::Time::unscaledTime();
    if (!endedAt_) endedAt_ = now;
    return over_ = now - *endedAt_ >= kLingerSeconds;
  }
  if (player_->step() > proof_.gameOverStep + kLateSteps) {
    platform::Log::Warning("watch: the run has not ended by step " + std::to_string(player_->step()) +
                           ", and its proof says it ends at step " + std::to_string(proof_.gameOverStep));
    return over_ = true;
  }
  return false;
}
