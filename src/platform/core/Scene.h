#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/core/GameObject.h"

namespace platform {

// An object template: a named recipe that fills a fresh root object (its components, children and
// local placement). Spawning runs the recipe; the root object takes the template's name.
struct Template {
  std::string name;
  std::function<void(GameObject& root)> build;
};

// The live objects: those of the loaded scene and those kept across loads. Owns every object,
// keeps the tag index and the per-phase component order, and runs lifecycle calls.
class Scene {
 public:
  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // The name of the loaded scene.
  const std::string& name() const { return name_; }

  // A new empty object at the root, or under `parent`, positioned at its parent's origin.
  GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
  // A copy of a template, at the root or under `parent`. Every component of the copy is created
  // before any of them is enabled; they start before their first frame.
  GameObject& Spawn(const Template& templ, GameObject* parent = nullptr);

  // The first active object with this tag, in creation order; null when there is none. Served from
  // an index, never a walk of the scene.
  // The scene's one T (its run driver, main camera, a sound player): the one registered with
  // RegisterSingle while it lives; else the T on the first active object tagged `tag`, kept until
  // its object is gone. Null when there is none. This is the one way to reach such an object.
  template <class T>
  T* Single(std::string_view tag = {});
  // Makes `component` the scene's one T unless a living one is registered already, and returns
  // whichever is. An object kept across loads stays registered through them.
  template <class T>
  T& RegisterSingle(T& component);
  // The scene's one T that is no component (a list read from the assets, say): made empty at the
  // first ask and kept across loads, like the cached data assets.
  template <class T>
  T& Kept() {
    std::shared_ptr<void>& held = kept_[std::type_index(typeid(T))];
    if (!held) held = std::make_shared<T>();
    return *static_cast<T*>(held.get());
  }
  // Forgets the T found last, so that the next Single looks again.
  template <class T>
  void ForgetSingle() {
    singles_.erase(std::type_index(typeid(T)));
  }

  GameObject* FindWithTag(std::string_view tag) const;
  // Every active object with this tag, in creation order.
  std::vector<GameObject*> FindAllWithTag(std::string_view tag) const;
  // Calls fn for every active object with this tag, without allocating.
  template <class Fn>
  void ForEachWithTag(std::string_view tag, Fn&& fn) const {
    auto it = tagIndex_.find(std::string(tag));
    if (it == tagIndex_.end()) return;
    for (GameObject* o : it->second) {
      if (o->activeInHierarchy()) fn(*o);
    }
  }
  // The first active object of this name, or the object at a '/'-separated path from a root.
  GameObject* Find(std::string_view nameOrPath) const;
  const std::vector<GameObject*>& roots() const { return roots_; }
  // How many objects were ever made, how many there are and how many components have started: a
  // frame that changes none of them builds, removes and sets up nothing.
  std::uint64_t objectsMade() const { return objectsMade_; }
  std::size_t objectCount() const { return objects_.size(); }
  std::uint64_t startsRun() const { return startsRun_; }

  // Removes the object and its descendants at the end of this frame, or after `delaySeconds` of
  // scaled time. Until then it still exists but gets no more frame or physics calls.
  void Remove(GameObject& object, float delaySeconds = 0);
  // The object (a root) and its descendants survive scene loads.
  void KeepAcrossLoads(GameObject& object);

  // Groups creations so that lifecycle calls follow the rule above. Nested batches are one batch.
  void BeginBatch() { ++batchDepth_; }
  void EndBatch();

  // Engine phases.
  void RunPendingStarts();
  void RunFixedUpdate();
  void RunUpdate();
  void RunSequences();
  void TickRemovalTimers(float deltaTime);
  // Destroys what was removed this frame.
  void FlushRemovals();
  // Removes every object not kept across loads, at once, then names the scene.
  void Unload(std::string newName);

  // Calls fn(component) with an exception guard: a throw becomes one error line naming the object.
  template <class Fn>
  static void Guard(Component& component, const char* hook, Fn&& fn);

  // Engine internals used by components and objects.
  SequenceHandle StartSequence(Component& owner, Task task);
  void CancelSequence(std::uint64_t id);
  bool HasSequence(std::uint64_t id) const;
  void StopSequences(const Component& owner);
  void OnTagChanged(GameObject& object, const std::string& oldTag);
  void OnComponentAttached(Component& component);
  void OnActiveChanged(GameObject& object, bool wasActive);
  void EnableComponent(Component& c);
  void DisableComponent(Component& c);

 private:
  friend class GameObject;
  struct Sequence {
    Component* owner;
    Task::Handle handle;
    std::uint64_t id;
    bool dead = false;
  };
  struct RemovalTimer {
    ObjectId id;
    float remaining;
  };

  void Destroy(GameObject& object);
  void MarkRemoved(GameObject& object);
  void KillSequencesBelow(GameObject& object);
  bool Resume(Sequence& s);
  void CollectSubtree(GameObject& object, std::vector<GameObject*>& out);
  // Marks and lists the objects below `object` not yet doomed in this flush, `object` included.
  void CollectDoomed(GameObject& object, std::vector<GameObject*>& out);
  void MarkSubtreeRemoved(GameObject& object);

  std::string name_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<GameObject*> roots_;
  std::unordered_map<std::string, std::vector<GameObject*>> tagIndex_;
  std::vector<Component*> components_;  // creation order
  std::vector<Component*> pendingStart_;
  std::vector<Component*> startWaiting_;
  std::deque<std::vector<GameObject*>> activeWalks_;  // deque: a deeper walk leaves the outer one in place
  std::size_t activeDepth_ = 0;
  std::vector<Component*> batch_;
  std::vector<Sequence> sequences_;
  std::unordered_map<std::type_index, Ref<Component>> singles_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> kept_;
  std::uint64_t nextSequenceId_ = 1;
  std::vector<RemovalTimer> timers_;
  std::vector<ObjectId> dueTimers_;
  std::vector<GameObject*> removed_;
  std::vector<GameObject*> flushRoots_;
  std::vector<GameObject*> flushDoomed_;
  int batchDepth_ = 0;
  std::uint64_t nextOrder_ = 1;
  std::uint64_t objectsMade_ = 0;
  std::uint64_t startsRun_ = 0;
  bool componentsDirty_ = false;
};

void LogComponentError(const Component& component, const char* hook, const char* what);

template <class Fn>
void Scene::Guard(Component& component, const char* hook, Fn&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    LogComponentError(component, hook, e.what());
  } catch (...) {
    LogComponentError(component, hook, "unknown exception");
  }
}

template <class T>
T* Scene::Single(std::string_view tag) {
  Ref<Component>& held = singles_[std::type_index(typeid(T))];
  if (Component* c = held.Get()) return static_cast<T*>(c);
  GameObject* o = tag.empty() ? nullptr : FindWithTag(tag);
  T* found = o ? o->GetComponent<T>() : nullptr;
  held = Ref<Component>(found);
  return found;
}

template <class T>
T& Scene::RegisterSingle(T& component) {
  Ref<Component>& held = singles_[std::type_index(typeid(T))];
  if (Component* c = held.Get()) return *static_cast<T*>(c);
  held = Ref<Component>(&component);
  return component;
}

}  // namespace platform
