#pragma once

#include <string>
#include <vector>

#include "gimmicks/StageGimmick.h"
#include "platform/core/Handle.h"

namespace platform {
class Camera;
}  // namespace platform

// Waits where it was placed until it comes into view from above, waits `waitSeconds` more, then
// flies straight along its heading for good.
class FlyingEnemy : public StageGimmick {
 public:
  float size = 0;             // drawn width and height of each of its sprites
  float clockwiseDegree = 0;  // heading, clockwise from straight up: 90 flies toward +x
  float speed = 0;            // units per second
  float waitSeconds = 0;      // after coming into view
  float spendSeconds = 0;     // counted since it came into view
  bool isShown = false;
  platform::Ref<platform::Camera> cameraComponent;

  void Init(const std::vector<std::string>& paramList) override;
  void InitLooks() override;
  std::vector<std::string> GetInitData() const override;
  std::vector<gimmick_params::FieldDescription> DescribeFields() const override;

  void Start() override;
  void FixedUpdate() override;
  Motion SaveMotion() const override { return {isShown, spendSeconds}; }
  void RestoreMotion(const Motion& m) override {
    isShown = m.flag;
    spendSeconds = m.seconds;
  }
};
