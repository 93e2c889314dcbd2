// A replay file, read as `--replay` reads it. What loads must write out and read back the same,
// and its first two seconds are played on the game, headless, with its course, video settings
// and saved scores: a field that passed the checks must not break the run.
#include <cstdlib>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "FuzzHost.h"
#include "app/Replay.h"
#include "platform/core/Log.h"
#include "platform/engine/Engine.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/services/AssetStore.h"
#include "scenes/Scenes.h"

namespace {

constexpr int kFramesPlayed = 120;

std::string Written(const RunRecord& record) {
  std::ostringstream out;
  record.Write(out);
  return out.str();
}

// An engine of its own for each input: the replay's clock starts at 0 with it.
void Play(const RunRecord& record) {
  platform::HeadlessBackend backend(record.frameSeconds.empty() ? 1.0f / 60.0f : record.frameSeconds.front());
  if (record.frameSeconds.size() > 1) backend.SetFrameCycle(record.frameSeconds);
  platform::Engine engine(backend);
  platform::Services& services = engine.services();
  services.assets = std::make_unique<platform::AssetStore>(PLIMBO_ASSETS_DIR);
  WriteSavedScores(record.savedAtStart, *services.store);
  services.settings.Reload();
  services.course = record.course;
  platform::RewardedVideo::Settings& ad = services.rewardedVideo->settings();
  ad.videoSeconds = record.video.seconds;
  ad.finishAtOnce = record.video.instant;
  ad.failLoad = record.video.failLoad;
  ad.failPlay = record.video.failPlay;
  RegisterGameContent(engine);
  engine.LoadScene("Game");
  QueueRecordedInput(engine, record);
  for (int i = 0; i < kFramesPlayed; ++i) engine.Iterate();
  engine.SetInputSource({});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (platform::Log::SetEcho(std::getenv("PLIMBO_FUZZ_LOG") != nullptr), true);
  (void)quiet;
  RunRecord record;
  try {
    record = RunRecord::Parse(fuzz::Text(data, size));
  } catch (const std::runtime_error&) {
    return 0;  // refused with its one line, as it should be
  }
  const std::string once = Written(record);
  RunRecord again;
  try {
    again = RunRecord::Parse(once);
  } catch (const std::runtime_error& e) {
    fuzz::Fault(std::string("a record that loaded does not load once written: ") + e.what());
  }
  if (Written(again) != once) fuzz::Fault("a record reads back other than it was written");
  if (!CompareWithRecord(record, again).empty()) fuzz::Fault("a record differs from its own copy");
  Play(record);
  return 0;
}
