#include "gimmicks/MoveWall.h"

using namespace gimmick_params;

void MoveWall::Init(const std::vector<std::string>& paramList) {
  const Reader in("MoveWall", paramList);
  isRightMove = in.Bool(0, "isRightMove");
  sizeX = in.Float(1, "sizeX");
  sizeY = in.Float(2, "sizeY");
  speed = in.Float(3, "speed");
  moveWidthPercent = in.Float(4, "moveWidthPercent");
}

std::vector<std::string> MoveWall::GetInitData() const {
  return {FormatBool(isRightMove), FormatFloat(sizeX), FormatFloat(sizeY), FormatFloat(speed),
          FormatFloat(moveWidthPercent)};
}

void MoveWall::InitLooks() { SetSpriteSizes({sizeX, sizeY}); }
