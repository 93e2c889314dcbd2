#pragma once

#include <optional>

#include "platform/core/Component.h"

// The three numbers a scene's colour scheme is made from, drawn from the shared generator at this
// component's start. The draws sit between the course's: a scene without the colour scheme (the
// simulation alone) makes them all the same, so that its stage groups and targets are the game's.
// The colour manager reads them at its own start, which comes later.
class ColorSchemeSeed : public platform::Component {
 public:
  struct Hsv {
    float h = 0, s = 0, v = 0;
  };
  // H in [0, 1], then S in [0, 0.7] (a draw in [0, 1] times 0.7), then V in [0.7, 1].
  static Hsv Draw();

  void Start() override { drawn_ = Draw(); }
  // The numbers drawn at the start; none before it.
  const std::optional<Hsv>& drawn() const { return drawn_; }

 private:
  std::optional<Hsv> drawn_;
};
