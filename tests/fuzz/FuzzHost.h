#pragma once

// What every fuzz target shares: one headless engine for the whole process, on the shipped assets,
// with the game's templates and its Game scene loaded (gimmicks need its camera to lay themselves
// out). A target replaces one asset with the input's bytes and runs the game's own loading and
// building on it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "stage/StageData.h"

namespace platform {
class AssetStore;
class Engine;
}  // namespace platform

namespace fuzz {

platform::Engine& Host();
platform::AssetStore& Assets();

std::string Text(const std::uint8_t* data, std::size_t size);

// As a course starts: the level weights, the stage index and every stage it names, then groups 1
// to `groups` drawn and built by the stage factory, with frames run after each. Errors the game
// reports and goes on from are expected; a crash or a sanitizer report is what the fuzzer is after.
void PlayCourse(int groups);

// Builds `stage` as group 1 of the course and runs `frames` frames. A stage that passed the load
// checks must build, and every gimmick must stay at a finite place: otherwise this aborts, naming
// the fault, so that the fuzzer keeps the input.
void BuildAndRun(const StageData& stage, int frames);

[[noreturn]] void Fault(std::string_view what);

}  // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
