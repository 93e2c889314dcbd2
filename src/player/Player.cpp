/*
 * Turns taps into flaps and records a hit or a drop out of view as flags, which stay set until
 * InitFlag clears them at start or revive. The Jump listener decides whether taps reach the
 * player: Start adds it, OnGameOver removes it and OnRevive adds it again, so the last two belong
 * in turn. canMove gates only the check for leaving the view, not the flap.
 */
#include "player/Player.h"

#include <algorithm>

#include "input/InputController.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Physics.h"
#include "platform/render/Animator.h"
#include "platform/render/Camera.h"
#include "platform/render/Sprite.h"

namespace {
// A missing object gives an empty reference, which ForEachAnimator passes over.
platform::Ref<platform::Animator> AnimatorOf(platform::Scene& scene, const char* name) {
  platform::GameObject* o = scene.Find(name);
  return platform::Ref<platform::Animator>(o ? o->GetComponent<platform::Animator>() : nullptr);
}
}  // namespace

template <class Fn>
void Player::ForEachAnimator(Fn&& fn) {
  for (auto* ref : {&anim1, &anim2, &anim_changeface}) {
    if (platform::Animator* a = ref->Get()) fn(*a);
  }
}

void Player::InitFlag() {
  isAttackedObject_ = false;
  isOutOfScreen_ = false;
  canMove = true;
}

Player* Player::InScene(platform::Scene& scene) {
  platform::GameObject* o = scene.FindWithTag("Player");
  return o ? o->GetComponent<Player>() : nullptr;
}

void Player::Start() {
  InitFlag();
  rigidBody = GetComponent<platform::Rigidbody2D>();
  rigidBody->setGravityScale(gravityScale);
  spriteRenderer = GetComponent<platform::SpriteRenderer>();
  anim1 = AnimatorOf(scene(), "Wing1");
  anim2 = AnimatorOf(scene(), "Wing2");
  anim_changeface = AnimatorOf(scene(), "BallWithEye");
  input->inputAction.Add(this, "Jump", [this] { Jump(); });
}

void Player::FixedUpdate() {
  if (canMove) JudgeScreenOut();
}

void Player::JudgeScreenOut() {
  const platform::Camera* cam = platform::Camera::Main();
  if (!cam) return;
  // With the position at y 1 and a sprite 0.6 high the top is 1.3, so the player is out once the
  // view's lower edge reaches 1.3.
  const float bottom = cam->ViewportToWorldPoint({0, 0, 0}).y;
  const float top = transform().position().y + spriteRenderer->bounds().Size().y * 0.5f;
  if (bottom >= top) isOutOfScreen_ = true;
}

void Player::Jump() {
  ForEachAnimator([](platform::Animator& a) { a.SetTrigger("pata"); });
  // A revived player hangs unsimulated until its first flap.
  if (!rigidBody->simulated()) rigidBody->setSimulated(true);
  rigidBody->setVelocity({0, maxSpeed});
  // Last, so that a listener's failure (a broken sound list) cannot cost the flap.
  flapped.Invoke(*this);
}

void Player::OnContactBegin(platform::GameObject& other) {
  if (other.CompareTag("Gimmick")) isAttackedObject_ = true;
}

void Player::OnGameOver() {
  ForEachAnimator([](platform::Animator& a) { a.SetBool("gameover", true); });
  canMove = false;
  deathPosition = transform().position();
  input->inputAction.Remove(this, "Jump");
  // After the unsubscribe: a listener's failure (a broken effect list) must not leave a dead player
  // flapping.
  died.Invoke(*this);
}

void Player::OnRevive() {
  // Back 3 below the death, but no lower than 0.3: a death at 10 gives 7, one at 2 gives 0.3
  // instead of -1.
  transform().setPosition({0, std::max(deathPosition.y - 3.0f, 0.3f), deathPosition.z});
  transform().setRotation(0);
  rigidBody->setSimulated(false);
  rigidBody->setVelocity({0, 0});
  InitFlag();
  input->inputAction.Add(this, "Jump", [this] { Jump(); });
  ForEachAnimator([](platform::Animator& a) { a.SetBool("gameover", false); });
}
