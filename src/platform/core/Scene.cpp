/*
 * Builds objects and components, drives their lifecycle hooks and coroutine sequences, and
 * destroys them. A new component goes through batch_ for OnCreate and OnEnable, then through
 * pendingStart_ for Start, before the frame phases call it. Removal has two steps: MarkRemoved
 * only sets flags and queues the object, and FlushRemovals later runs the last hooks and frees the
 * memory. The component, tag and sequence lists hold raw pointers into what objects_ owns, so they
 * are purged before the objects go. Hooks may spawn, hide or remove objects while a list is being
 * walked, hence the index loops and deferred erasing.
 */
#include "platform/core/Scene.h"

#include <algorithm>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace platform {

void LogComponentError(const Component& component, const char* hook, const char* what) {
  // An exception "no target" thrown in Start on an object named Door is logged as "Door: no target
  // (in Start)".
  Log::Error(component.gameObject().name() + ": " + what + " (in " + hook + ")");
}

// Room for the removals of a usual frame up front: the first effect to end mid-play would
// otherwise grow these lists then.
Scene::Scene() {
  dueTimers_.reserve(16);
  flushRoots_.reserve(16);
  flushDoomed_.reserve(64);
}

Scene::~Scene() {
  // Sequence holds a bare coroutine handle that nothing else frees; the frames go here, before the
  // members that own their components are destroyed.
  for (Sequence& s : sequences_) s.handle.destroy();
  sequences_.clear();
}

GameObject& Scene::CreateObject(std::string name, GameObject* parent) {
  auto owned = std::make_unique<GameObject>(*this, std::move(name));
  GameObject& object = *owned;
  objects_.push_back(std::move(owned));
  ++objectsMade_;
  object.parent_ = parent;
  (parent ? parent->children_ : roots_).push_back(&object);
  return object;
}

GameObject& Scene::Spawn(const Template& templ, GameObject* parent) {
  BeginBatch();
  GameObject& root = CreateObject(templ.name, parent);
  try {
    if (templ.build) templ.build(root);
  } catch (...) {
    // Without this a throwing recipe would leave batchDepth_ above 0, and no later component would
    // get its OnCreate.
    EndBatch();
    throw;
  }
  EndBatch();
  return root;
}

GameObject* Scene::FindWithTag(std::string_view tag) const {
  auto it = tagIndex_.find(std::string(tag));
  if (it == tagIndex_.end()) return nullptr;
  for (GameObject* o : it->second) {
    if (o->activeInHierarchy()) return o;
  }
  return nullptr;
}

// The result is a copy, so a caller may change tags while walking it, which ForEachWithTag does
// not allow: that one walks the live index.
std::vector<GameObject*> Scene::FindAllWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  ForEachWithTag(tag, [&](GameObject& o) { out.push_back(&o); });
  return out;
}

// "A/B/C" looks for active roots named "A" and asks each for its child "B/C"; when one fails, the
// next root of that name is tried. A plain name is searched over all objects in creation order.
GameObject* Scene::Find(std::string_view nameOrPath) const {
  const auto slash = nameOrPath.find('/');
  if (slash != std::string_view::npos) {
    const std::string_view head = nameOrPath.substr(0, slash);
    for (GameObject* root : roots_) {
      if (root->name() != head || !root->activeSelf()) continue;
      GameObject* found = root->FindChild(nameOrPath.substr(slash + 1));
      if (found && found->activeInHierarchy()) return found;
    }
    return nullptr;
  }
  for (const auto& o : objects_) {
    if (o->name() == nameOrPath && o->activeInHierarchy()) return o.get();
  }
  return nullptr;
}

void Scene::Remove(GameObject& object, float delaySeconds) {
  if (delaySeconds > 0) {
    // The timer keeps an id, not a pointer, since the object may be destroyed before the delay is
    // over.
    timers_.push_back({object.id(), delaySeconds});
    return;
  }
  MarkRemoved(object);
}

// Flags the whole subtree but queues only its top. A second removal, or one of a descendant, then
// returns early.
void Scene::MarkRemoved(GameObject& object) {
  if (object.removed_) return;
  MarkSubtreeRemoved(object);
  removed_.push_back(&object);
}

void Scene::MarkSubtreeRemoved(GameObject& object) {
  object.removed_ = true;
  for (GameObject* child : object.children_) MarkSubtreeRemoved(*child);
}

void Scene::KeepAcrossLoads(GameObject& object) {
  // Unload checks persistent_ on roots alone, so a kept object has to become a root first.
  if (object.parent()) object.SetParent(nullptr, true);
  object.persistent_ = true;
}

void Scene::CollectSubtree(GameObject& object, std::vector<GameObject*>& out) {
  out.push_back(&object);
  for (GameObject* child : object.children_) CollectSubtree(*child, out);
}

void Scene::CollectDoomed(GameObject& object, std::vector<GameObject*>& out) {
  // A child removed before its parent is queued on its own and also reached through the parent;
  // the flag lists it once.
  if (object.doomed_) return;
  object.doomed_ = true;
  out.push_back(&object);
  for (GameObject* child : object.children_) CollectDoomed(*child, out);
}

// Expects the object to hold its new tag already; the old one is passed in because the index still
// files the object under it.
void Scene::OnTagChanged(GameObject& object, const std::string& oldTag) {
  if (auto it = tagIndex_.find(oldTag); it != tagIndex_.end()) {
    std::erase(it->second, &object);
  }
  tagIndex_[object.tag()].push_back(&object);
}

void Scene::OnComponentAttached(Component& component) {
  component.order_ = nextOrder_++;
  components_.push_back(&component);
  batch_.push_back(&component);
  // Outside any batch, an empty one is opened and closed so that the component gets its OnCreate
  // at once.
  if (batchDepth_ == 0) {
    BeginBatch();
    EndBatch();
  }
}

// Only the outermost call does the work. Each pass runs OnCreate on its whole batch before the
// first OnEnable, so an OnEnable can rely on its siblings being created. Components attached by
// those hooks land in the emptied batch_ and form the next pass.
void Scene::EndBatch() {
  if (--batchDepth_ > 0) return;
  // Creation hooks may build more; keep the batch open until nothing new appears.
  ++batchDepth_;
  while (!batch_.empty()) {
    std::vector<Component*> batch;
    batch.swap(batch_);
    for (Component* c : batch) {
      c->created_ = true;
      Guard(*c, "OnCreate", [c] { c->OnCreate(); });
    }
    for (Component* c : batch) {
      if (!c->owner_->removed_ && c->enabled_ && !c->enableNotified_ && c->owner_->activeInHierarchy()) {
        EnableComponent(*c);
      }
      pendingStart_.push_back(c);
    }
  }
  --batchDepth_;
}

// The flag is set before the hook runs, so a nested activation from inside OnEnable does not
// notify twice.
void Scene::EnableComponent(Component& c) {
  c.enableNotified_ = true;
  Guard(c, "OnEnable", [&c] { c.OnEnable(); });
}

// Does nothing unless OnEnable was notified, which keeps the two hooks paired.
void Scene::DisableComponent(Component& c) {
  if (!c.enableNotified_) return;
  c.enableNotified_ = false;
  Guard(c, "OnDisable", [&c] { c.OnDisable(); });
}

// The caller passes the state from before the change; an object under a hidden parent stays
// inactive either way, and nothing is notified.
void Scene::OnActiveChanged(GameObject& object, bool wasActive) {
  const bool now = object.activeInHierarchy();
  if (now == wasActive || object.removed_) return;
  // A panel shown or hidden in a frame of play: the walk's list is kept, one per depth, since an
  // OnEnable or OnDisable may switch other objects meanwhile.
  if (activeWalks_.size() <= activeDepth_) activeWalks_.emplace_back();
  std::vector<GameObject*>& subtree = activeWalks_[activeDepth_];
  ++activeDepth_;
  struct Leave {
    std::size_t& depth;
    ~Leave() { --depth; }
  } leave{activeDepth_};
  subtree.clear();
  // The subtree is listed before any hook runs, as hooks may change the child lists.
  CollectSubtree(object, subtree);
  if (!now) {
    KillSequencesBelow(object);
    for (GameObject* o : subtree) {
      for (auto& c : o->components_) DisableComponent(*c);
    }
    return;
  }
  for (GameObject* o : subtree) {
    if (!o->activeInHierarchy()) continue;
    for (auto& c : o->components_) {
      // A component not yet created is still in a batch, and EndBatch will enable it after its
      // OnCreate.
      if (c->created_ && c->enabled_ && !c->enableNotified_) EnableComponent(*c);
    }
  }
}

// Starts what is enabled and carries the rest over. With A enabled and B disabled, where A's Start
// spawns an enabled C, one call starts A and C and leaves only B in the list.
void Scene::RunPendingStarts() {
  if (pendingStart_.empty()) return;
  // Kept between calls: a component that is never enabled waits here for good, and this runs
  // several times a frame, so a list made anew each time would allocate in every frame.
  std::vector<Component*>& waiting = startWaiting_;
  waiting.clear();
  // Starts may spawn; new components are appended and started in this same pass.
  for (std::size_t i = 0; i < pendingStart_.size(); ++i) {
    Component* c = pendingStart_[i];
    if (c->started_ || c->owner_->removed_) continue;
    if (!c->enableNotified_) {
      waiting.push_back(c);
      continue;
    }
    c->started_ = true;
    ++startsRun_;
    Guard(*c, "Start", [c] { c->Start(); });
  }
  // Swapping rather than copying lets both lists keep their capacity.
  pendingStart_.swap(waiting);
  waiting.clear();
}

// Indexes stay valid when a hook attaches a component and components_ reallocates. FlushRemovals
// shrinks the list, so it must not run inside a phase.
void Scene::RunFixedUpdate() {
  // Components made during the phase join at the next one: iterate to the size at the start.
  const std::size_t n = components_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = components_[i];
    if (!c->started_ || !c->enableNotified_ || c->owner_->removed_) continue;
    Guard(*c, "FixedUpdate", [c] { c->FixedUpdate(); });
  }
}

void Scene::RunUpdate() {
  const std::size_t n = components_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = components_[i];
    if (!c->started_ || !c->enableNotified_ || c->owner_->removed_) continue;
    Guard(*c, "Update", [c] { c->Update(); });
  }
}

// Runs the task up to its first suspension before returning. A task that ends or throws there
// still yields a handle, but running() on it is false.
SequenceHandle Scene::StartSequence(Component& owner, Task task) {
  if (!task.Valid()) return {};
  if (!owner.gameObject().activeInHierarchy() || owner.gameObject().removed_) {
    Log::Warning(owner.gameObject().name() + ": a sequence cannot start on a hidden or removed object");
    return {};
  }
  Task::Handle h = task.Release();
  const std::uint64_t id = nextSequenceId_++;
  sequences_.push_back({&owner, h, id});
  const ObjectId object = owner.gameObject().id();
  if (Resume(sequences_.back())) {
    // Resuming may have started further sequences and moved the list.
    for (auto it = sequences_.rbegin(); it != sequences_.rend(); ++it) {
      // Searches by coroutine handle, since the reference and position taken before the resume may
      // no longer hold.
      if (it->handle == h) {
        it->dead = true;
        break;
      }
    }
  }
  return SequenceHandle({object.index, object.generation}, id);
}

// Only marks the entry: a sequence may cancel itself, and a coroutine must not be destroyed while
// it is running.
void Scene::CancelSequence(std::uint64_t id) {
  for (Sequence& s : sequences_) {
    if (s.id == id) s.dead = true;
  }
}

bool Scene::HasSequence(std::uint64_t id) const {
  return std::any_of(sequences_.begin(), sequences_.end(), [id](const Sequence& s) { return s.id == id && !s.dead; });
}

// When the owner is gone there is nothing to cancel, because its sequences were destroyed along
// with it.
void SequenceHandle::Cancel() {
  if (GameObject* owner = ObjectTable::Resolve({owner_.index, owner_.generation})) owner->scene().CancelSequence(id_);
  *this = SequenceHandle();
}

bool SequenceHandle::running() const {
  const GameObject* owner = ObjectTable::Resolve({owner_.index, owner_.generation});
  return owner && id_ != 0 && owner->scene().HasSequence(id_);
}

// Returns true when the sequence is over, either finished or ended by an exception, which is
// logged here.
bool Scene::Resume(Sequence& s) {
  Component* owner = s.owner;
  Task::Handle h = s.handle;  // `s` may move while the coroutine runs
  h.resume();
  if (h.promise().error) {
    try {
      std::rethrow_exception(h.promise().error);
    } catch (const std::exception& e) {
      LogComponentError(*owner, "sequence", e.what());
    } catch (...) {
      LogComponentError(*owner, "sequence", "unknown exception");
    }
    return true;
  }
  return h.done();
}

void Scene::StopSequences(const Component& owner) {
  for (Sequence& s : sequences_) {
    if (s.owner == &owner) s.dead = true;
  }
}

// Climbs from each sequence's owner towards the root, looking for `object`. Hiding an object
// therefore ends its sequences for good; showing it again does not resume them.
void Scene::KillSequencesBelow(GameObject& object) {
  for (Sequence& s : sequences_) {
    for (const GameObject* o = &s.owner->gameObject(); o; o = o->parent()) {
      if (o == &object) {
        s.dead = true;
        break;
      }
    }
  }
}

// Sequences started during the loop lie beyond n and wait for the next call. A wait that is
// neither Scaled nor Real is due as soon as its frame has passed.
void Scene::RunSequences() {
  const long frame = Time::frameCount();
  const std::size_t n = sequences_.size();
  constexpr double kEpsilon = 1e-5;  // float frame times must not push a wait into an extra frame
  for (std::size_t i = 0; i < n; ++i) {
    if (sequences_[i].dead || sequences_[i].owner->gameObject().removed_) continue;
    auto& promise = sequences_[i].handle.promise();
    // A wait stamped with the current frame is neither counted down nor resumed until a later one.
    if (promise.waitFrame == frame) continue;
    bool due = true;
    if (promise.wait == Task::Wait::Scaled) {
      promise.remaining -= Time::deltaTime();
      // A remainder of 0.000005 s counts as over, while 0.00002 s waits another frame.
      due = promise.remaining <= kEpsilon;
    } else if (promise.wait == Task::Wait::Real) {
      promise.remaining -= Time::unscaledDeltaTime();
      due = promise.remaining <= kEpsilon;
    }
    // The entry is indexed again after the resume, which may have moved the vector.
    if (due && Resume(sequences_[i])) sequences_[i].dead = true;
  }
  // Entries are erased only after the loop, when no coroutine from it is running any more.
  std::erase_if(sequences_, [](Sequence& s) {
    if (!s.dead) return false;
    s.handle.destroy();
    return true;
  });
}

// A delay of 0.5 s with steps of 0.2 s leaves 0.3, 0.1 and then -0.1, so the object is marked on
// the third call; exactly 0 is due as well.
void Scene::TickRemovalTimers(float deltaTime) {
  if (timers_.empty()) return;
  std::vector<ObjectId>& due = dueTimers_;
  due.clear();
  std::erase_if(timers_, [&](RemovalTimer& t) {
    t.remaining -= deltaTime;
    if (t.remaining > 0) return false;
    due.push_back(t.id);
    return true;
  });
  for (ObjectId id : due) {
    if (GameObject* o = ObjectTable::Resolve(id)) MarkRemoved(*o);
  }
}

// Each round stops the sequences, runs every OnDisable, then every OnRemove, and only then unlinks
// and frees, so hooks still find all doomed objects alive. What remains after 16 rounds stays
// queued for the next call.
void Scene::FlushRemovals() {
  // OnRemove hooks may remove more; a bounded number of rounds keeps a cycle from hanging a frame.
  for (int round = 0; round < 16 && !removed_.empty(); ++round) {
    // Kept lists and a flag on each object rather than fresh containers: effects end and leave
    // during play, and their frames are to make no heap allocation.
    flushRoots_.clear();
    // Leaves removed_ empty, so that removals made by this round's hooks collect there for the
    // next round.
    flushRoots_.swap(removed_);
    std::vector<GameObject*>& doomed = flushDoomed_;
    doomed.clear();
    for (GameObject* root : flushRoots_) CollectDoomed(*root, doomed);
    for (GameObject* o : doomed) KillSequencesBelow(*o);
    for (GameObject* o : doomed) {
      for (auto& c : o->components_) DisableComponent(*c);
    }
    for (GameObject* o : doomed) {
      for (auto& c : o->components_) {
        Component* comp = c.get();
        Guard(*comp, "OnRemove", [comp] { comp->OnRemove(); });
      }
    }
    // The coroutine frames go while their owners still exist, since both this test and the
    // destructors of their locals may reach them.
    std::erase_if(sequences_, [&](Sequence& s) {
      if (!s.owner->gameObject().doomed_) return false;
      s.handle.destroy();
      return true;
    });
    for (GameObject* o : doomed) {
      // A doomed parent is about to go together with its child list, so only a surviving parent
      // needs unlinking.
      if (GameObject* p = o->parent_; p && !p->doomed_) std::erase(p->children_, o);
      if (auto it = tagIndex_.find(o->tag()); it != tagIndex_.end()) std::erase(it->second, o);
    }
    std::erase_if(roots_, [&](GameObject* o) { return o->doomed_; });
    auto isDoomedComponent = [&](Component* c) { return c->owner_->doomed_; };
    std::erase_if(components_, isDoomedComponent);
    std::erase_if(pendingStart_, isDoomedComponent);
    std::erase_if(batch_, isDoomedComponent);
    // Must come last: the filters above read doomed_ through pointers into these objects.
    std::erase_if(objects_, [&](const std::unique_ptr<GameObject>& o) { return o->doomed_; });
  }
}

// Flushes at once instead of waiting for the end of the frame, so the old objects are gone before
// new ones are built.
void Scene::Unload(std::string newName) {
  const std::vector<GameObject*> roots = roots_;
  for (GameObject* root : roots) {
    if (!root->persistent_) MarkRemoved(*root);
  }
  FlushRemovals();
  // The name changes after the flush, so OnRemove hooks still see the old scene's name.
  name_ = std::move(newName);
}

}  // namespace platform
