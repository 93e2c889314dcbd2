#include "gimmicks/MoveHole.h"

#include "platform/core/GameObject.h"

using namespace gimmick_params;

namespace {

// The parameter list, entry by entry.
constexpr Field<MoveHole> kFields[] = {
    {"isRightMove", &MoveHole::isRightMove},
    {"width", &MoveHole::width, 0, limits::kMaxSize, "units"},
    {"sizeX", &MoveHole::sizeX, 0, limits::kMaxSize, "units"},
    {"sizeY", &MoveHole::sizeY, 0, limits::kMaxSize, "units"},
    {"speed", &MoveHole::speed, -limits::kMaxSpeed, limits::kMaxSpeed, "units per second"},
    {"moveWidthPercent", &MoveHole::moveWidthPercent, 0, limits::kMaxPercent, "percent"},
};

}  // namespace

void MoveHole::Init(const std::vector<std::string>& paramList) {
  ReadFields<MoveHole>("MoveHole", kFields, paramList, *this);
}

std::vector<std::string> MoveHole::GetInitData() const { return WriteFields<MoveHole>(kFields, *this); }

std::vector<FieldDescription> MoveHole::DescribeFields() const { return gimmick_params::DescribeFields<MoveHole>(kFields); }

void MoveHole::InitLooks() {
  // Each wall one view wide covers the view beside the gap wherever it goes.
  StretchWallsToView("MoveHole", cameraComponent, *this, sizeY);
  // wall_left stands right of the gap and wall_right left of it; only the names are crossed.
  wall_left->transform().setLocalPosition({width * 0.5f + left_half_width, 0, 0});
  wall_right->transform().setLocalPosition({-width * 0.5f - right_half_width, 0, 0});
}
