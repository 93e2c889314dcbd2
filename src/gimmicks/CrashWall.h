#pragma once

#include <string>
#include <vector>

#include "gimmicks/StageGimmick.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"

namespace platform {
class Camera;
class GameObject;
}  // namespace platform

// Two horizontal walls, one from each side, that close until they meet, open until each inner edge
// is `maxRange` from the course's centre line, and close again, for ever.
class CrashWall : public StageGimmick, public WallPairParts {
 public:
  bool isOpening = false;     // the current phase; the parameter gives the phase at the start
  float sizeX = 0;            // carried along for the stage data only
  float sizeY = 0;            // drawn height of the walls
  float initOpenPercent = 0;  // opening at the start, in percent of maxRange
  float maxRange = 0;         // at full opening, each inner edge's distance from x = 0
  float speed = 0;            // of each wall, units per second
  platform::Ref<platform::Camera> cameraComponent;
  platform::Vec2 left_normalizeVec{-1, 0};
  platform::Vec2 right_normalizeVec{1, 0};

  void Init(const std::vector<std::string>& paramList) override;
  void InitLooks() override;
  std::vector<std::string> GetInitData() const override;
  std::vector<gimmick_params::FieldDescription> DescribeFields() const override;

  void Start() override;
  void FixedUpdate() override;
  Motion SaveMotion() const override { return {isOpening, 0}; }
  void RestoreMotion(const Motion& m) override { isOpening = m.flag; }

  // Between the inner edges; negative while the walls overlap.
  float Gap() const;

 private:
  void MoveWalls(float outward);
};
