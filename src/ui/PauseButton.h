#pragma once

#include "platform/core/Component.h"

// On the pause control, which is shown only in Play: while it is shown, the window losing focus
// (the app going to the background) pauses too. The scene binds the control's button to
// PauseIfPlaying, which pauses only in Play, so that a pause can never carry a time scale of 0
// into a restart, even when a press and a change of state fall in the same frame.
class PauseButton : public platform::Component {
 public:
  void OnEnable() override;
  void OnDisable() override;
  static void PauseIfPlaying();
};

