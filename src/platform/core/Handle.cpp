#include "platform/core/Handle.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace platform {
namespace {

struct Slot {
  GameObject* object = nullptr;
  std::uint32_t generation = 1;
};

struct Table {
  std::vector<Slot> slots{Slot{}};  // slot 0 is never handed out, so a default ObjectId is null
  std::vector<std::uint32_t> free;
};

Table& Instance() {
  static Table table;
  return table;
}

}  // namespace

ObjectId ObjectTable::Register(GameObject* object) {
  Table& t = Instance();
  std::uint32_t index;
  if (!t.free.empty()) {
    index = t.free.back();
    t.free.pop_back();
  } else {
    index = static_cast<std::uint32_t>(t.slots.size());
    t.slots.push_back({});
    // Never more free slots than slots: growing the free list here, while objects are made,
    // keeps a removal from ever allocating.
    t.free.reserve(t.slots.capacity());
  }
  t.slots[index].object = object;
  return {index, t.slots[index].generation};
}

void ObjectTable::Unregister(ObjectId id) {
  Table& t = Instance();
  if (id.index == 0 || id.index >= t.slots.size()) return;
  Slot& slot = t.slots[id.index];
  if (slot.generation != id.generation) return;
  slot.object = nullptr;
  ++slot.generation;
  t.free.push_back(id.index);
}

GameObject* ObjectTable::Resolve(ObjectId id) {
  const Table& t = Instance();
  if (id.index == 0 || id.index >= t.slots.size()) return nullptr;
  const Slot& slot = t.slots[id.index];
  return slot.generation == id.generation ? slot.object : nullptr;
}

void ThrowMissingTarget() { throw std::runtime_error("a reference to a missing or removed object"); }

void FailWiring(std::string_view component, std::string_view field, std::string_view problem) {
  throw std::runtime_error(std::string(component) + ": " + std::string(field) + " " + std::string(problem));
}

}  // namespace platform
