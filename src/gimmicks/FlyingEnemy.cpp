/*
 * Goes through three phases on the fixed step: hidden until the view's top edge passes it, waiting
 * while spendSeconds grows, then flying. isShown and spendSeconds hold the whole progress, which
 * is why they are what the motion saves and restores.
 */
#include "gimmicks/FlyingEnemy.h"

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"

using namespace gimmick_params;

namespace {

// The parameter list, entry by entry.
constexpr Field<FlyingEnemy> kFields[] = {
    {"size", &FlyingEnemy::size, 0, limits::kMaxSize, "units"},
    {"clockwiseDegree", &FlyingEnemy::clockwiseDegree, -limits::kMaxAngle, limits::kMaxAngle, "degrees"},
    {"speed", &FlyingEnemy::speed, -limits::kMaxSpeed, limits::kMaxSpeed, "units per second"},
    {"waitSeconds", &FlyingEnemy::waitSeconds, -limits::kMaxWait, limits::kMaxWait, "seconds"},
};

}  // namespace

void FlyingEnemy::Init(const std::vector<std::string>& paramList) {
  ReadFields<FlyingEnemy>("FlyingEnemy", kFields, paramList, *this);
}

std::vector<std::string> FlyingEnemy::GetInitData() const { return WriteFields<FlyingEnemy>(kFields, *this); }

std::vector<FieldDescription> FlyingEnemy::DescribeFields() const { return gimmick_params::DescribeFields<FlyingEnemy>(kFields); }

void FlyingEnemy::InitLooks() {
  SetSpriteSizes({size, size});
  // Negated because the parameter counts clockwise and the transform's rotation the other way.
  transform().setRotation(-clockwiseDegree);
}

void FlyingEnemy::Start() {
  InitLooks();
  cameraComponent = platform::Ref<platform::Camera>(&RequireMainCamera("FlyingEnemy"));
}

void FlyingEnemy::FixedUpdate() {
  const float dt = platform::Time::fixedDeltaTime();
  if (!isShown) {
    const platform::Camera* camera = cameraComponent.Get();
    if (!camera) return;
    // Strictly above: an enemy level with the top edge is not in view yet.
    if (!(camera->ViewportToWorldPoint({0, 1, 0}).y > transform().position().y)) return;
    // Not tested again afterwards, so the enemy keeps flying when it leaves the view.
    isShown = true;
  }
  // Strictly greater: with waitSeconds 1 and steps of 0.25, the fifth step still waits and the
  // sixth flies. A negative wait flies in the very step it comes into view.
  if (spendSeconds > waitSeconds) {
    // Straight up, turned by the rotation: at clockwiseDegree 90 a step of 0.04 becomes (0.04, 0).
    const platform::Vec2 heading = platform::Rotate({0, speed * dt}, transform().rotation());
    transform().Translate({heading.x, heading.y, 0});
    return;
  }
  spendSeconds += dt;
}
