/*
 * Spawns bars fanned out around a centre and turns their parent a little at each physics step. One
 * field table serves reading, writing and describing, so the three keep the same order. Init has
 * to fill the settings before InitLooks builds from them. Start then fixes the signed turn rate
 * that FixedUpdate applies, so a later change to speed has no effect.
 */
#include "gimmicks/SpinBar.h"

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/render/Sprite.h"

using namespace gimmick_params;

namespace {

// The parameter list, entry by entry.
constexpr Field<SpinBar> kFields[] = {
    {"isClockRotate", &SpinBar::isClockRotate},
    {"barCount", &SpinBar::barCount, 1, SpinBar::kMaxBars, "bars"},
    {"length", &SpinBar::length, 0, limits::kMaxSize, "units"},
    {"speed", &SpinBar::speed, -limits::kMaxTurnSpeed, limits::kMaxTurnSpeed, "degrees per second"},
    {"initAngle", &SpinBar::initAngle, -limits::kMaxAngle, limits::kMaxAngle, "degrees"},
};

}  // namespace

void SpinBar::Init(const std::vector<std::string>& paramList) {
  ReadFields<SpinBar>("SpinBar", kFields, paramList, *this);
}

std::vector<std::string> SpinBar::GetInitData() const { return WriteFields<SpinBar>(kFields, *this); }

std::vector<FieldDescription> SpinBar::DescribeFields() const { return gimmick_params::DescribeFields<SpinBar>(kFields); }

void SpinBar::InitLooks() {
  platform::GameObject& self = gameObject();
  // Looks built once already (by EditorInit) are left alone, initial turn included.
  if (barCount >= 0 && self.children().size() == static_cast<std::size_t>(barCount)) return;
  const platform::Vec3 pivot = transform().position();
  for (std::int32_t i = 0; i < barCount; ++i) {
    platform::GameObject& bar = scene().Spawn(barTemplate, &self);
    platform::Transform& t = bar.transform();
    t.setLocalScale({length, t.localScale().y, 0});
    const auto* sprite = bar.GetComponentInChildren<platform::SpriteRenderer>();
    // Measured after the scale is set, so that half the drawn width brings the bar's inner end
    // onto the centre. Without a sprite the bar stays centred there.
    const float h = sprite ? sprite->bounds().Size().x * 0.5f : 0.0f;
    t.setLocalPosition({h, 0, 0});
    // Whole degrees, as the bars have always been laid out: seven bars stand at 0, 51, 102, ...
    const auto angle = static_cast<float>(static_cast<std::int64_t>(i) * 360 / barCount);
    const platform::Vec3 offset = t.position() - pivot;
    const platform::Vec2 turned = platform::Rotate(offset.xy(), angle);
    t.setPosition({pivot.x + turned.x, pivot.y + turned.y, t.position().z});
    t.setRotation(t.rotation() + angle);
  }
  // Adds to the current rotation, so a second run would turn the star twice; the early return
  // above prevents that.
  transform().setLocalRotation(transform().localRotation() + initAngle);
}

void SpinBar::Start() {
  InitLooks();
  // Positive angles run counter-clockwise: speed 90 with isClockRotate gives -90, and a negative
  // speed reverses either choice.
  rotationAngle = isClockRotate ? -speed : speed;
}

void SpinBar::FixedUpdate() {
  transform().setLocalRotation(transform().localRotation() + rotationAngle * platform::Time::fixedDeltaTime());
}
