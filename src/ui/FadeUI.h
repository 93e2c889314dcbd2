#pragma once

#include <memory>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Task.h"
#include "platform/ui/Graphic.h"
#include "ui/GameUI.h"

namespace platform {
class ControlGroup;
}

// A panel that fades in and out: the alpha of all its images and texts ramps over a set time of
// scaled game time, so a fade stands still while the game is paused. A fade starts from whatever
// alpha the graphics have; a fade-out hides the panel when it ends.
class FadeUI : public GameUI {
 public:
  float FadeInTime = 1;
  float FadeOutTime = 1;
  // Fades take twice as long for a player who asked for reduced motion, unless the fade bounds
  // how long a control can be pressed: that would change what a run allows.
  bool slowerForReducedMotion = true;
  static constexpr float kReducedMotionSlowdown = 2;
  // Whether the panel's buttons still answer while it fades out. The title's must not: a press
  // meant for the run that has just begun would open the ranking or today's course over it.
  bool controlsAnswerWhileLeaving = true;
  // Gathered anew at each OnActive and OnInactive: the panel's own and its active descendants'.
  std::vector<platform::Ref<platform::Image>> images;
  std::vector<platform::Ref<platform::Text>> texts;
  // The fade-in and fade-out last started; empty when none is held. A cancelled fade ends before
  // its next step without touching anything.
  platform::SequenceHandle fadeInSequence;
  platform::SequenceHandle fadeOutSequence;

  void OnActive() override;
  void OnInactive() override;

 private:
  void Gather();
  platform::ControlGroup& Controls();
  void Step(float sign, float length);
  float Length(float FadeUI::*length) const;
  // Ramps the alpha by `sign` over the length that `length` names; a fade-out hides the panel at
  // its end unless cancelled.
  platform::Task Fade(float sign, float FadeUI::*length);
  platform::Task FadeInSequence();
  platform::Task FadeOutSequence();

  // Kept: a panel is shown and hidden in frames of play.
  std::vector<platform::Image*> foundImages_;
  std::vector<platform::Text*> foundTexts_;
};
