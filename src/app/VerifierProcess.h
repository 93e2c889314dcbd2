#pragma once

#include <string>

#include "platform/services/MobileBackend.h"

// The run verifier as a process of its own, as the ranking server runs it: the program named by
// PLIMBO_VERIFIER, else plimbo-verify beside this program (installed) or in its build's
// src/verify. Empty when there is none.
std::string FindVerifier();

// Plays a proof on `program` with the course assets under `assets`: started with an argument
// vector, never a shell, the proof on its standard input, its verdict read from its output, and
// killed past `seconds` of wall time (its CPU time and memory are limited by its own options).
platform::RunCheckResult CheckWithVerifier(const std::string& program, const std::string& assets, const std::string& proof,
                                           int seconds = 10);
