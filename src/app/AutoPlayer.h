#pragma once

namespace platform {
class Engine;
}

// A simple built-in player: taps through the same pointer routing as a person, to keep climbing.
class AutoPlayer {
 public:
  // Looks at the scene and queues a tap for the coming frame when one is due.
  void Step(platform::Engine& engine);

 private:
  double lastTap_ = -1;
};
