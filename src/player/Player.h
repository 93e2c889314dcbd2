#pragma once

// player/: the player (this file): flaps, contacts, screen-out, death and revive; and
// CameraController, the camera's chase, reset and shake.

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Listeners.h"
#include "platform/core/Math.h"

namespace platform {
class Animator;
class Rigidbody2D;
class SpriteRenderer;
}  // namespace platform
class InputController;

// The winged ball. Each tap sets its velocity straight up; it reports a touched obstacle or a drop
// below the view, and changes its looks and state at game over, revive, pause and resume.
class Player : public platform::Component {
 public:
  float gravityScale = 1;
  float maxSpeed = 5;
  bool canMove = false;
  platform::Ref<InputController> input;  // set by the scene
  platform::Ref<platform::Animator> anim1, anim2, anim_changeface;
  platform::Rigidbody2D* rigidBody = nullptr;
  platform::SpriteRenderer* spriteRenderer = nullptr;
  platform::Vec3 deathPosition{};

  // The player of `scene`: the component on its object tagged "Player"; null when there is none.
  static Player* InScene(platform::Scene& scene);

  bool isAttackedObject() const { return isAttackedObject_; }
  bool isOutOfScreen() const { return isOutOfScreen_; }

  void OnGameOver();
  void OnRevive();
  void OnPause() { canMove = false; }
  void OnResume() { canMove = true; }

  void Start() override;
  void FixedUpdate() override;
  void OnContactBegin(platform::GameObject& other) override;

  // Told after every flap, once the new velocity is set, and after the death at a game over, once
  // taps no longer reach the player. Class-wide; a component's listener goes with it.
  static inline platform::Listeners<Player&> flapped;
  static inline platform::Listeners<Player&> died;

 private:
  void Jump();
  void JudgeScreenOut();
  void InitFlag();
  template <class Fn>
  void ForEachAnimator(Fn&& fn);

  bool isAttackedObject_ = false;
  bool isOutOfScreen_ = false;
};
