#pragma once

#include <cstdint>
#include <type_traits>

namespace platform {

class GameObject;

// A generational id: the slot of a live object and the generation it had when the id was taken.
// A slot's generation moves on when its object is destroyed, so old ids resolve to null.
struct ObjectId {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;
  constexpr bool operator==(const ObjectId&) const = default;
};

// The table of every live scene object. Main thread only, like everything in the engine.
class ObjectTable {
 public:
  static ObjectId Register(GameObject* object);
  static void Unregister(ObjectId id);
  static GameObject* Resolve(ObjectId id);
};

// A handle that knows when its target is gone. For a component type it resolves through the
// component's scene object: components live exactly as long as their object.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target);  // defined in GameObject.h, which knows how to reach the owning object
  Ref(T& target) : Ref(&target) {}

  T* Get() const {
    GameObject* owner = ObjectTable::Resolve(id_);
    return owner ? target_ : nullptr;
  }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Ref& other) const { return Get() == other.Get(); }
  void Reset() { *this = Ref(); }

 private:
  ObjectId id_{};
  T* target_ = nullptr;
};

}  // namespace platform

// Ref's constructor needs the full object types; bringing them in here means every user of Ref
// can make one, whatever else it includes.
#include "platform/core/GameObject.h"  // IWYU pragma: export
