#pragma once

#include <cstdint>
#include <string_view>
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

[[noreturn]] void ThrowMissingTarget();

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
  // Dereferencing a reference whose target is missing or gone throws (see Require, which names
  // the field); it never reaches a dangling or null target.
  T* operator->() const { return &operator*(); }
  T& operator*() const {
    T* target = Get();
    if (!target) ThrowMissingTarget();
    return *target;
  }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Ref& other) const { return Get() == other.Get(); }
  void Reset() { *this = Ref(); }

 private:
  ObjectId id_{};
  T* target_ = nullptr;
};

// A reference that a component cannot do without, wired by its scene builder or found at its
// start: a missing one becomes one error line that names the component and the field
// ("GameManager: input is not set"), through the engine's guard around every component call, and
// ends that call only. `problem` says what is wrong when it is more than a missing target.
[[noreturn]] void FailWiring(std::string_view component, std::string_view field, std::string_view problem);

template <class T>
T& Require(const Ref<T>& ref, std::string_view component, std::string_view field) {
  if (T* target = ref.Get()) return *target;
  FailWiring(component, field, "is not set");
}

}  // namespace platform

// Ref's constructor needs the full object types; bringing them in here means every user of Ref
// can make one, whatever else it includes.
#include "platform/core/GameObject.h"  // IWYU pragma: export
