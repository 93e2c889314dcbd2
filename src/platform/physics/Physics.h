#pragma once

#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"

class b2Body;
class b2Fixture;

namespace platform {

class Collider2D;
class PhysicsWorld;
class Rigidbody2D;

// A body in the 2D physics world. Dynamic bodies are moved by the simulation and write their
// position back to the transform after each step; kinematic bodies follow their transform every
// step. The simulation never turns a body: its rotation is the transform's, which only game code
// sets, and its colliders are built turned by it (see Physics.cpp for why).
class Rigidbody2D : public Component {
 public:
  enum class Type { Dynamic, Kinematic, Static };

  explicit Rigidbody2D(Type type = Type::Dynamic) : type_(type) {}

  Type type() const { return type_; }
  float gravityScale() const { return gravityScale_; }
  void setGravityScale(float scale);
  Vec2 velocity() const;
  void setVelocity(Vec2 v);
  // A body that is not simulated hangs in place: no gravity, no contacts.
  bool simulated() const { return simulated_; }
  void setSimulated(bool simulated);

  void OnEnable() override;
  void OnDisable() override;
  void OnRemove() override;

 private:
  friend class PhysicsWorld;
  friend class Collider2D;
  void EnsureBody();
  void ApplyEnabled();

  Type type_;
  float gravityScale_ = 1;
  bool simulated_ = true;
  Vec2 pendingVelocity_{};
  b2Body* body_ = nullptr;
  Vec3 writtenPosition_{};  // the position last written back, to notice moves made by game code
};

// A collision shape. It joins the Rigidbody2D of its own object, or gets a kinematic body of its
// own that follows the transform. Its size follows the SpriteRenderer of its object (drawn size),
// or `size` when there is none, and is rebuilt when that changes; a box turns with its object.
class Collider2D : public Component {
 public:
  bool isTrigger = false;
  Vec2 size{1, 1};  // used only without a sprite

  Vec2 currentSize() const;
  void OnEnable() override;
  void OnDisable() override;
  void OnRemove() override;

 protected:
  enum class Kind { Circle, Box };
  explicit Collider2D(Kind kind) : kind_(kind) {}

 private:
  friend class PhysicsWorld;
  friend class Rigidbody2D;
  void Sync();
  void Rebuild(Vec2 drawn, float degrees);
  void Turn(float degrees);
  b2Body* body() const;

  Kind kind_;
  Rigidbody2D* rigidbody_ = nullptr;
  b2Body* ownBody_ = nullptr;
  b2Fixture* fixture_ = nullptr;
  Vec2 builtSize_{-1, -1};
  float builtTurn_ = 0;  // degrees the box's corners were laid out at
};

class CircleCollider2D : public Collider2D {
 public:
  CircleCollider2D() : Collider2D(Kind::Circle) {}
};

class BoxCollider2D : public Collider2D {
 public:
  BoxCollider2D() : Collider2D(Kind::Box) {}
};

// The physics world, stepped by the engine at a constant 0.02 s. Contact begins are queued during
// the step and delivered after it, so that handlers may change bodies.
class PhysicsWorld {
 public:
  explicit PhysicsWorld(Vec2 gravity = {0, -9.81f});
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  Vec2 gravity() const;
  void setGravity(Vec2 g);
  void Step(float dt);

  struct Impl;  // Box2D's world and the registries; known only to Physics.cpp

 private:
  friend Impl& WorldImpl(PhysicsWorld& world);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
