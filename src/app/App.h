#pragma once

#include <string>

#include "app/CommandLine.h"

// Runs the game as the options say; returns the process's exit status. Nothing escapes it: in a
// browser the frame loop leaves it by unwinding to the page, and only calls that cannot throw let
// that pass without handing its stack frame back (the frames go on using its objects). A session
// left to watch a run from the board puts the run's proof in `runToWatch`, and the row's name in
// `playerToWatch`, where they are given.
int RunGame(const Options& options, std::string* runToWatch = nullptr, std::string* playerToWatch = nullptr) noexcept;

// What RunGame returns when the player asked to watch the session's replay (last-run.json in the
// data folder), and when such a replay ended or was skipped: the program then plays on.
inline constexpr int kStatusWatchReplay = 100;
inline constexpr int kStatusReplayWatched = 101;

// What RunGame returns when the player asked to watch a run from the board (its proof is handed
// over), and when a watched run ended or was skipped: the program then goes back to the board.
inline constexpr int kStatusWatchRun = 102;
inline constexpr int kStatusRunWatched = 103;
