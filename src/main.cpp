#include <cstdio>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/CommandLine.h"
#include "platform/services/DataFolder.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const auto options = ParseCommandLine(args, error);
  if (!options) {
    std::fprintf(stderr, "error: %s\n%s", error.c_str(), UsageText());
    return 2;
  }
  if (options->help) {
    std::fputs(UsageText(), stdout);
    return 0;
  }
  Options session = *options;
  for (;;) {
    std::string run, player;
    const int status = RunGame(session, &run, &player);
    // The next session starts as the player started the program...
    session = *options;
    if (status == kStatusWatchRun) {
      // ...after a run from the board, watched in a session of its own, back on the board.
      Options watch = *options;
      watch.watchRun = std::move(run);
      watch.watchRunName = std::move(player);
      watch.watchRunFile.clear();
      watch.recordFile.clear();
      watch.proofFile.clear();
      const int watched = RunGame(watch);
      if (watched != kStatusRunWatched) return watched;
      session.scene = "Ranking";
      continue;
    }
    // A run watched as the command line asked ends the program.
    if (status == kStatusRunWatched) return 0;
    if (status != kStatusWatchReplay) return status;
    // The session just left, shown again; then a new one, as the player started the program.
    Options watch = session;
    // Offered only where the data folder resolved, so it resolves again.
    watch.replayFile = platform::ResolveDataFolder(session.dataDir) + "/last-run.json";
    watch.recordFile.clear();
    const int watched = RunGame(watch);
    if (watched != kStatusReplayWatched) return watched;
  }
}
