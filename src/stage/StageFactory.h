#pragma once

#include <memory>
#include <optional>

#include "platform/core/Handle.h"
#include "stage/StageRandomizer.h"

namespace platform {
class GameObject;
struct Template;
}  // namespace platform

// The height of one stage group in world units: group n spans [20(n-1), 20n).
inline constexpr float kStageGroupHeight = 20.0f;

// Builds, shifts and removes the window of three stage groups: old, current, next.
class StageFactory {
 public:
  StageFactory() = default;
  explicit StageFactory(std::shared_ptr<const LevelPercentageData> levelPercentageData)
      : levelPercentageData(std::move(levelPercentageData)) {}

  // Builds groups 1 and 2 from the level weights set by then.
  void Init(const platform::Template* backgroundTemplate);
  void CreateStage(int stage_num);
  void DestroyStage();
  // Clears the obstacles near a revived player: current-group gimmicks lower than 0.7 above the
  // camera, and everything in the old group.
  void OnRevive();
  // Group `stage_num` of the course: its gimmicks from `chosen` (drawn by the randomizer when
  // null), then a background copy.
  platform::GameObject& BuildGroup(int stage_num, const StageData* chosen);
  // The stage the services' course names for group `stage_num`, or null to draw one. Throws for a
  // name that no loaded stage has.
  const StageData* CourseStage(int stage_num) const;

  std::shared_ptr<const LevelPercentageData> levelPercentageData;
  std::unique_ptr<StageRandomizer> randomizer;
  platform::Ref<platform::GameObject> oldStageGroup, currentStageGroup, nextStageGroup;
  const platform::Template* backgroundTemplate = nullptr;

 private:
  platform::GameObject& MakeStageAndGetGroup(int stage_num);
};
