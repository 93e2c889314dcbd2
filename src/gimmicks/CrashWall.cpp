/*
 * Moves a pair of walls in and out by equal steps, with isOpening as the only phase it keeps; the
 * rest is read back from the walls' positions. One field table serves reading, writing and
 * describing the parameters, so their order agrees in all three.
 */
#include "gimmicks/CrashWall.h"

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"

using namespace gimmick_params;

namespace {

// The parameter list, entry by entry.
constexpr Field<CrashWall> kFields[] = {
    {"isOpening", &CrashWall::isOpening},
    {"sizeX", &CrashWall::sizeX, 0, limits::kMaxSize, "units"},
    {"sizeY", &CrashWall::sizeY, 0, limits::kMaxSize, "units"},
    {"initOpenPercent", &CrashWall::initOpenPercent, 0, limits::kMaxPercent, "percent"},
    {"maxRange", &CrashWall::maxRange, 0, limits::kMaxSize, "units"},
    {"speed", &CrashWall::speed, -limits::kMaxSpeed, limits::kMaxSpeed, "units per second"},
};

}  // namespace

void CrashWall::Init(const std::vector<std::string>& paramList) {
  ReadFields<CrashWall>("CrashWall", kFields, paramList, *this);
}

std::vector<std::string> CrashWall::GetInitData() const { return WriteFields<CrashWall>(kFields, *this); }

std::vector<FieldDescription> CrashWall::DescribeFields() const { return gimmick_params::DescribeFields<CrashWall>(kFields); }

void CrashWall::InitLooks() {
  StretchWallsToView("CrashWall", cameraComponent, *this, sizeY);
  // With maxRange 4 and initOpenPercent 50, open is 2: the inner edges start at -2 and 2 around
  // the gimmick's origin. For half widths of 3 the centres are then at -5 and 5.
  const float open = maxRange * initOpenPercent / 100.0f;
  wall_left->transform().setLocalPosition({-open - left_half_width, 0, 0});
  wall_right->transform().setLocalPosition({right_half_width + open, 0, 0});
}

void CrashWall::Start() { InitLooks(); }

// Measured from world positions: centres at -5 and 5 with half widths of 3 give 2 - (-2) = 4. A
// missing wall gives 0.
float CrashWall::Gap() const {
  const platform::GameObject* left = wall_left.Get();
  const platform::GameObject* right = wall_right.Get();
  if (!left || !right) return 0;
  return (right->transform().position().x - right_half_width) - (left->transform().position().x + left_half_width);
}

// Positive opens and negative closes. Both walls move, so with the default directions an outward
// step of 0.1 widens the gap by 0.2.
void CrashWall::MoveWalls(float outward) {
  if (platform::GameObject* left = wall_left.Get()) {
    left->transform().Translate(platform::Vec3{left_normalizeVec.x, left_normalizeVec.y, 0} * outward);
  }
  if (platform::GameObject* right = wall_right.Get()) {
    right->transform().Translate(platform::Vec3{right_normalizeVec.x, right_normalizeVec.y, 0} * outward);
  }
}

void CrashWall::FixedUpdate() {
  platform::GameObject* left = wall_left.Get();
  platform::GameObject* right = wall_right.Get();
  if (!left || !right) return;
  const float d = speed * platform::Time::fixedDeltaTime();
  if (!isOpening) {
    // The walls move in whole steps and seldom meet exactly, hence the margin. At d = 0.04 a gap
    // of 0.10 shrinks to 0.02, and the next step turns the walls outward.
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
  // Both edges must be far enough out. With maxRange 4 and the origin at x = 1, the right edge
  // goes on to about 6 before the left one reaches -4.
  if (fullyOpen) {
    isOpening = false;
    MoveWalls(-d);
  } else {
    MoveWalls(d);
  }
}
