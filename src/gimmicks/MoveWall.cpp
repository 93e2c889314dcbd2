/*
 * Supplies the block's parameter list and drawn size, while the sliding comes from the shared
 * base. One table drives reading, writing and describing, so reordering its entries changes how
 * existing parameter lists are understood.
 */
#include "gimmicks/MoveWall.h"

using namespace gimmick_params;

namespace {

// The parameter list, entry by entry.
constexpr Field<MoveWall> kFields[] = {
    {"isRightMove", &MoveWall::isRightMove},
    {"sizeX", &MoveWall::sizeX, 0, limits::kMaxSize, "units"},
    {"sizeY", &MoveWall::sizeY, 0, limits::kMaxSize, "units"},
    {"speed", &MoveWall::speed, -limits::kMaxSpeed, limits::kMaxSpeed, "units per second"},
    {"moveWidthPercent", &MoveWall::moveWidthPercent, 0, limits::kMaxPercent, "percent"},
};

}  // namespace

void MoveWall::Init(const std::vector<std::string>& paramList) {
  ReadFields<MoveWall>("MoveWall", kFields, paramList, *this);
}

std::vector<std::string> MoveWall::GetInitData() const { return WriteFields<MoveWall>(kFields, *this); }

std::vector<FieldDescription> MoveWall::DescribeFields() const { return gimmick_params::DescribeFields<MoveWall>(kFields); }

// Here sizeX is really drawn, unlike in MoveHole, where it is only carried along.
void MoveWall::InitLooks() { SetSpriteSizes({sizeX, sizeY}); }
