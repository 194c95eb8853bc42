// Object lifecycle: activation, hook delivery, Start batches, destruction and compaction.
//
// Robustness rule: every hook may add, remove, (de)activate or destroy anything. Walks
// therefore index into live vectors and re-check after each call, and destroyed objects
// keep their memory until the end of the frame so that pointers held by running code stay
// valid.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "engine/core/debug.h"
#include "engine/core/world_internal.h"

namespace engine::detail {
namespace {

// The frame hooks count too, because RunStarts is where a behaviour enters the update lists. A
// type with Update but no Start would otherwise never be updated.
constexpr uint32_t kNeedsStart = kHookStart | kHookFixedUpdate | kHookUpdate | kHookLateUpdate;

// Relaxed increments are enough for both counters, since only the uniqueness of each number
// matters.
std::atomic<int> nextInstanceId{1};
std::atomic<uint32_t> nextTableNumber{1};

// Gives nullptr for a component that is not a behaviour, so callers use it as a filter.
Behaviour* AsBehaviour(Component* c) { return dynamic_cast<Behaviour*>(c); }

// Appends newly started entries and restores the sort order.
void Merge(std::vector<HookEntry>& list, std::vector<HookEntry>& added) {
  if (added.empty()) return;
  // Appending is enough when the new entries are sorted and none belongs before the old tail. With
  // keys 3, 5 in the list, adding 7, 9 needs no sort, while adding 4 does.
  const bool inOrder = std::is_sorted(added.begin(), added.end()) && (list.empty() || !(added.front() < list.back()));
  list.insert(list.end(), added.begin(), added.end());
  if (!inOrder) std::sort(list.begin(), list.end());
  added.clear();
}

}  // namespace

// An object that is being destroyed still has its handle while its hooks run; only Release makes
// this return the empty one.
HandleBits HandleOf(const Object* object) {
  if (!object || object->dead_) return {};
  return object->handle_;
}

Object* Resolve(HandleBits h) {
  if (h.slot == 0) return nullptr;
  const World* world = World::CurrentOrNull();
  if (!world) return nullptr;
#ifndef NDEBUG
  // Another thread would read the table while the main thread changes it, and would find
  // whichever world the main thread has made current: a worker reads what it needs before it
  // is handed the work, or asks a locked copy.
  if (!world->IsMainThread()) {
    std::fputs("engine: a handle was resolved on a thread other than its world's main thread\n", stderr);
    std::abort();
  }
#endif
  return world->state().objects.Find(h);
}

// Slot 0 is set aside at the start and never given out, so 0 can mean both "no object" in a handle
// and "end of the free list". The table number goes into each handle and lets Foreign tell worlds
// apart.
ObjectTable::ObjectTable() : number_(nextTableNumber.fetch_add(1, std::memory_order_relaxed)), slots_(1) {}

HandleBits ObjectTable::Add(Object* object) {
  uint32_t slot = freeHead_;
  if (slot != 0) {
    freeHead_ = slots_[slot].nextFree;
  } else {
    slot = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& s = slots_[slot];
  s.object = object;
  // Remove raises the generation as well: a slot used at generation 3 becomes 4 when freed and 5
  // when reused, so an old handle with 3 does not match. A count that wraps to 0 is moved on to 1,
  // so no handle is given out with generation 0.
  s.generation += 1;
  if (s.generation == 0) s.generation = 1;
  s.nextFree = 0;
  return {slot, s.generation, number_};
}

void ObjectTable::Remove(HandleBits handle) {
  // A stale handle or a second removal stops here. Without this the slot could enter the free list
  // twice and be given to two objects.
  if (Find(handle) == nullptr) return;
  Slot& s = slots_[handle.slot];
  s.object = nullptr;
  s.generation += 1;  // every handle to the old occupant now misses
  s.nextFree = freeHead_;
  freeHead_ = handle.slot;
}

WorldState& Lifecycle::State() { return World::Current().state(); }

void Lifecycle::Disable(Behaviour* b) {
  // Cleared before the hook runs, so that code called from OnDisable already sees the behaviour as
  // disabled and does not deliver OnDisable again.
  b->enabledState_ = false;
  if (b->GetType().hooks & kHookOnDisable) Lifecycle::Call(b, &Behaviour::OnDisable, "OnDisable");
}

void Lifecycle::QueueStart(WorldState& s, Behaviour* b) {
  // A behaviour that has started is not queued again when it is re-enabled: its entries are still
  // in the update lists, and enabledState_ alone decides whether they run.
  if (b->started_ || b->queuedForStart_ || !(b->GetType().hooks & kNeedsStart)) return;
  b->queuedForStart_ = true;
  s.pendingStart.push_back(b);
}

void Lifecycle::StopRoutinesOf(WorldState& s, GameObject* go) {
  // With no routines at all this saves a dynamic_cast for each component.
  if (s.routines->Count() == 0) return;
  for (Component* c : go->components_)
    if (Behaviour* b = AsBehaviour(c)) s.routines->StopAll(b);
}

void Lifecycle::CollectSubtree(GameObject* go, std::vector<GameObject*>& out) {
  // A parent comes before its children in the result. The recursion iterates over live child
  // lists, so callers run their hooks only after the collection is complete.
  out.push_back(go);
  for (Transform* child : go->transform_->children_) CollectSubtree(child->gameObject_, out);
}


// The object joins the table of the world that is current now, and its handle carries that table's
// number from then on.
void Lifecycle::Register(Object* object, const TypeInfo& type) {
  object->type_ = &type;
  object->instanceId_ = nextInstanceId.fetch_add(1, std::memory_order_relaxed);
  object->handle_ = State().objects.Add(object);
}

bool Lifecycle::Foreign(const Object* o, const char* operation) {
  if (o->handle_.world == State().objects.number()) return false;
  Debug::LogError(std::string(operation) + ": '" + o->name() + "' belongs to another world than the current one");
  return true;
}

void Lifecycle::Release(Object* object) {
  // The early return keeps an object from entering the zombie list twice, which would make Compact
  // delete it twice.
  if (object->dead_) return;
  object->dead_ = true;
  object->destroying_ = true;
  // Handles stop resolving from here on, while the memory stays until Compact so that raw pointers
  // in running code remain valid.
  State().objects.Remove(object->handle_);
  State().zombies.push_back(object);
}

void Lifecycle::Call(Behaviour* b, void (Behaviour::*hook)(), const char* hookName) {
  // An exception ends only this one hook. The walk that called it goes on with the next behaviour,
  // and the flags set before the call stay set, so a throwing Awake is not tried again.
  try {
    (b->*hook)();
  } catch (const std::exception& e) {
    Debug::LogError(std::string(hookName) + " of " + b->GetType().name + " on '" + b->name() +
                    "' threw: " + e.what());
  } catch (...) {
    Debug::LogError(std::string(hookName) + " of " + b->GetType().name + " on '" + b->name() +
                    "' threw an exception");
  }
}

// ---- hierarchy plumbing ------------------------------------------------------------------

ChildList& Lifecycle::SiblingsOf(Transform* t) {
  // A root has no parent to hold it, so its siblings are the roots of its scene.
  if (t->parent_) return t->parent_->children_;
  return State().FindScene(t->gameObject_->sceneHandle_)->roots;
}

void Lifecycle::Detach(Transform* t) {
  ChildList* siblings = nullptr;
  if (t->parent_) {
    siblings = &t->parent_->children_;
  } else if (SceneData* scene = State().FindScene(t->gameObject_->sceneHandle_)) {
    siblings = &scene->roots;
  }
  if (siblings) siblings->Erase(t);
  // The object now stands in no child list, yet its sceneHandle_ still names the old scene. Unless
  // it is dying, AttachTo has to follow.
  t->parent_ = nullptr;
  State().world->HierarchyChanged();
}

void Lifecycle::AttachTo(Transform* t, Transform* parent, int sceneHandle) {
  t->parent_ = parent;
  State().world->HierarchyChanged();
  if (parent) {
    parent->children_.push_back(t);
    // The parent's scene replaces the one passed in, so an object is always in the same scene as
    // its parent.
    sceneHandle = parent->gameObject_->sceneHandle_;
  } else {
    State().FindScene(sceneHandle)->roots.push_back(t);
  }
  // The subtree is rewritten only on a real change of scene. A new object skips this because
  // NewGameObject has already set its handle.
  if (t->gameObject_->sceneHandle_ != sceneHandle) SetSceneRecursive(t, sceneHandle);
  t->MarkDirty();
}

void Lifecycle::SetSceneRecursive(Transform* t, int sceneHandle) {
  t->gameObject_->sceneHandle_ = sceneHandle;
  for (Transform* child : t->children_) SetSceneRecursive(child, sceneHandle);
}

// ---- creation ----------------------------------------------------------------------------

GameObject* Lifecycle::NewGameObject(std::string name, Transform* parent, int sceneHandle) {
  WorldState& s = State();
  auto* go = new GameObject(std::move(name));
  Register(go, TypeOf<GameObject>());
  auto* t = new Transform();
  // Attached first, so the Transform is component 0. Passing false skips Sync, as the object is
  // not linked into a scene yet.
  Attach(go, t, TypeOf<Transform>(), false);
  go->transform_ = t;
  // Attach copied go->transform_ into the component while it was still null, so the Transform has
  // to be pointed at itself here.
  t->transform_ = t;
  // The parent's scene comes first, then the requested one; a handle of 0 stands for the active
  // scene.
  go->sceneHandle_ = parent ? parent->gameObject_->sceneHandle_
                            : (sceneHandle != 0 ? sceneHandle : s.scenes[s.activeScene].handle);
  AttachTo(t, parent, go->sceneHandle_);
  return go;
}

void Lifecycle::Attach(GameObject* go, Component* c, const TypeInfo& type, bool sync) {
  Register(c, type);
  c->gameObject_ = go;
  c->transform_ = go->transform_;
  go->components_.push_back(c);
  // Whoever keeps a component lookup compares this number, so it must change together with the
  // list.
  ++go->componentsVersion_;
  State().world->HierarchyChanged();
  if (!sync) return;
  // On an inactive object nothing runs now; Awake and OnEnable come when PropagateActive switches
  // the object on.
  if (Behaviour* b = AsBehaviour(c); b && go->activeInHierarchy_) Sync(b);
}

// ---- activation --------------------------------------------------------------------------

void Lifecycle::Sync(Behaviour* b) {
  // Compares what the behaviour should be with what its hooks have been told, and calls only those
  // that are due. A second call without a change does nothing, which lets the walks below start
  // over freely.
  if (b->dead_) return;
  GameObject* go = b->gameObject_;
  if (!go->activeInHierarchy_ || b->destroying_) {
    if (b->enabledState_) Disable(b);
    return;
  }
  if (!b->awakened_) {
    // Set before the call, so that a Sync reached from inside Awake does not run Awake again.
    b->awakened_ = true;
    if (b->GetType().hooks & kHookAwake) Call(b, &Behaviour::Awake, "Awake");
    // A hook that changed the state has already brought the behaviour in line.
    if (b->destroying_ || !go->activeInHierarchy_) return;
  }
  // enabled_ is the wanted state and enabledState_ the delivered one. A behaviour that is not
  // enabled on an active object therefore gets Awake but no OnEnable and no Start.
  if (b->enabled_ && !b->enabledState_) {
    b->enabledState_ = true;
    QueueStart(State(), b);
    if (b->GetType().hooks & kHookOnEnable) Call(b, &Behaviour::OnEnable, "OnEnable");
  } else if (!b->enabled_ && b->enabledState_) {
    Disable(b);
  }
}

void Lifecycle::PropagateActive(GameObject* go) {
  Transform* parent = go->transform_->parent_;
  bool above = true;  // the parent is active, or (for a root) its scene is loaded
  if (parent) {
    above = parent->gameObject_->activeInHierarchy_;
  } else {
    const SceneData* scene = State().FindScene(go->sceneHandle_);
    above = scene && scene->isLoaded;
  }
  const bool now = go->activeSelf_ && !go->destroying_ && above;
  // Descendants depend on this flag, so if it stays the same the whole subtree does too.
  if (now == go->activeInHierarchy_) return;
  // Changed before any hook runs. If an OnEnable calls SetActive(false), the nested call sees
  // true, switches everything off again, and the outer walk then finds the flag different from its
  // own `now` and leaves.
  go->activeInHierarchy_ = now;
  // Physics keeps an inactive object's shapes out of its pair search: it hears of the change
  // as of a move.
  if (PoseWatch* watch = go->transform_->poseWatch_; watch && !watch->queued) {
    // The mark keeps a watch that is already waiting from being queued a second time.
    watch->queued = true;
    State().world->QueueMovedWatch(watch);
  }

  for (std::size_t i = 0; i < go->components_.size(); ++i) {
    Component* c = go->components_[i];
    if (Behaviour* b = AsBehaviour(c)) Sync(b);
    if (go->activeInHierarchy_ != now) return;  // a hook flipped it back and finished the job
    // A hook removed components: start over; behaviours already in line are no-ops.
    if (i >= go->components_.size() || go->components_[i] != c) i = static_cast<std::size_t>(-1);
  }
  // Comes after the OnDisable hooks, so routines started by those hooks are stopped as well.
  if (!now) StopRoutinesOf(State(), go);

  ChildList& children = go->transform_->children_;
  for (std::size_t i = 0; i < children.size(); ++i) {
    Transform* child = children[i];
    PropagateActive(child->gameObject_);
    if (go->activeInHierarchy_ != now) return;
    // The largest size_t plus the loop's ++i wraps to 0, so the walk restarts at the first child.
    // Children already switched return at once.
    if (i >= children.size() || children[i] != child) i = static_cast<std::size_t>(-1);
  }
}

// ---- frame hooks -------------------------------------------------------------------------

void Lifecycle::RunStarts(WorldState& s) {
  if (s.pendingStart.empty()) return;
  // Behaviours queued by a Start hook go into the emptied pendingStart and wait for the next call,
  // so the batch never changes while it is walked.
  s.startBatch.swap(s.pendingStart);
  std::sort(s.startBatch.begin(), s.startBatch.end(), [](const Behaviour* a, const Behaviour* b) {
    const int oa = a->GetType().executionOrder, ob = b->GetType().executionOrder;
    // Lower execution order first, then the older object: orders 0, -10, 0 with ids 4, 9, 7 start
    // as 9, 4, 7.
    return oa != ob ? oa < ob : a->GetInstanceID() < b->GetInstanceID();
  });
  auto& addFixed = s.addFixed;
  auto& addUpdate = s.addUpdate;
  auto& addLate = s.addLate;
  for (Behaviour* b : s.startBatch) {
    // Cleared before the checks, because QueueStart would otherwise refuse a behaviour that is
    // skipped now and enabled again later.
    b->queuedForStart_ = false;
    if (b->dead_ || b->started_ || !b->enabledState_) continue;  // disabled ones requeue on OnEnable
    b->started_ = true;
    const TypeInfo& type = b->GetType();
    if (type.hooks & kHookStart) Call(b, &Behaviour::Start, "Start");
    // Start may have destroyed the behaviour. One that merely disabled itself is still listed, as
    // RunHook checks enabledState_ on each pass.
    if (b->dead_) continue;
    const HookEntry entry{type.executionOrder, b->GetInstanceID(), b};
    if (type.hooks & kHookFixedUpdate) addFixed.push_back(entry);
    if (type.hooks & kHookUpdate) addUpdate.push_back(entry);
    if (type.hooks & kHookLateUpdate) addLate.push_back(entry);
  }
  s.startBatch.clear();
  std::sort(addFixed.begin(), addFixed.end());
  std::sort(addUpdate.begin(), addUpdate.end());
  std::sort(addLate.begin(), addLate.end());
  Merge(s.fixedUpdates, addFixed);
  Merge(s.updates, addUpdate);
  Merge(s.lateUpdates, addLate);
}

void Lifecycle::RunFixedUpdates(WorldState& s) { RunHook(s.fixedUpdates, &Behaviour::FixedUpdate, "FixedUpdate"); }
void Lifecycle::RunUpdates(WorldState& s) { RunHook(s.updates, &Behaviour::Update, "Update"); }
void Lifecycle::RunLateUpdates(WorldState& s) { RunHook(s.lateUpdates, &Behaviour::LateUpdate, "LateUpdate"); }

// Disabling clears enabledState_, so a behaviour disabled or destroyed by an earlier hook of the
// same pass is skipped. Its entry stays in place, which keeps the iteration valid.
void Lifecycle::RunHook(std::vector<HookEntry>& list, void (Behaviour::*hook)(), const char* hookName) {
  // The list only grows in Start passes and only shrinks in Compact, never during this walk.
  for (const HookEntry& entry : list)
    if (entry.behaviour->enabledState_) Call(entry.behaviour, hook, hookName);
}

void Lifecycle::RunApplicationQuit(WorldState& s) {
  // All targets are gathered before the first hook runs, since a hook may change the hierarchy
  // being walked. Awakened behaviours on inactive objects are included.
  std::vector<HookEntry> targets;
  for (SceneData& scene : s.scenes) {
    for (Transform* root : scene.roots) {
      std::vector<GameObject*> objects;
      CollectSubtree(root->gameObject_, objects);
      for (GameObject* go : objects)
        for (Component* c : go->components_)
          if (Behaviour* b = AsBehaviour(c); b && b->awakened_ && !b->destroying_ &&
                                              (b->GetType().hooks & kHookOnApplicationQuit))
            targets.push_back({b->GetType().executionOrder, b->GetInstanceID(), b});
    }
  }
  // One sort over all scenes makes execution order count across them, whatever the place in the
  // hierarchy.
  std::sort(targets.begin(), targets.end());
  for (const HookEntry& e : targets)
    if (!e.behaviour->dead_) Call(e.behaviour, &Behaviour::OnApplicationQuit, "OnApplicationQuit");
}

// ---- destruction -------------------------------------------------------------------------

void Lifecycle::DestroyNow(Object* object) {
  // The destroying_ test also ends recursion: an OnDestroy that destroys its own object again
  // returns here.
  if (!object || object->destroying_ || object->dead_ || Foreign(object, "DestroyImmediate")) return;
  WorldState& s = State();

  if (auto* component = dynamic_cast<Component*>(object)) {
    if (dynamic_cast<Transform*>(component)) {
      Debug::LogError("A Transform cannot be destroyed on its own; destroy its GameObject ('" +
                      component->name() + "')");
      return;
    }
    // Set before the hooks, so that Sync cannot enable the component again while it goes away.
    component->destroying_ = true;
    if (Behaviour* b = AsBehaviour(component)) {
      if (b->enabledState_) Disable(b);
      if (b->awakened_ && (b->GetType().hooks & kHookOnDestroy)) Call(b, &Behaviour::OnDestroy, "OnDestroy");
      // Stopped after both hooks, to catch routines that they started themselves.
      if (s.routines->Count() != 0) s.routines->StopAll(b);
    }
    component->BeforeRelease();
    GameObject* owner = component->gameObject_;
    // Erased from the live list, which may be in the middle of a walk further up the call stack.
    // Such a walk notices the shift by comparing the entry at its index with the component it just
    // handled.
    std::erase(owner->components_, component);
    ++owner->componentsVersion_;
    s.world->HierarchyChanged();
    Release(component);
    return;
  }

  auto* root = static_cast<GameObject*>(object);
  std::vector<GameObject*> doomed;
  CollectSubtree(root, doomed);
  // The whole tree is marked before the first hook, so a hook that destroys a descendant does
  // nothing instead of starting a second teardown.
  for (GameObject* go : doomed) go->destroying_ = true;

  // Everything below is deactivated first (OnDisable, routines stopped), then OnDestroy.
  // A hook that removes components makes the walk start over; finished ones are skipped.
  for (GameObject* go : doomed) {
    if (!go->activeInHierarchy_) continue;
    // Cleared before OnDisable. A SetActive(true) from a hook then computes false for a dying
    // object, equal to this flag, and changes nothing.
    go->activeInHierarchy_ = false;
    for (std::size_t i = 0; i < go->components_.size(); ++i) {
      Component* c = go->components_[i];
      if (Behaviour* b = AsBehaviour(c); b && b->enabledState_) Disable(b);
      // Wraps to 0 through ++i. Behaviours already done have enabledState_ cleared, so they get no
      // second OnDisable.
      if (i >= go->components_.size() || go->components_[i] != c) i = static_cast<std::size_t>(-1);
    }
    StopRoutinesOf(s, go);
  }
  for (GameObject* go : doomed) {
    for (std::size_t i = 0; i < go->components_.size(); ++i) {
      Component* c = go->components_[i];
      // destroying_ doubles as the "done" mark that lets this walk restart without repeating
      // OnDestroy or BeforeRelease.
      if (c->destroying_) continue;
      c->destroying_ = true;
      if (Behaviour* b = AsBehaviour(c); b && b->awakened_ && (b->GetType().hooks & kHookOnDestroy))
        Call(b, &Behaviour::OnDestroy, "OnDestroy");
      c->BeforeRelease();
      if (i >= go->components_.size() || go->components_[i] != c) i = static_cast<std::size_t>(-1);
    }
  }

  // Objects that the hooks added under the dying tree die with it (without hooks: they
  // were never active).
  std::vector<GameObject*> now;
  // Collected again from the live tree; objects without the mark are the newcomers.
  CollectSubtree(root, now);
  for (GameObject* go : now)
    if (!go->destroying_) {
      go->destroying_ = true;
      doomed.push_back(go);
    }

  for (GameObject* go : doomed) {
    Transform* t = go->transform_;
    // Only the top of a dying branch is taken out of a sibling list: for a root with two children,
    // just the root. An object that a hook moved under a surviving parent counts as a top as well
    // and is detached from there.
    const bool parentDies = t->parent_ && t->parent_->gameObject_->destroying_;
    if (!parentDies) Detach(t);
    if (s.routines->Count() != 0) StopRoutinesOf(s, go);
    for (Component* c : go->components_) Release(c);
    Release(go);
  }
}

void Lifecycle::ProcessDestroys(WorldState& s) {
  // Destroys may queue more destroys (from OnDestroy); those that are due run here too.
  while (!s.destroyQueue.empty()) {
    const double now = s.time.time;
    // Due entries are copied out first, because OnDestroy may add to destroyQueue while the batch
    // is being run.
    s.destroyBatch.clear();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < s.destroyQueue.size(); ++i) {
      // The rest slide forward in their old order: at time 5, due times 1, 9, 2 put 1 and 2 in the
      // batch and leave 9 at index 0.
      if (s.destroyQueue[i].due <= now + kTimeTolerance) s.destroyBatch.push_back(s.destroyQueue[i]);
      else s.destroyQueue[kept++] = s.destroyQueue[i];
    }
    s.destroyQueue.resize(kept);
    // Entries due later keep the queue non-empty, so without this exit the loop would never end.
    if (s.destroyBatch.empty()) break;
    for (const PendingDestroy& d : s.destroyBatch)
      if (Object* o = d.object.Get()) DestroyNow(o);
  }
  s.destroyBatch.clear();
}

void Lifecycle::Compact(WorldState& s) {
  // The lists below gain dead entries only through Release, which also fills zombies, so an empty
  // zombie list means there is nothing to purge.
  if (s.zombies.empty()) return;
  auto dead = [](const HookEntry& e) { return e.behaviour->dead_; };
  // The lists must be purged before the deletes, because the test reads dead_ from the object
  // itself. No hook or walk may be running, as this frees the memory they could still point to.
  std::erase_if(s.fixedUpdates, dead);
  std::erase_if(s.updates, dead);
  std::erase_if(s.lateUpdates, dead);
  std::erase_if(s.pendingStart, [](const Behaviour* b) { return b->dead_; });
  // Deleting may not run hooks, so this list cannot grow while it is walked.
  for (Object* o : s.zombies) delete o;
  s.zombies.clear();
}

void Lifecycle::DestroyEverything(WorldState& s) {
  // Hooks may create objects while this runs; a few rounds catch those.
  for (int round = 0; round < 8; ++round) {
    bool any = false;
    for (std::size_t i = 0; i < s.scenes.size(); ++i) {
      // A copy, since DestroyNow takes each root out of the live list.
      std::vector<Transform*> roots = s.scenes[i].roots.ToVector();
      for (Transform* root : roots) {
        any = true;
        DestroyNow(root->gameObject_);
      }
    }
    Compact(s);
    // Normally round 0 destroys all roots and round 1 finds none and stops. The limit of eight
    // ends the loop even if hooks create new objects each time.
    if (!any) break;
  }
}

}  // namespace engine::detail
