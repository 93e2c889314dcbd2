#pragma once

#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "GameHarness.h"
#include "app/AutoPlayer.h"
#include "platform/core/Random.h"
#include "proof/RunProof.h"
#include "session/ProofRecorder.h"

// A run played for real at 60 frames a second by the built-in player with a person's timing: a
// pause and its resume early on, a revive through the result screen after the first game over
// (with `revive`), and play to the game over after it. Its proof, as the game kept it.
// `eachFrame`, when given, is called after every frame of play with the harness and the frame's
// number.
inline RunProof PlayedRun(bool revive, const std::function<void(GameHarness&, int)>& eachFrame = {}) {
  std::optional<RunProof> last;
  int gameOvers = 0;
  platform::Random::Seed(20261226);
  GameHarness h;
  AutoPlayer bot({0.12, 0.02, 7});
  const platform::Subscription kept = ProofRecorder::gameOver.Subscribe([&](const RunProof& p) {
    last = p;
    ++gameOvers;
  });
  for (int frame = 0; frame < 60 * 600 && gameOvers < (revive ? 2 : 1); ++frame) {
    if (frame == 90) {
      h.LoseFocus();
      h.Frames(5);
      h.Tap();  // resumes
    }
    bot.Step(h.engine);
    h.Frames(1);
    if (eachFrame) eachFrame(h, frame);
  }
  EXPECT_TRUE(last.has_value());
  return last.value_or(RunProof{});
}
