#include "platform/physics/Physics.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "platform/core/ComponentSnapshot.h"
#include "platform/core/PortableMath.h"
#include "platform/engine/Engine.h"
#include "platform/render/Sprite.h"

// Box2D and the C library's trigonometry. Box2D turns a body by the sine and cosine of its angle
// (b2Rot::Set: in SetTransform, in every step's transform update, in the contact and
// time-of-impact solvers), which come from the C library that Box2D was built against: glibc on
// the desktop, musl in the browser, which differ in the last bit of some results (and gcc turns
// the pair into one sincosf call). A run replayed on a server must come out the same as where it
// was played, so no angle may reach Box2D other than 0, whose sine and cosine every library gives
// exactly. Rather than a Box2D of our own (the desktop links Debian's), the engine drives it so:
// every body is created and moved at angle 0, dynamic ones with fixed rotation (the game turns
// none by physics), and a box collider is laid out already turned by its object's rotation, with
// the portable sine and cosine, the way b2PolygonShape::SetAsBox lays out a turned box. Its corners
// in the world are then the numbers Box2D would have made from a turned body with the same sine
// and cosine; a circle sits on its body's origin and needs no turn. A box that turns moves its
// corners in place, as a fixture made again would end its contacts and begin them again.

namespace platform {

struct PhysicsWorld::Impl : public b2ContactListener {
  explicit Impl(Vec2 g) : world(b2Vec2(g.x, g.y)) {
    world.SetContactListener(this);
    contacts.reserve(kContactsAtOnce);
    delivering.reserve(kContactsAtOnce);
  }
  static constexpr std::size_t kContactsAtOnce = 64;  // far more than a step of play begins

  // Called inside b2World::Step: only queue, never touch bodies here.
  void BeginContact(b2Contact* contact) override {
    b2Fixture* fa = contact->GetFixtureA();
    b2Fixture* fb = contact->GetFixtureB();
    if (fa->IsSensor() || fb->IsSensor()) return;
    auto* a = reinterpret_cast<Collider2D*>(fa->GetUserData().pointer);
    auto* b = reinterpret_cast<Collider2D*>(fb->GetUserData().pointer);
    if (!a || !b) return;
    contacts.push_back({a->gameObject().id(), b->gameObject().id()});
  }

  b2World world;
  std::vector<Rigidbody2D*> bodies;
  std::vector<Collider2D*> colliders;
  std::vector<std::pair<ObjectId, ObjectId>> contacts;
  // The contacts being delivered; both lists keep their storage, as contacts come in play.
  std::vector<std::pair<ObjectId, ObjectId>> delivering;
};

namespace {

bool SamePosition(const b2Body* body, Vec3 p) {
  const b2Vec2 bp = body->GetPosition();
  return bp.x == p.x && bp.y == p.y;
}

// Always at angle 0: see the top of this file.
void Place(b2Body* body, Vec3 p) { body->SetTransform(b2Vec2(p.x, p.y), 0); }

// A box of `drawn` size about the body's origin, turned by `degrees`.
void LayOutBox(b2PolygonShape& box, Vec2 drawn, float degrees) {
  box.SetAsBox(0.5f * drawn.x, 0.5f * drawn.y);
  if (degrees == 0) return;
  b2Rot q;
  SinCos(degrees * kDeg2Rad, q.s, q.c);
  for (int i = 0; i < box.m_count; ++i) {
    box.m_vertices[i] = b2Mul(q, box.m_vertices[i]);
    box.m_normals[i] = b2Mul(q, box.m_normals[i]);
  }
}

void Deliver(GameObject& self, GameObject& other) {
  for (Component* c : ComponentSnapshot(self)) {
    if (!c->isActiveAndEnabled()) continue;
    Scene::Guard(*c, "OnContactBegin", [&] { c->OnContactBegin(other); });
  }
}

}  // namespace

PhysicsWorld::PhysicsWorld(Vec2 gravity) : impl_(std::make_unique<Impl>(gravity)) {}
PhysicsWorld::~PhysicsWorld() = default;

Vec2 PhysicsWorld::gravity() const {
  const b2Vec2 g = impl_->world.GetGravity();
  return {g.x, g.y};
}
void PhysicsWorld::setGravity(Vec2 g) { impl_->world.SetGravity(b2Vec2(g.x, g.y)); }

void PhysicsWorld::Step(float dt) {
  Impl& w = *impl_;
  for (Rigidbody2D* rb : w.bodies) {
    if (!rb->body_ || !rb->body_->IsEnabled()) continue;
    const Transform& t = rb->transform();
    const Vec3 p = t.position();
    const bool movedByGame = rb->type_ != Rigidbody2D::Type::Dynamic || p != rb->writtenPosition_;
    if (movedByGame && !SamePosition(rb->body_, p)) Place(rb->body_, p);
  }
  for (Collider2D* c : w.colliders) c->Sync();

  w.world.Step(dt, 8, 3);

  for (Rigidbody2D* rb : w.bodies) {
    if (!rb->body_ || !rb->body_->IsEnabled() || rb->type_ != Rigidbody2D::Type::Dynamic) continue;
    Transform& t = rb->transform();
    const b2Vec2 bp = rb->body_->GetPosition();
    const Vec3 p{bp.x, bp.y, t.position().z};
    t.setPosition(p);
    rb->writtenPosition_ = t.position();
  }

  if (w.contacts.empty()) return;
  std::vector<std::pair<ObjectId, ObjectId>>& contacts = w.delivering;
  contacts.clear();
  contacts.swap(w.contacts);
  for (auto [ia, ib] : contacts) {
    GameObject* a = ObjectTable::Resolve(ia);
    GameObject* b = ObjectTable::Resolve(ib);
    if (!a || !b || a->isRemoved() || b->isRemoved()) continue;
    Deliver(*a, *b);
    if (ObjectTable::Resolve(ia) && ObjectTable::Resolve(ib)) Deliver(*b, *a);
  }
}

PhysicsWorld::Impl& WorldImpl(PhysicsWorld& world) { return *world.impl_; }
namespace {
PhysicsWorld::Impl& WorldImpl() { return WorldImpl(Engine::Current().physics()); }
}  // namespace

// Rigidbody2D

void Rigidbody2D::EnsureBody() {
  if (body_) return;
  b2BodyDef def;
  def.type = type_ == Type::Dynamic ? b2_dynamicBody : type_ == Type::Kinematic ? b2_kinematicBody : b2_staticBody;
  const Vec3 p = transform().position();
  def.position.Set(p.x, p.y);
  def.gravityScale = gravityScale_;
  def.fixedRotation = true;
  def.linearVelocity.Set(pendingVelocity_.x, pendingVelocity_.y);
  def.enabled = false;
  PhysicsWorld::Impl& w = WorldImpl();
  body_ = w.world.CreateBody(&def);
  writtenPosition_ = p;
  w.bodies.push_back(this);
}

void Rigidbody2D::ApplyEnabled() {
  if (body_) body_->SetEnabled(simulated_ && isActiveAndEnabled() && !gameObject().isRemoved());
}

void Rigidbody2D::setGravityScale(float scale) {
  gravityScale_ = scale;
  if (body_) body_->SetGravityScale(scale);
}

Vec2 Rigidbody2D::velocity() const {
  if (!body_) return pendingVelocity_;
  const b2Vec2 v = body_->GetLinearVelocity();
  return {v.x, v.y};
}

void Rigidbody2D::setVelocity(Vec2 v) {
  pendingVelocity_ = v;
  if (body_) body_->SetLinearVelocity(b2Vec2(v.x, v.y));
}

void Rigidbody2D::setSimulated(bool simulated) {
  simulated_ = simulated;
  if (!body_) return;
  if (simulated) {
    // Whatever the game did to the transform while the body slept is where it wakes up.
    const Vec3 p = transform().position();
    Place(body_, p);
    writtenPosition_ = p;
  }
  ApplyEnabled();
}

void Rigidbody2D::OnEnable() {
  EnsureBody();
  ApplyEnabled();
}

void Rigidbody2D::OnDisable() {
  if (body_) body_->SetEnabled(false);
}

void Rigidbody2D::OnRemove() {
  if (!body_) return;
  PhysicsWorld::Impl& w = WorldImpl();
  for (Collider2D* c : w.colliders) {
    if (c->rigidbody_ == this) {
      c->fixture_ = nullptr;
      c->rigidbody_ = nullptr;
      c->builtSize_ = {-1, -1};
    }
  }
  w.world.DestroyBody(body_);
  body_ = nullptr;
  std::erase(w.bodies, this);
}

// Collider2D

b2Body* Collider2D::body() const { return rigidbody_ ? rigidbody_->body_ : ownBody_; }

Vec2 Collider2D::currentSize() const {
  if (const auto* sprite = GetComponent<SpriteRenderer>()) return sprite->drawnSize();
  const Vec3 s = transform().lossyScale();
  return {size.x * std::abs(s.x), size.y * std::abs(s.y)};
}

void Collider2D::OnEnable() {
  PhysicsWorld::Impl& w = WorldImpl();
  if (std::find(w.colliders.begin(), w.colliders.end(), this) == w.colliders.end()) w.colliders.push_back(this);
  rigidbody_ = GetComponent<Rigidbody2D>();
  if (rigidbody_) {
    rigidbody_->EnsureBody();
    return;
  }
  if (!ownBody_) {
    b2BodyDef def;
    def.type = b2_kinematicBody;
    const Vec3 p = transform().position();
    def.position.Set(p.x, p.y);
    ownBody_ = w.world.CreateBody(&def);
  }
  ownBody_->SetEnabled(true);
}

void Collider2D::OnDisable() {
  if (ownBody_) {
    ownBody_->SetEnabled(false);
  } else if (fixture_ && body()) {
    body()->DestroyFixture(fixture_);
    fixture_ = nullptr;
    builtSize_ = {-1, -1};
  }
}

void Collider2D::OnRemove() {
  PhysicsWorld::Impl& w = WorldImpl();
  if (ownBody_) {
    w.world.DestroyBody(ownBody_);
    ownBody_ = nullptr;
  } else if (fixture_ && body()) {
    body()->DestroyFixture(fixture_);
  }
  fixture_ = nullptr;
  std::erase(w.colliders, this);
}

void Collider2D::Sync() {
  b2Body* b = body();
  if (!b || !b->IsEnabled()) return;
  const Vec2 drawn = currentSize();
  const float turn = kind_ == Kind::Box ? transform().rotation() : 0.0f;
  bool turned = false;
  if (std::abs(drawn.x - builtSize_.x) > 1e-6f || std::abs(drawn.y - builtSize_.y) > 1e-6f) {
    Rebuild(drawn, turn);
  } else if (fixture_ && turn != builtTurn_) {
    Turn(turn);
    turned = true;
  }
  // Setting the transform again refits the broad-phase box of corners that moved in place.
  if (ownBody_) {
    const Vec3 p = transform().position();
    if (turned || !SamePosition(ownBody_, p)) Place(ownBody_, p);
  } else if (turned) {
    const b2Vec2 at = b->GetPosition();
    b->SetTransform(at, 0);
  }
}

// A box turned about its centre keeps its mass and centre of mass, and its rotational inertia
// never counts (no body turns), so the body's mass data stays right.
void Collider2D::Turn(float degrees) {
  LayOutBox(*static_cast<b2PolygonShape*>(fixture_->GetShape()), builtSize_, degrees);
  builtTurn_ = degrees;
}

void Collider2D::Rebuild(Vec2 drawn, float degrees) {
  b2Body* b = body();
  if (fixture_) b->DestroyFixture(fixture_);
  fixture_ = nullptr;
  builtSize_ = drawn;
  builtTurn_ = degrees;
  if (drawn.x <= 0 || drawn.y <= 0) return;
  b2CircleShape circle;
  b2PolygonShape box;
  b2FixtureDef def;
  if (kind_ == Kind::Circle) {
    circle.m_radius = 0.5f * std::min(drawn.x, drawn.y);
    def.shape = &circle;
  } else {
    LayOutBox(box, drawn, degrees);
    def.shape = &box;
  }
  def.density = 1;
  def.friction = 0;
  def.restitution = 0;
  def.isSensor = isTrigger;
  def.userData.pointer = reinterpret_cast<uintptr_t>(this);
  fixture_ = b->CreateFixture(&def);
}

}  // namespace platform
