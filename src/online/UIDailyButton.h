#pragma once

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/render/Sprite.h"

namespace platform {
class Button;
class Image;
class Text;
}  // namespace platform

// The button that puts the runs on today's course, and the line beside it with the day and the
// time it has left, or why there is no course (offline, or not come yet): then the button cannot
// be pressed and the usual game is as it was. On the title it switches between today's course and
// the usual one, marked while today's is chosen; on the result screen (`startsDaily`) it always
// starts today's.
class UIDailyButton : public platform::Component {
 public:
  platform::Ref<platform::Button> button;     // set in the scene
  platform::Ref<platform::Image> face;        // the button's own picture, marked while chosen
  platform::Ref<platform::Text> caption;      // "今日のコース" / "Daily"
  platform::Ref<platform::Text> status;       // the day and the time left, or why not
  bool startsDaily = false;
  platform::Color plainColor{1, 1, 1, 0.85f};
  platform::Color chosenColor{1.0f, 0.83f, 0.3f, 1};

  void Start() override;
  void Update() override;
  void Press();

 private:
  std::string shown_;
};
