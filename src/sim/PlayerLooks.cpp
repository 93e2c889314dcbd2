/*
 * Assembles the player as a tree of objects: the root carries the ball sprite, body, collider and
 * Player component, and the children only draw. Both wing joints and the face get an Animator
 * whose controller is a closure keeping its own timers between calls. The trigger "pata" restarts
 * a flap and the bool "gameover" selects the dead pose. The face controller finds its parts by
 * child name, so those names must match the ones BuildPlayer gives.
 */
#include <algorithm>
#include <cmath>

#include "input/InputController.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"
#include "platform/render/Animator.h"
#include "platform/render/Sprite.h"
#include "player/Player.h"
#include "sim/DrawOrder.h"
#include "sim/SimulationScene.h"

using namespace platform;

namespace {

const Color kBall{1.0f, 0.80f, 0.22f};
const Color kBallShade{0.86f, 0.52f, 0.10f};
const Color kInk{0.13f, 0.12f, 0.18f};
const Color kWing{1, 1, 1};
const Color kWingEdge{0.78f, 0.84f, 0.92f};

GameObject& Sprite(Scene& scene, GameObject& parent, const char* name, Shape shape, Vec2 size, Color color,
                   int order, Vec3 at = {}, float rotation = 0) {
  GameObject& o = scene.CreateObject(name, &parent);
  o.transform().setLocalPosition(at);
  o.transform().setLocalRotation(rotation);
  o.AddComponent<SpriteRenderer>(std::move(shape), size, color, order);
  return o;
}

// A wing beats down and back up once per "pata"; at rest it lifts slowly; folded when dead.
Animator::Controller WingController(float side) {
  // Starts past the 0.22 s beat, so that a wing begins in its idle sway instead of flapping as it
  // appears.
  float beat = 1;  // seconds since the last flap; the beat lasts 0.22 s
  float idle = 0;
  return [beat, idle, side](Animator& a, float dt) mutable {
    if (a.ConsumeTrigger("pata")) beat = 0;
    beat += dt;
    idle += dt;
    float angle;
    if (a.GetBool("gameover")) {
      angle = -60;
    } else if (beat < 0.22f) {
      const float t = beat / 0.22f;
      // Half a sine wave: 35 degrees at t = 0, 35 - 95 = -60 at t = 0.5, and 35 again at t = 1.
      angle = 35 - 95 * std::sin(t * kPi);
    } else {
      angle = 25 + 8 * std::sin(idle * 5);
    }
    // One angle serves both wings: side is -1 or 1, so 35 becomes -35 on the left and the two
    // mirror each other.
    a.transform().setLocalRotation(side * angle);
  };
}

// The face: the eye looks up on a flap and turns into a cross at game over.
Animator::Controller FaceController() {
  float blink = 1;
  return [blink](Animator& a, float dt) mutable {
    if (a.ConsumeTrigger("pata")) blink = 0;
    blink += dt;
    const bool dead = a.GetBool("gameover");
    GameObject& face = a.gameObject();
    if (GameObject* eye = face.FindChild("Eye")) eye->setActive(!dead);
    if (GameObject* cross = face.FindChild("DeadEye")) cross->setActive(dead);
    if (GameObject* pupil = face.FindChild("Eye/Pupil")) {
      const float lift = blink < 0.25f ? 0.035f * (1 - blink / 0.25f) : 0;
      // The resting point repeats the pupil's position in BuildPlayer; change both together, since
      // this overwrites that one on each call.
      pupil->transform().setLocalPosition({0.02f, 0.01f + lift, 0});
    }
  };
}

// The joint sits at the ball's side and both sprites hang 0.17 outward from it, so turning the
// joint swings the wing from its root rather than spinning it about its middle.
GameObject& Wing(Scene& scene, GameObject& player, const char* name, float side) {
  GameObject& joint = scene.CreateObject(name, &player);
  joint.transform().setLocalPosition({side * 0.22f, 0.04f, 0});
  Sprite(scene, joint, "WingEdge", Shape::Circle(), {0.40f, 0.24f}, kWingEdge, draw_order::kPlayerWingEdge, {side * 0.17f, 0, 0});
  Sprite(scene, joint, "Feather", Shape::Circle(), {0.36f, 0.19f}, kWing, draw_order::kPlayerFeather, {side * 0.17f, 0.01f, 0});
  joint.AddComponent<Animator>(WingController(side));
  return joint;
}

}  // namespace

GameObject& BuildPlayer(Scene& scene) {
  GameObject& player = scene.CreateObject("Player");
  player.setTag("Player");
  player.AddComponent<SpriteRenderer>(Shape::Circle(), Vec2{0.6f, 0.6f}, kBall, draw_order::kPlayerBall);
  auto& body = player.AddComponent<Rigidbody2D>(Rigidbody2D::Type::Dynamic);
  body.setSimulated(false);  // hangs in place until the first tap
  player.AddComponent<CircleCollider2D>();
  player.AddComponent<Player>();

  Sprite(scene, player, "Outline", Shape::Circle(), {0.68f, 0.68f}, kBallShade, draw_order::kPlayerOutline);
  Sprite(scene, player, "Shine", Shape::Circle(), {0.16f, 0.10f}, Color{1, 1, 1, 0.55f}, draw_order::kPlayerShine, {-0.12f, 0.17f, 0}, 25);
  Wing(scene, player, "Wing1", -1);
  Wing(scene, player, "Wing2", 1);

  GameObject& face = scene.CreateObject("BallWithEye", &player);
  GameObject& eye = Sprite(scene, face, "Eye", Shape::Circle(), {0.30f, 0.30f}, {1, 1, 1}, draw_order::kPlayerEye, {0.03f, 0.05f, 0});
  Sprite(scene, eye, "Pupil", Shape::Circle(), {0.15f, 0.15f}, kInk, draw_order::kPlayerPupil, {0.02f, 0.01f, 0});
  Sprite(scene, eye, "Glint", Shape::Circle(), {0.05f, 0.05f}, {1, 1, 1}, draw_order::kPlayerGlint, {0.06f, 0.05f, 0});
  // A sibling of the eye at the same spot, because the face controller shows one while it hides
  // the other.
  GameObject& cross = scene.CreateObject("DeadEye", &face);
  cross.transform().setLocalPosition({0.03f, 0.05f, 0});
  Sprite(scene, cross, "Stroke1", Shape::Rounded(0.5f), {0.26f, 0.06f}, kInk, draw_order::kPlayerPupil, {}, 45);
  Sprite(scene, cross, "Stroke2", Shape::Rounded(0.5f), {0.26f, 0.06f}, kInk, draw_order::kPlayerPupil, {}, -45);
  // Hidden from the start, so that the cross does not show before the controller first runs.
  cross.setActive(false);
  Sprite(scene, face, "Cheek", Shape::Circle(), {0.12f, 0.07f}, Color{1.0f, 0.45f, 0.45f, 0.6f}, draw_order::kPlayerEye, {0.17f, -0.10f, 0});
  face.AddComponent<Animator>(FaceController());
  return player;
}
