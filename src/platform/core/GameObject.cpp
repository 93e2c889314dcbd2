/*
 * Works out world positions, rotations and scales by recursing up the parent chain, and passes
 * changes of tag, activity, components and sequences on to the owning scene. No world value is
 * cached, so a parent's move shows in its descendants at the next read. Changes that the scene
 * must hear about are stored first and reported after, so its handlers see the new state; where
 * the old state matters, it is passed along.
 */
#include "platform/core/GameObject.h"

#include <algorithm>

#include "platform/core/Scene.h"

namespace platform {

Vec3 Transform::position() const {
  const GameObject* parent = owner_.parent();
  if (!parent) return localPosition_;
  return parent->transform().TransformPoint(localPosition_);
}

void Transform::setPosition(Vec3 world) {
  const GameObject* parent = owner_.parent();
  localPosition_ = parent ? parent->transform().InverseTransformPoint(world) : world;
}

float Transform::rotation() const {
  const GameObject* parent = owner_.parent();
  return parent ? parent->transform().rotation() + localRotation_ : localRotation_;
}

void Transform::setRotation(float worldDegrees) {
  const GameObject* parent = owner_.parent();
  localRotation_ = parent ? worldDegrees - parent->transform().rotation() : worldDegrees;
}

Vec3 Transform::lossyScale() const {
  const GameObject* parent = owner_.parent();
  if (!parent) return localScale_;
  const Vec3 p = parent->transform().lossyScale();
  return {p.x * localScale_.x, p.y * localScale_.y, p.z * localScale_.z};
}

// Scales, then rotates, then translates. With a parent at (10, 0) turned 90 degrees and scaled by
// 2, local (1, 0) becomes (2, 0), then (0, 2), then (10, 2).
Vec3 Transform::TransformPoint(Vec3 local) const {
  const Vec3 s = lossyScale();
  const Vec2 v = Rotate({local.x * s.x, local.y * s.y}, rotation());
  const Vec3 origin = position();
  return {origin.x + v.x, origin.y + v.y, origin.z + local.z * s.z};
}

// Undoes TransformPoint in reverse order, so the division by scale comes last, on the unrotated
// axes.
Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  const Vec3 d = world - position();
  const Vec2 v = Rotate(d.xy(), -rotation());
  const Vec3 s = lossyScale();
  // A zero scale flattens an axis; every point on it maps back to 0.
  auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
  return {div(v.x, s.x), div(v.y, s.y), div(d.z, s.z)};
}

GameObject::GameObject(Scene& scene, std::string name) : scene_(scene), name_(std::move(name)) {
  id_ = ObjectTable::Register(this);
}

GameObject::~GameObject() { ObjectTable::Unregister(id_); }

void GameObject::setTag(std::string tag) {
  if (tag == tag_) return;
  std::string old = std::move(tag_);
  tag_ = std::move(tag);
  scene_.OnTagChanged(*this, old);
}

bool GameObject::activeInHierarchy() const {
  for (const GameObject* o = this; o; o = o->parent_) {
    if (!o->activeSelf_) return false;
  }
  return true;
}

void GameObject::setActive(bool active) {
  if (active == activeSelf_) return;
  // Must be read before the flag changes: under a hidden ancestor it is false both before and
  // after.
  const bool was = activeInHierarchy();
  activeSelf_ = active;
  scene_.OnActiveChanged(*this, was);
}

void GameObject::SetParent(GameObject* parent, bool worldPositionStays) {
  if (parent == parent_ || parent == this) return;
  const bool was = activeInHierarchy();
  // The world pose goes through parent_, so it is taken before relinking. Local scale is kept as
  // it is in either mode.
  const Vec3 worldPos = transform_.position();
  const float worldRot = transform_.rotation();
  auto& oldList = parent_ ? parent_->children_ : scene_.roots_;
  oldList.erase(std::remove(oldList.begin(), oldList.end(), this), oldList.end());
  parent_ = parent;
  (parent_ ? parent_->children_ : scene_.roots_).push_back(this);
  if (worldPositionStays) {
    transform_.setPosition(worldPos);
    transform_.setRotation(worldRot);
  }
  scene_.OnActiveChanged(*this, was);
}

// Each path segment matches direct children only. If the rest of the path fails under one child,
// later siblings of the same name are tried too.
GameObject* GameObject::FindChild(std::string_view path) const {
  const auto slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  for (GameObject* child : children_) {
    if (child->name_ != head) continue;
    if (slash == std::string_view::npos) return child;
    if (GameObject* found = child->FindChild(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

void GameObject::Attach(std::unique_ptr<Component> component) {
  Component& c = *component;
  // Set before the scene is told, since the component reaches its object and scene through owner_.
  c.owner_ = this;
  components_.push_back(std::move(component));
  scene_.OnComponentAttached(c);
}

Scene& Component::scene() const { return owner_->scene(); }

bool Component::isActiveAndEnabled() const {
  return enabled_ && owner_->activeInHierarchy();
}

void Component::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // Here only the flag is stored, and no enable or disable call is made.
  if (!created_ || !owner_->activeInHierarchy() || owner_->isRemoved()) return;
  if (enabled) owner_->scene().EnableComponent(*this);
  else owner_->scene().DisableComponent(*this);
}

SequenceHandle Component::StartSequence(Task task) { return owner_->scene().StartSequence(*this, std::move(task)); }

void Component::StopAllSequences() { owner_->scene().StopSequences(*this); }

}  // namespace platform
