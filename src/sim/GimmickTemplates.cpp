#include "sim/GimmickTemplates.h"

#include <cmath>
#include <vector>

#include "gimmicks/CrashWall.h"
#include "gimmicks/FlyingEnemy.h"
#include "gimmicks/MoveHole.h"
#include "gimmicks/MoveWall.h"
#include "gimmicks/SpinBar.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"
#include "platform/render/Sprite.h"
#include "sim/DrawOrder.h"

using namespace platform;

namespace {

// Authored colours; in play the colour scheme repaints every obstacle each frame.
const Color kObstacle{0.93f, 0.36f, 0.42f};
const Color kEnemy{0.55f, 0.36f, 0.86f};
const Color kEnemyWing{0.80f, 0.72f, 0.98f};
const Color kEyeWhite{1, 1, 1};
const Color kInk{0.13f, 0.12f, 0.18f};

// A touchable part: its collider follows the sprite's drawn size.
GameObject& Wall(GameObject& parent, const char* name, Vec2 size) {
  GameObject& wall = parent.scene().CreateObject(name, &parent);
  wall.setTag("Gimmick");
  wall.AddComponent<SpriteRenderer>(Shape::Rounded(0.3f), size, kObstacle, draw_order::kObstacle);
  wall.AddComponent<BoxCollider2D>();
  return wall;
}

// The two walls of a gimmick that closes the course from both sides; authored one unit wide, the
// gimmick then stretches each to one view width.
void AddWallPair(GameObject& root, WallPairParts& walls) {
  walls.wall_left = Ref<GameObject>(&Wall(root, "wall_left", {1, 0.5f}));
  walls.wall_right = Ref<GameObject>(&Wall(root, "wall_right", {1, 0.5f}));
}

Template SpinBarBarTemplate() {
  return {"SpinBarBar", [](GameObject& bar) {
            bar.setTag("Gimmick");
            // One unit long at scale 1, so that a spin bar's `length` is the reach of each bar.
            bar.AddComponent<SpriteRenderer>(Shape::Rounded(0.35f), Vec2{1, 0.25f}, kObstacle, draw_order::kObstacle);
            bar.AddComponent<BoxCollider2D>();
          }};
}

void BuildSpinBar(GameObject& root) {
  root.setTag("Gimmick");
  // A hub on the root itself: the spin bar counts its children as bars.
  root.AddComponent<SpriteRenderer>(Shape::Circle(), Vec2{0.4f, 0.4f}, kObstacle, draw_order::kObstacle);
  root.AddComponent<CircleCollider2D>();
  auto& spin = root.AddComponent<SpinBar>();
  spin.barTemplate = SpinBarBarTemplate();
  spin.isClockRotate = true;
  spin.barCount = 2;
  spin.length = 1.8f;
  spin.speed = 90;
  spin.initAngle = 0;
}

void BuildCrashWall(GameObject& root) {
  root.setTag("Gimmick");
  auto& crash = root.AddComponent<CrashWall>();
  AddWallPair(root, crash);
  crash.isOpening = false;
  crash.sizeX = 1;
  crash.sizeY = 0.5f;
  crash.initOpenPercent = 100;
  crash.maxRange = 1.2f;
  crash.speed = 1.2f;
}

void BuildMoveHole(GameObject& root) {
  root.setTag("Gimmick");
  auto& hole = root.AddComponent<MoveHole>();
  AddWallPair(root, hole);
  hole.isRightMove = true;
  hole.width = 1.5f;
  hole.sizeX = 1;
  hole.sizeY = 0.5f;
  hole.speed = 1.2f;
  hole.moveWidthPercent = 60;
}

void BuildMoveWall(GameObject& root) {
  root.setTag("Gimmick");
  root.AddComponent<SpriteRenderer>(Shape::Rounded(0.3f), Vec2{1.6f, 0.5f}, kObstacle, draw_order::kObstacle);
  root.AddComponent<BoxCollider2D>();
  auto& wall = root.AddComponent<MoveWall>();
  wall.isRightMove = true;
  wall.sizeX = 1.6f;
  wall.sizeY = 0.5f;
  wall.speed = 1.2f;
  wall.moveWidthPercent = 80;
}

// Outlines in body diameters from the enemy's centre, heading up.
std::vector<Vec2> Ellipse(Vec2 centre, float a, float b, float degrees) {
  constexpr int kPoints = 24;
  std::vector<Vec2> out;
  out.reserve(kPoints);
  for (int k = 0; k < kPoints; ++k) {
    const float t = 2 * kPi * static_cast<float>(k) / kPoints;
    out.push_back(centre + Rotate({a * std::cos(t), b * std::sin(t)}, degrees));
  }
  return out;
}

// The enemy gives all its sprites one size, so a part cannot be smaller or off-centre by its own
// size and position. Each part is drawn from the centre in a box twice the body's size instead,
// its shape placed inside the box, and so keeps its place and proportion at any size.
void EnemyPart(GameObject& root, const char* name, std::vector<Vec2> outline, Color color, int order,
               Vec2 size) {
  constexpr float kBox = 2;
  for (Vec2& p : outline) p = p * (1 / kBox);
  GameObject& part = root.scene().CreateObject(name, &root);
  part.transform().setLocalScale({kBox, kBox, 1});
  part.AddComponent<SpriteRenderer>(Shape::Polygon(std::move(outline)), size, color, order);
}

void BuildFlyingEnemy(GameObject& root) {
  constexpr float kSize = 0.6f;
  const Vec2 size{kSize, kSize};
  root.setTag("Gimmick");
  root.AddComponent<SpriteRenderer>(Shape::Circle(), size, kEnemy, draw_order::kEnemyBody);
  root.AddComponent<CircleCollider2D>();  // the body alone is touchable
  auto& enemy = root.AddComponent<FlyingEnemy>();
  enemy.size = kSize;
  enemy.clockwiseDegree = 90;
  enemy.speed = 1.5f;
  enemy.waitSeconds = 0.5f;

  // Wings swept back from the heading.
  EnemyPart(root, "Wing_L", Ellipse({-0.6f, -0.04f}, 0.34f, 0.15f, 22), kEnemyWing, draw_order::kObstacle, size);
  EnemyPart(root, "Wing_R", Ellipse({0.6f, -0.04f}, 0.34f, 0.15f, -22), kEnemyWing, draw_order::kObstacle, size);
  EnemyPart(root, "Horn", {{-0.13f, 0.42f}, {0.13f, 0.42f}, {0, 0.66f}}, kEnemy, draw_order::kObstacle, size);
  EnemyPart(root, "Eye", Ellipse({0, 0.1f}, 0.22f, 0.22f, 0), kEyeWhite, draw_order::kEnemyEye, size);
  EnemyPart(root, "Pupil", Ellipse({0, 0.17f}, 0.1f, 0.1f, 0), kInk, draw_order::kEnemyPupil, size);
}

}  // namespace

void RegisterGimmickTemplates(Engine& engine) {
  engine.RegisterTemplate(SpinBarBarTemplate());
  engine.RegisterTemplate({"SpinBar", BuildSpinBar});
  engine.RegisterTemplate({"CrashWall", BuildCrashWall});
  engine.RegisterTemplate({"MoveHole", BuildMoveHole});
  engine.RegisterTemplate({"MoveWall", BuildMoveWall});
  engine.RegisterTemplate({"FlyingEnemy", BuildFlyingEnemy});
  GimmickKindRegistry::Register<SpinBar>("SpinBar");
  GimmickKindRegistry::Register<CrashWall>("CrashWall");
  GimmickKindRegistry::Register<MoveHole>("MoveHole");
  GimmickKindRegistry::Register<MoveWall>("MoveWall");
  GimmickKindRegistry::Register<FlyingEnemy>("FlyingEnemy");
}
