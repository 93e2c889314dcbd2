#pragma once

#include "app/CommandLine.h"

// Runs the game as the options say; returns the process's exit status. Nothing escapes it: in a
// browser the frame loop leaves it by unwinding to the page, and only calls that cannot throw let
// that pass without handing its stack frame back (the frames go on using its objects).
int RunGame(const Options& options) noexcept;
