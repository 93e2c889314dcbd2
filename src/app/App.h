#pragma once

#include "app/CommandLine.h"

// Runs the game as the options say; returns the process's exit status.
int RunGame(const Options& options);
