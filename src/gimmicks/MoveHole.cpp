#include "gimmicks/MoveHole.h"

#include "platform/core/GameObject.h"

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
  // Each wall one view wide covers the view beside the gap wherever it goes.
  StretchWallsToView("MoveHole", cameraComponent, *this, sizeY);
  // wall_left stands right of the gap and wall_right left of it; only the names are crossed.
  wall_left->transform().setLocalPosition({width * 0.5f + left_half_width, 0, 0});
  wall_right->transform().setLocalPosition({-width * 0.5f - right_half_width, 0, 0});
}
