#include "gimmicks/MoveWall.h"

using namespace gimmick_params;

namespace {

// The parameter list, entry by entry.
constexpr Field<MoveWall> kFields[] = {
    {"isRightMove", &MoveWall::isRightMove},
    {"sizeX", &MoveWall::sizeX},
    {"sizeY", &MoveWall::sizeY},
    {"speed", &MoveWall::speed},
    {"moveWidthPercent", &MoveWall::moveWidthPercent},
};

}  // namespace

void MoveWall::Init(const std::vector<std::string>& paramList) {
  ReadFields<MoveWall>("MoveWall", kFields, paramList, *this);
}

std::vector<std::string> MoveWall::GetInitData() const { return WriteFields<MoveWall>(kFields, *this); }

void MoveWall::InitLooks() { SetSpriteSizes({sizeX, sizeY}); }
