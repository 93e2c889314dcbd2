#pragma once

// A search for a way through one stage: every timing of climbing, waiting and dropping along the
// centre line.
//
// The ball climbs the centre line at most at its flap speed and falls at most twice as fast; the
// obstacles move by their own rules while a camera rises steadily, so that flyers come into view.
// A stage passes when some such timing takes the ball from below its group to above it without
// ever overlapping a touchable part. The search ignores the view's bottom edge and the feel of
// tapping; it catches stages that no timing can beat, not stages that are merely hard.

#include <functional>

class StageData;

namespace platform {
class Engine;
class GameObject;
}  // namespace platform

namespace editor {

// Whether a ball of `radius` at (x, y) overlaps a touchable part.
using BallOverlap = std::function<bool(const platform::GameObject& part, float x, float y, float radius)>;

struct Passage {
  bool passable = false;
  // The highest the ball's centre got on any path before every path failed (group units); the
  // top of the search when passable.
  float failHeight = 0;
};

// Runs the search in `engine`'s scene, which must hold the game's templates and a main camera
// (`camera`, moved by the search); the stage is built under a group of its own and removed again.
// Takes the engine's frames: 60 a second of the search's time, at most 45 seconds.
Passage SearchPassage(platform::Engine& engine, const StageData& stage, platform::GameObject& camera,
                      const BallOverlap& overlaps);

}  // namespace editor
