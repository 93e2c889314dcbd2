#pragma once

#include "app/CommandLine.h"

// Runs the game as the options say; returns the process's exit status. Nothing escapes it: in a
// browser the frame loop leaves it by unwinding to the page, and only calls that cannot throw let
// that pass without handing its stack frame back (the frames go on using its objects).
int RunGame(const Options& options) noexcept;

// What RunGame returns when the player asked to watch the session's replay (last-run.json in the
// data folder), and when such a replay ended or was skipped: the program then plays on.
inline constexpr int kStatusWatchReplay = 100;
inline constexpr int kStatusReplayWatched = 101;
