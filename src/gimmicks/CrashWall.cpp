#include "gimmicks/CrashWall.h"

#include <stdexcept>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "platform/render/Sprite.h"

using namespace gimmick_params;

void CrashWall::Init(const std::vector<std::string>& paramList) {
  const Reader in("CrashWall", paramList);
  isOpening = in.Bool(0, "isOpening");
  sizeX = in.Float(1, "sizeX");
  sizeY = in.Float(2, "sizeY");
  initOpenPercent = in.Float(3, "initOpenPercent");
  maxRange = in.Float(4, "maxRange");
  speed = in.Float(5, "speed");
}

std::vector<std::string> CrashWall::GetInitData() const {
  return {FormatBool(isOpening), FormatFloat(sizeX),    FormatFloat(sizeY),
          FormatFloat(initOpenPercent), FormatFloat(maxRange), FormatFloat(speed)};
}

void CrashWall::InitLooks() {
  if (!cameraComponent) cameraComponent = platform::Ref<platform::Camera>(&RequireMainCamera("CrashWall"));
  const float view = ViewRight(*cameraComponent) - ViewLeft(*cameraComponent);
  platform::SpriteRenderer& left = RequireSprite(wall_left, "CrashWall", "wall_left");
  platform::SpriteRenderer& right = RequireSprite(wall_right, "CrashWall", "wall_right");
  // The authored width fixes the factor; a second call (EditorInit, then Start) must not read back
  // the width the first one set, which would shrink the walls to one unit.
  if (authoredWallWidth_ <= 0) authoredWallWidth_ = left.size.x;
  if (authoredWallWidth_ <= 0) throw std::runtime_error("CrashWall: wall_left is drawn 0 wide");
  SetSpriteSizes({view / authoredWallWidth_, sizeY});
  left_half_width = left.bounds().Size().x * 0.5f;
  right_half_width = right.bounds().Size().x * 0.5f;
  const float open = maxRange * initOpenPercent / 100.0f;
  wall_left->transform().setLocalPosition({-open - left_half_width, 0, 0});
  wall_right->transform().setLocalPosition({right_half_width + open, 0, 0});
}

void CrashWall::Start() { InitLooks(); }

float CrashWall::Gap() const {
  const platform::GameObject* left = wall_left.Get();
  const platform::GameObject* right = wall_right.Get();
  if (!left || !right) return 0;
  return (right->transform().position().x - right_half_width) - (left->transform().position().x + left_half_width);
}

void CrashWall::MoveWalls(float outward) {
  if (platform::GameObject* left = wall_left.Get()) {
    left->transform().Translate(platform::Vec3{left_normalizeVec.x, left_normalizeVec.y, 0} * outward);
  }
  if (platform::GameObject* right = wall_right.Get()) {
    right->transform().Translate(platform::Vec3{right_normalizeVec.x, right_normalizeVec.y, 0} * outward);
  }
}

void CrashWall::Update() {
  platform::GameObject* left = wall_left.Get();
  platform::GameObject* right = wall_right.Get();
  if (!left || !right) return;
  const float d = speed * platform::Time::deltaTime();
  if (!isOpening) {
    if (Gap() <= 0.05f) {
      isOpening = true;
      MoveWalls(d);
    } else {
      MoveWalls(-d);
    }
    return;
  }
  // Full opening is measured from the course's centre line, not from this gimmick's origin.
  const bool fullyOpen = left->transform().position().x + left_half_width <= -maxRange &&
                         right->transform().position().x - right_half_width >= maxRange;
  if (fullyOpen) {
    isOpening = false;
    MoveWalls(-d);
  } else {
    MoveWalls(d);
  }
}
