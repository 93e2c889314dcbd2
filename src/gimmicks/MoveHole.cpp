#include "gimmicks/MoveHole.h"

#include <stdexcept>

#include "platform/core/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Sprite.h"

using namespace gimmick_params;

void MoveHole::Init(const std::vector<std::string>& paramList) {
  const Reader in("MoveHole", paramList);
  isRightMove = in.Bool(0, "isRightMove");
  width = in.Float(1, "width");
  sizeX = in.Float(2, "sizeX");
  sizeY = in.Float(3, "sizeY");
  speed = in.Float(4, "speed");
  moveWidthPercent = in.Float(5, "moveWidthPercent");
}

std::vector<std::string> MoveHole::GetInitData() const {
  return {FormatBool(isRightMove), FormatFloat(width), FormatFloat(sizeX),
          FormatFloat(sizeY),      FormatFloat(speed), FormatFloat(moveWidthPercent)};
}

void MoveHole::InitLooks() {
  if (!cameraComponent) cameraComponent = platform::Ref<platform::Camera>(&RequireMainCamera("MoveHole"));
  const float view = ViewRight(*cameraComponent) - ViewLeft(*cameraComponent);
  platform::SpriteRenderer& left = RequireSprite(wall_left, "MoveHole", "wall_left");
  platform::SpriteRenderer& right = RequireSprite(wall_right, "MoveHole", "wall_right");
  // Each wall one view wide covers the view beside the gap wherever it goes. The authored width
  // fixes the factor, so that a second call does not read back the width the first one set.
  if (authoredWallWidth_ <= 0) authoredWallWidth_ = left.size.x;
  if (authoredWallWidth_ <= 0) throw std::runtime_error("MoveHole: wall_left is drawn 0 wide");
  SetSpriteSizes({view / authoredWallWidth_, sizeY});
  left_half_width = left.bounds().Size().x * 0.5f;
  right_half_width = right.bounds().Size().x * 0.5f;
  // wall_left stands right of the gap and wall_right left of it; only the names are crossed.
  wall_left->transform().setLocalPosition({width * 0.5f + left_half_width, 0, 0});
  wall_right->transform().setLocalPosition({-width * 0.5f - right_half_width, 0, 0});
}

void MoveHole::Start() {
  InitLooks();
  cameraComponent = platform::Ref<platform::Camera>(&RequireMainCamera("MoveHole"));
  viewportLeft = ViewLeft(*cameraComponent);
  viewportRight = ViewRight(*cameraComponent);
}

void MoveHole::FixedUpdate() {
  Slide(isRightMove, normalVec, speed, moveWidthPercent, viewportLeft, viewportRight);
}
