#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gimmicks/StageGimmick.h"
#include "platform/core/Scene.h"

// A star of straight bars turning at a constant speed about its centre, each bar reaching from the
// centre outward.
class SpinBar : public StageGimmick {
 public:
  // More bars than degrees in a turn would only stack on top of each other.
  static constexpr std::int32_t kMaxBars = 360;

  platform::Template barTemplate;  // one bar, drawn along x with its pivot in the middle
  bool isClockRotate = false;
  std::int32_t barCount = 0;
  float length = 0;      // horizontal scale of every bar
  float speed = 0;       // degrees per second
  float initAngle = 0;   // degrees, counter-clockwise
  float rotationAngle = 0;  // signed degrees per second, fixed at start

  void Init(const std::vector<std::string>& paramList) override;
  void InitLooks() override;
  std::vector<std::string> GetInitData() const override;
  std::vector<gimmick_params::FieldDescription> DescribeFields() const override;

  void Start() override;
  void FixedUpdate() override;
};
