#pragma once

#include <cstdint>

#include "platform/core/Task.h"

namespace platform {

class GameObject;
class Scene;
class Transform;

// A behaviour attached to a scene object. The engine calls the hooks below; none of them needs to
// call the base. Hooks run on the main thread, one component at a time, in creation order within
// each phase. An exception thrown out of a hook is caught by the engine, logged as one error line
// naming the object, and ends only that call.
class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  Scene& scene() const;

  // A disabled component gets no frame, physics or contact calls. Changing the flag calls
  // OnEnable/OnDisable when the object is active.
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool isActiveAndEnabled() const;

  template <class T>
  T* GetComponent() const;

  // Starts a timed sequence owned by this component: its first step runs now. The sequence ends
  // when it returns, when the object is hidden or removed, at StopAllSequences, or when the
  // returned handle cancels it.
  SequenceHandle StartSequence(Task task);
  void StopAllSequences();

  // Creation order, the order of every phase.
  std::uint64_t order() const { return order_; }

  // Called once right after the component is made. For a loaded scene or a spawned template this
  // happens for every component of it before any of them is enabled or started, so other
  // components may exist but must not be relied on to be set up.
  virtual void OnCreate() {}
  // Called whenever the component becomes active and enabled (after OnCreate, and on each
  // re-activation).
  virtual void OnEnable() {}
  // Called once, before the first physics step and the first frame step of this component, and
  // only while it is active and enabled. Every component of the same scene load is created by then.
  virtual void Start() {}
  // Called once per frame, after the physics steps.
  virtual void Update() {}
  // Called once per fixed physics step (0.02 s of scaled time), before the world is stepped.
  virtual void FixedUpdate() {}
  // Called when a physical contact with another object's collider begins (trigger areas never
  // call it). Runs after the step: bodies may be changed here.
  virtual void OnContactBegin(GameObject& /*other*/) {}
  // Called when the component stops being active and enabled, including just before removal.
  virtual void OnDisable() {}
  // Called once when the object is removed at the end of a frame, or its scene is unloaded.
  virtual void OnRemove() {}

 private:
  friend class GameObject;
  friend class Scene;
  GameObject* owner_ = nullptr;
  std::uint64_t order_ = 0;
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool enableNotified_ = false;  // OnEnable ran and OnDisable has not yet
};

}  // namespace platform
