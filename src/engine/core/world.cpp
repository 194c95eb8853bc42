/*
 * Drives a game world: RunFrame advances the clocks, then takes phase callbacks, posted work,
 * fixed steps, behaviour hooks, routines and deferred destroys through one fixed order. Between
 * frames, NextDeadline tells the loop how long it may sleep, and Wake cuts that sleep short.
 * Scenes live in a list and are named by handles, which the Scene methods look up in the current
 * world on each call. Changes to phase callbacks during a frame are only recorded and take effect
 * in the lists at defined points. Except for posted work, which has its own mutex, the state here
 * is changed without locks.
 */
#include "engine/core/world.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <utility>

#include "engine/core/debug.h"
#include "engine/core/world_internal.h"
#include "engine/core/world_local.h"

namespace engine {
namespace {

// The current world is shared by the whole process, while scopedWorld below is separate for each
// thread; World::Scope sets and restores both together.
std::atomic<World*> currentWorld{nullptr};
// Starts at 1 so that 0 can stand for no scene, as DataOf and RemoveScene use it. The counter is
// shared by all worlds, so two worlds never give out the same handle.
std::atomic<int> nextSceneHandle{1};
std::atomic<int> nextLocalSlot{0};
thread_local World* scopedWorld = nullptr;


void RunPhase(detail::WorldState& s, FramePhase phase) {
  auto& list = s.phases[static_cast<std::size_t>(phase)];
  // A callback added earlier in this frame for a phase that has not run yet joins now, so a
  // module that hooks in during a frame (the scene manager on its first request) is not a
  // frame late. Callbacks added while this very phase runs wait in addedPhases.
  if (!s.addedPhases.empty()) {
    // The predicate also does the move: entries for this phase go to the list unless already
    // removed, and are erased here either way. Those for other phases stay queued.
    std::erase_if(s.addedPhases, [&](auto& added) {
      if (added.first != phase) return false;
      if (!added.second.removed) list.push_back(std::move(added.second));
      return true;
    });
  }
  // Removed entries are skipped; they are dropped once the frame ends.
  for (std::size_t i = 0, n = list.size(); i < n; ++i)
    if (!list[i].removed) list[i].callback();
}

// Outside of any running callback: drop removed entries, let added ones join.
void SettlePhases(detail::WorldState& s) {
  // Erases and moves entries in the lists RunPhase walks by index, so it must not run while a
  // callback is on the stack.
  if (s.phasesDirty) {
    for (auto& list : s.phases) std::erase_if(list, [](const auto& e) { return e.removed; });
    s.phasesDirty = false;
  }
  for (auto& [phase, entry] : s.addedPhases)
    if (!entry.removed) s.phases[static_cast<std::size_t>(phase)].push_back(std::move(entry));
  s.addedPhases.clear();
}

// An exception_ptr cannot be read directly, so it is rethrown here to reach what(). The pointer
// must not be null.
std::string ExceptionText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace

// Slots are numbered across the process and not given back, so one slot number has the same
// meaning in every world's locals_.
int detail::AllocateWorldLocalSlot() { return nextLocalSlot.fetch_add(1); }
World* detail::ScopedWorldOfThisThread() { return scopedWorld; }

// The result points into the scene list, and adding or removing a scene may invalidate it. Look it
// up again after running code that could do so.
detail::SceneData* detail::WorldState::FindScene(int handle) {
  for (SceneData& scene : scenes)
    if (scene.handle == handle) return &scene;
  return nullptr;
}

World::World(WorldOptions options) : state_(std::make_unique<detail::WorldState>()) {
  mainThread_ = std::this_thread::get_id();
  detail::WorldState& s = *state_;
  s.world = this;
  // A link back to this world that can outlast it: the destructor sets it to null under the
  // target's lock.
  s.postTarget->world = this;
  s.clock = options.clock ? std::move(options.clock) : std::make_shared<SteadyClock>();
  s.startRealtime = s.clock->Now();
  s.random.InitState(static_cast<int>(options.seed));
  s.app.persistentDataPath = Application::DefaultPersistentDataPath();
  // If this fails the descriptor is negative; Wake and the destructor test for that, and the world
  // works without a wake signal.
  s.wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  s.routines->SetErrorHandler([](std::exception_ptr error) {
    Debug::LogError("A routine threw: " + ExceptionText(error));
  });

  detail::SceneData first;
  first.handle = nextSceneHandle.fetch_add(1);
  first.name = "Untitled";
  detail::SceneData persistent;
  persistent.handle = nextSceneHandle.fetch_add(1);
  persistent.name = "DontDestroyOnLoad";
  s.scenes.push_back(std::move(first));
  s.scenes.push_back(std::move(persistent));
  // The active scene is kept as an index, which shifts when scenes are removed, but the persistent
  // one as a handle. Code that changes the list must recompute the index.
  s.activeScene = 0;
  s.persistentScene = s.scenes[1].handle;
}

World::~World() {
  {
    // Destroy hooks may ask for the current world, so this one is made current while they run.
    Scope scope(*this);
    detail::Lifecycle::DestroyEverything(*state_);
    state_->pendingStart.clear();
  }
  // Routines go before the world-local state their frames may refer to.
  state_->routines.reset();
  {
    Scope scope(*this);
    // Newest first. If creating A also creates B, B enters localOrder_ before A, so A is destroyed
    // first and can still use B while it goes.
    for (auto it = localOrder_.rbegin(); it != localOrder_.rend(); ++it) {
      detail::LocalEntry& entry = locals_[*it];
      entry.destroy(entry.object);
      entry.object = nullptr;
    }
  }
  {
    std::lock_guard guard(state_->postTarget->lock);
    state_->postTarget->world = nullptr;
  }
  if (state_->wakeFd >= 0) close(state_->wakeFd);
  World* self = this;
  // Clears the current world only if it is still this one; another world made current meanwhile
  // stays. A failed exchange overwrites its first argument, hence the copy of `this`.
  currentWorld.compare_exchange_strong(self, nullptr);
}

World& World::Current() {
  // The checks below exist only in builds without NDEBUG. In other builds the caller must make
  // sure that a world is current and that this is its main thread.
  World* w = currentWorld.load(std::memory_order_relaxed);
#ifndef NDEBUG
  if (!w) {
    std::fputs("engine: no current World (create one, or a test Driver, and make it current)\n", stderr);
    std::abort();
  }
  if (!w->IsMainThread()) {
    std::fputs("engine: the current World was used from a thread other than its main thread\n", stderr);
    std::abort();
  }
#endif
  return *w;
}

World* World::CurrentOrNull() { return currentWorld.load(std::memory_order_relaxed); }

// Scopes nest like a stack: each remembers what it replaced, so they must end in reverse order and
// on the thread that began them.
World::Scope::Scope(World& world)
    : previous_(currentWorld.exchange(&world)), previousOfThread_(std::exchange(scopedWorld, &world)) {}
World::Scope::~Scope() {
  scopedWorld = previousOfThread_;
  currentWorld.store(previous_);
}

void* World::CreateLocal(int slot, void* (*create)(), void (*destroy)(void*)) {
  void* object = create();  // may create other locals, growing locals_
  // Slots may be first used out of order: slot 5 with three entries grows the list to six, leaving
  // slots 3 and 4 without an object.
  if (slot >= static_cast<int>(locals_.size())) locals_.resize(slot + 1);
  locals_[slot] = {object, destroy};
  localOrder_.push_back(slot);
  return object;
}

Clock& World::clock() const { return *state_->clock; }
double World::realtimeSinceStartup() const { return state_->Realtime(); }
bool World::isInFrame() const { return state_->inFrame; }
RoutineScheduler& World::routines() { return *state_->routines; }
RandomGenerator& World::random() { return state_->random; }
bool World::quitRequested() const { return state_->quitRequested; }
bool World::hasQuit() const { return state_->quitDone; }
int World::wakeDescriptor() const { return state_->wakeFd; }

void World::Wake() {
  const uint64_t one = 1;
  if (state_->wakeFd >= 0) {
    // The result can be ignored: a non-blocking eventfd refuses the write only when its counter is
    // full, and then it is readable already.
    [[maybe_unused]] ssize_t n = write(state_->wakeFd, &one, sizeof one);
  }
}

void World::AddPollDescriptor(int fd) { state_->pollFds.push_back(fd); }

void World::RemovePollDescriptor(int fd) {
  auto& fds = state_->pollFds;
  // Takes out one entry, the latest, so a descriptor added twice stays polled until its second
  // removal: {4, 7, 4} without 4 becomes {4, 7}. next(it).base() is the forward iterator to the
  // element `it` refers to.
  for (auto it = fds.rbegin(); it != fds.rend(); ++it) {
    if (*it != fd) continue;
    fds.erase(std::next(it).base());
    return;
  }
}

const std::vector<int>& World::pollDescriptors() const { return state_->pollFds; }

void World::Post(std::function<void()> work) {
  bool first;
  {
    std::lock_guard lock(state_->postMutex);
    first = state_->posted.empty();
    state_->posted.push_back(std::move(work));
    state_->hasPosted.store(true, std::memory_order_release);
  }
  // Only the first post since the queue was last taken wakes the loop: until the frame takes
  // the queue, the loop is woken already or, having read the wake, sees the queue due in
  // NextDeadline and does not sleep.
  if (first) Wake();
}

void World::RequestWakeAt(double realtime) {
  if (std::isnan(realtime)) return;  // no time at all: it would break the order
  std::vector<double>& requests = state_->wakeRequests;
  // Keeps the list sorted and free of duplicates: 2 added to {1, 3} gives {1, 2, 3}, and another 3
  // changes nothing. NextDeadline relies on the front being the earliest, and RunFrame on expired
  // times forming a prefix.
  const auto at = std::lower_bound(requests.begin(), requests.end(), realtime);
  if (at == requests.end() || *at != realtime) requests.insert(at, realtime);
}

double World::NextDeadline() const {
  const detail::WorldState& s = *state_;
  const double now = s.Realtime();
  double deadline = s.routines->NextRealtimeDeadline();
  if (!s.wakeRequests.empty()) deadline = std::min(deadline, s.wakeRequests.front());
  if (s.hasPosted.load(std::memory_order_acquire)) deadline = std::min(deadline, now);

  // Routine waits and delayed destroys are due in game time, so they are compared with time.time
  // and then converted to real time.
  double scaled = s.routines->NextScaledDeadline();
  for (const detail::PendingDestroy& d : s.destroyQueue) scaled = std::min(scaled, d.due);
  // Something already due asks for a frame at once, even with timeScale 0. Something due later
  // adds no deadline while the game is paused, since game time does not move towards it.
  if (scaled <= s.time.time) {
    deadline = std::min(deadline, now);
  } else if (scaled < detail::kInfinity && s.time.timeScale > 0) {
    // Game time advances at most maximumDeltaTime per frame, so wake at least that often.
    const double wait = std::min((scaled - s.time.time) / s.time.timeScale, s.time.maximumDeltaTime);
    deadline = std::min(deadline, now + wait);
  }
  return deadline;
}

World::PhaseToken World::AddPhaseCallback(FramePhase phase, std::function<void()> callback) {
  const PhaseToken token = state_->nextPhaseToken++;
  state_->addedPhases.push_back({phase, {token, std::move(callback)}});
  // During a frame the entry stays in addedPhases, because a push into the list being run could
  // move the callback that is executing.
  if (!state_->inFrame) SettlePhases(*state_);
  return token;
}

void World::RemovePhaseCallback(PhaseToken token) {
  for (auto& list : state_->phases)
    for (auto& entry : list)
      if (entry.token == token) {
        // Only marked here: a callback may remove itself, and erasing the entry would destroy the
        // function while it runs.
        entry.removed = true;
        state_->phasesDirty = true;
      }
  for (auto& [phase, entry] : state_->addedPhases)
    if (entry.token == token) entry.removed = true;
  if (!state_->inFrame) SettlePhases(*state_);
}

// ---- the frame ---------------------------------------------------------------------------

void World::RunFrame(double frameTime) {
  detail::WorldState& s = *state_;
  assert(!s.inFrame && "RunFrame is not re-entrant");
  // Hooks and callbacks below find this world as the current one, whichever was current before.
  Scope scope(*this);
  s.inFrame = true;
  detail::TimeState& t = s.time;

  // 1. clocks (and input)
  frameTime = std::max(0.0, frameTime);
  t.frameCount += 1;
  t.unscaledDeltaTime = frameTime;
  t.unscaledTime += frameTime;
  // Long frames are cut before scaling: 0.5 s with a maximum of 0.1 and timeScale 2 gives 0.2 s of
  // game time, while unscaledTime advances by the full 0.5.
  t.deltaTime = std::min(frameTime, t.maximumDeltaTime) * t.timeScale;
  t.time += t.deltaTime;
  RunPhase(s, FramePhase::Input);

  // 2. network drain, posted work, async operations
  RunPhase(s, FramePhase::NetworkDrain);
  if (s.hasPosted.load(std::memory_order_acquire)) {
    {
      std::lock_guard lock(s.postMutex);
      // The swap keeps the lock short, and the work runs without it. Work that calls Post
      // therefore does not deadlock; its item lands in the emptied queue and runs next frame.
      s.running.swap(s.posted);
      s.hasPosted.store(false, std::memory_order_relaxed);
    }
    for (auto& work : s.running) {
      // Caught for each item, so one that throws does not keep the rest from running.
      try {
        work();
      } catch (const std::exception& e) {
        Debug::LogError(std::string("Posted work threw: ") + e.what());
      } catch (...) {
        Debug::LogError("Posted work threw an exception");
      }
    }
    s.running.clear();
  }
  RunPhase(s, FramePhase::AsyncOperations);

  // 3. physics steps
  while (t.fixedTime + t.fixedDeltaTime <= t.time + detail::kTimeTolerance) {
    // Takes as many fixed steps as game time has room for and carries the rest over: from 0, with
    // steps of 0.02 and time at 0.05, two steps run and 0.01 is left. The tolerance keeps rounding
    // from delaying a step that is just due.
    t.fixedTime += t.fixedDeltaTime;
    t.inFixedStep = true;
    detail::Lifecycle::RunStarts(s);
    detail::Lifecycle::RunFixedUpdates(s);
    RunPhase(s, FramePhase::PhysicsSimulate);
    RunPhase(s, FramePhase::PhysicsReports);
    s.routines->ResumeFixedStep(s.RoutineNow());
    t.inFixedStep = false;
  }

  // 4. Starts, Update, routines
  detail::Lifecycle::RunStarts(s);
  detail::Lifecycle::RunUpdates(s);
  s.routines->ResumeAfterUpdate(s.RoutineNow());

  // 5. navigation, 6. animation
  RunPhase(s, FramePhase::Navigation);
  RunPhase(s, FramePhase::Animation);

  // 7. LateUpdate, replication flush
  detail::Lifecycle::RunLateUpdates(s);
  RunPhase(s, FramePhase::ReplicationFlush);

  // 8. render phase
  RunPhase(s, FramePhase::Render);

  // 9. end of frame
  s.routines->ResumeEndOfFrame(s.RoutineNow());

  // 10. deferred destroys, scene changes, quit
  detail::Lifecycle::ProcessDestroys(s);
  RunPhase(s, FramePhase::SceneChanges);
  if (s.quitRequested && !s.quitDone) {
    // Set before the handlers run, so quitting is announced once although later frames still see
    // quitRequested.
    s.quitDone = true;
    s.app.quitting.Invoke();
    detail::Lifecycle::RunApplicationQuit(s);
  }

  detail::Lifecycle::Compact(s);
  // All callbacks of this frame have returned, so the lists may now change although inFrame is
  // still set.
  if (s.phasesDirty || !s.addedPhases.empty()) SettlePhases(s);
  if (!s.wakeRequests.empty()) {
    const double now = s.Realtime();
    // Drops requests up to and including now: {3, 5, 8} at time 5 leaves {8}. A passed request
    // left in front would keep NextDeadline in the past and the loop awake.
    s.wakeRequests.erase(s.wakeRequests.begin(), std::upper_bound(s.wakeRequests.begin(), s.wakeRequests.end(), now));
  }
  s.inFrame = false;
}

// ---- scenes ------------------------------------------------------------------------------

Scene World::CreateScene(std::string name, std::string path, int buildIndex, bool loaded) {
  detail::SceneData scene;
  scene.isLoaded = loaded;
  scene.handle = nextSceneHandle.fetch_add(1);
  scene.name = std::move(name);
  scene.path = std::move(path);
  scene.buildIndex = buildIndex;
  // Adding a scene does not make it active; the one active before stays so.
  const int active = state_->scenes[state_->activeScene].handle;
  state_->scenes.push_back(std::move(scene));
  // The index of the active scene may not move: it is kept by handle.
  for (std::size_t i = 0; i < state_->scenes.size(); ++i)
    if (state_->scenes[i].handle == active) state_->activeScene = static_cast<int>(i);
  return Scene(state_->scenes.back().handle);
}

Scene World::activeScene() const { return Scene(state_->scenes[state_->activeScene].handle); }
Scene World::persistentScene() const { return Scene(state_->persistentScene); }

bool World::SetActiveScene(Scene scene) {
  for (std::size_t i = 0; i < state_->scenes.size(); ++i) {
    // Unknown, unloaded and persistent scenes are refused, and the active scene then stays as it
    // was.
    const detail::SceneData& data = state_->scenes[i];
    if (data.handle == scene.handle() && data.isLoaded && data.handle != state_->persistentScene) {
      state_->activeScene = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

// The persistent scene is not counted, and GetSceneAt skips it too: in the list {A, persistent,
// B}, index 1 is B. An index out of range gives a default Scene.
int World::sceneCount() const { return static_cast<int>(state_->scenes.size()) - 1; }

Scene World::GetSceneAt(int index) const {
  int i = 0;
  for (const detail::SceneData& data : state_->scenes) {
    if (data.handle == state_->persistentScene) continue;
    if (i++ == index) return Scene(data.handle);
  }
  return Scene();
}

void World::MoveGameObjectToScene(GameObject* object, Scene scene) {
  Scope scope(*this);
  detail::SceneData* target = state_->FindScene(scene.handle());
  if (!object || !target) {
    Debug::LogError("MoveGameObjectToScene: no such object or scene");
    return;
  }
  Transform* t = object->transform();
  if (t->parent()) {
    Debug::LogError("MoveGameObjectToScene: only root objects can move between scenes ('" + object->name() + "')");
    return;
  }
  if (object->scene() == scene) return;
  // Leaves the old root list before joining the new one. Activity is worked out last, since the
  // two scenes may differ in being loaded.
  detail::Lifecycle::Detach(t);
  detail::Lifecycle::AttachTo(t, nullptr, scene.handle());
  detail::Lifecycle::PropagateActive(object);
}

void World::SetSceneLoaded(Scene scene, bool loaded) {
  Scope scope(*this);
  detail::SceneData* data = state_->FindScene(scene.handle());
  if (!data || data->isLoaded == loaded || data->handle == state_->persistentScene) return;
  // The flag must change before the walk, as PropagateActive is what carries the new state to each
  // root's objects.
  data->isLoaded = loaded;
  std::vector<Transform*> roots = data->roots.ToVector();
  for (Transform* root : roots) detail::Lifecycle::PropagateActive(root->gameObject());
}

void World::DestroySceneObjects(Scene scene) {
  Scope scope(*this);
  // Destroy hooks may create new roots in this scene, so each round looks up the scene and its
  // roots afresh. The limit of eight stops hooks that keep creating objects from looping forever.
  for (int round = 0; round < 8; ++round) {
    detail::SceneData* data = state_->FindScene(scene.handle());
    if (!data || data->roots.empty()) return;
    std::vector<Transform*> roots = data->roots.ToVector();
    for (Transform* root : roots) detail::Lifecycle::DestroyNow(root->gameObject());
  }
}

void World::RemoveScene(Scene scene) {
  if (scene.handle() == state_->persistentScene) {
    Debug::LogError("RemoveScene: the persistent scene cannot be removed");
    return;
  }
  DestroySceneObjects(scene);
  auto& scenes = state_->scenes;
  // Read after the destroy hooks, which may have changed the active scene, and before the erase,
  // which shifts indices.
  const int active = scenes[state_->activeScene].handle;
  std::erase_if(scenes, [&](const detail::SceneData& d) { return d.handle == scene.handle(); });
  // 0 means the active scene itself is going, and the first loaded scene other than the persistent
  // one takes over. Otherwise the same handle is found again: with handles {1, 2, 3} and 3 active,
  // removing 1 moves its index from 2 to 1.
  int next = active == scene.handle() ? 0 : active;
  if (next == 0) {
    for (const detail::SceneData& d : scenes)
      if (d.handle != state_->persistentScene && d.isLoaded) {
        next = d.handle;
        break;
      }
    if (next == 0) next = CreateScene("Untitled").handle();
  }
  for (std::size_t i = 0; i < scenes.size(); ++i)
    if (scenes[i].handle == next) state_->activeScene = static_cast<int>(i);
}

// ---- the Scene handle --------------------------------------------------------------------

namespace {
// A handle from another world finds nothing here, as handles are unique across worlds. With no
// current world, every Scene counts as invalid.
const detail::SceneData* DataOf(int handle) {
  World* w = World::CurrentOrNull();
  return w && handle != 0 ? w->state().FindScene(handle) : nullptr;
}
// name() and path() return references, so an invalid scene needs a string that outlives the call.
const std::string& Empty() {
  static const std::string empty;
  return empty;
}
}  // namespace

bool Scene::IsValid() const { return DataOf(handle_) != nullptr; }
const std::string& Scene::name() const {
  const auto* d = DataOf(handle_);
  return d ? d->name : Empty();
}
const std::string& Scene::path() const {
  const auto* d = DataOf(handle_);
  return d ? d->path : Empty();
}
int Scene::buildIndex() const {
  const auto* d = DataOf(handle_);
  return d ? d->buildIndex : -1;
}
bool Scene::isLoaded() const {
  const auto* d = DataOf(handle_);
  return d && d->isLoaded;
}
int Scene::rootCount() const {
  const auto* d = DataOf(handle_);
  return d ? static_cast<int>(d->roots.size()) : 0;
}
void Scene::GetRootGameObjects(std::vector<GameObject*>& out) const {
  // Cleared first, so an invalid scene leaves the list empty and not with the caller's old
  // entries.
  out.clear();
  if (const auto* d = DataOf(handle_))
    for (Transform* root : d->roots) out.push_back(root->gameObject());
}

}  // namespace engine
