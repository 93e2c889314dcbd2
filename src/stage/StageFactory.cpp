/*
 * Builds the course as groups stacked 20 units apart and tracks three of them: old, current and
 * next. A group's stage comes from the services' course if that names one, otherwise from a
 * weighted draw, and DecodeManager fills the group with its gimmicks. Init must run first, since
 * it creates the randomizer that BuildGroup uses to draw; after that, each step up is DestroyStage
 * followed by CreateStage.
 */
#include "stage/StageFactory.h"

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/render/Camera.h"
#include "stage/DecodeManager.h"

void StageFactory::Init(const platform::Template* background) {
  backgroundTemplate = background;
  randomizer = std::make_unique<StageRandomizer>(levelPercentageData);
  currentStageGroup = platform::Ref<platform::GameObject>(&MakeStageAndGetGroup(1));
  nextStageGroup = platform::Ref<platform::GameObject>(&MakeStageAndGetGroup(2));
}

platform::GameObject& StageFactory::MakeStageAndGetGroup(int stage_num) {
  return BuildGroup(stage_num, CourseStage(stage_num));
}

const StageData* StageFactory::CourseStage(int stage_num) const {
  const std::vector<std::string>& course = platform::Engine::Current().services().course;
  // Groups past the end of the course list fall back to a draw: with 3 names, group 4 gets null.
  if (stage_num < 1 || static_cast<std::size_t>(stage_num) > course.size() || !randomizer) return nullptr;
  const std::string& wanted = course[static_cast<std::size_t>(stage_num - 1)];
  for (const auto& [level, stages] : randomizer->allStageData->allStageDictionary) {
    for (const StageData& stage : stages) {
      // Compares the file name without folder and extension, so "intro" matches
      // "Stages/Main/intro.json". The pointer returned leads into the randomizer's data and lasts
      // no longer than that.
      if (std::filesystem::path(stage.assetPath).stem().string() == wanted) return &stage;
    }
  }
  throw std::runtime_error("the course names a stage \"" + wanted + "\" that is not loaded");
}

platform::GameObject& StageFactory::BuildGroup(int stage_num, const StageData* chosen) {
  platform::Scene& scene = platform::Engine::Current().scene();
  platform::GameObject& group = scene.CreateObject("StageGroup" + std::to_string(stage_num));
  // Group 1 starts at y 0 and group 3 at y 40.
  group.transform().setPosition({0, kStageGroupHeight * static_cast<float>(stage_num - 1), 0});
  // The draw comes after the group exists, so that a failed draw still leaves the group in place.
  // With no stage loaded (the load has said why) the course goes on as open sky.
  if (chosen || randomizer->HasStages()) {
    const StageData& stage = chosen ? *chosen : randomizer->GetStageDataByPercentage(stage_num);
    DecodeManager::DecodeFromStageData(stage, &group);
  }
  if (backgroundTemplate) scene.Spawn(*backgroundTemplate, &group);
  return group;
}

void StageFactory::CreateStage(int stage_num) {
  nextStageGroup = platform::Ref<platform::GameObject>(&MakeStageAndGetGroup(stage_num));
}

// Shifts the window by one. Afterwards current and next refer to the same group until CreateStage
// replaces next; calling CreateStage first would lose track of the group already waiting there.
void StageFactory::DestroyStage() {
  platform::Scene& scene = platform::Engine::Current().scene();
  if (platform::GameObject* old = oldStageGroup.Get()) scene.Remove(*old);
  oldStageGroup = currentStageGroup;
  currentStageGroup = nextStageGroup;
}

void StageFactory::OnRevive() {
  platform::Scene& scene = platform::Engine::Current().scene();
  const platform::Camera* cam = platform::Camera::Main();
  const float c = cam ? cam->transform().position().y : 0.0f;
  if (platform::GameObject* current = currentStageGroup.Get()) {
    for (platform::GameObject* child : current->children()) {
      // With the camera at y 30, a gimmick at 30.5 goes and one at 31 stays. Children without the
      // tag are kept.
      if (child->CompareTag("Gimmick") && child->transform().position().y < c + 0.7f) scene.Remove(*child);
    }
  }
  if (platform::GameObject* old = oldStageGroup.Get()) {
    for (platform::GameObject* child : old->children()) scene.Remove(*child);
  }
}
