#pragma once
// Private to the core module: the state a World holds and the lifecycle operations that
// keep objects, hooks and scenes consistent. Nothing outside src/engine/core includes this.

#include <array>
#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/math/random_generator.h"
#include "engine/routines/routine.h"

namespace engine::detail {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Game-time comparisons (physics steps, delayed destroys) absorb the rounding of summed
// frame times.
constexpr double kTimeTolerance = 1e-9;

// The double nearest to the float's shortest decimal form: 0.05f becomes 0.05, so that
// durations set as floats add up like the frame times they are compared with.
double DecimalDouble(float value);

struct TimeState {
  double time = 0;
  double deltaTime = 0;
  double fixedTime = 0;
  double fixedDeltaTime = 0.02;
  double unscaledTime = 0;
  double unscaledDeltaTime = 0;
  double timeScale = 1;
  double maximumDeltaTime = 1.0 / 3.0;
  long long frameCount = 0;
  bool inFixedStep = false;
};

struct ApplicationState {
  std::vector<std::string> args{"korvane"};
  std::string persistentDataPath;
  std::string version;
  RuntimePlatform platform = RuntimePlatform::Android;
  bool batchMode = false;
  int targetFrameRate = -1;
  int minimumFrameRate = -1;
  Event<> quitting;
};

// One behaviour in a hook list, with its sort key kept inline.
struct HookEntry {
  int order;
  int id;
  Behaviour* behaviour;
  friend bool operator<(const HookEntry& a, const HookEntry& b) {
    return a.order != b.order ? a.order < b.order : a.id < b.id;
  }
};

struct PendingDestroy {
  Ref<Object> object;
  double due;  // game time; -infinity for the end of this frame
};

struct SceneData {
  int handle = 0;
  std::string name;
  std::string path;
  int buildIndex = -1;
  bool isLoaded = true;
  ChildList roots;
};

// The world's table of live objects, which every Ref of its objects resolves against.
// Slot 0 stays empty so that a default handle never matches anything. Each table has a
// number of its own, so a handle of one world never matches an object of another.
class ObjectTable {
 public:
  ObjectTable();
  ObjectTable(const ObjectTable&) = delete;
  ObjectTable& operator=(const ObjectTable&) = delete;

  uint32_t number() const { return number_; }
  // Gives the object a free slot and returns its handle.
  HandleBits Add(Object* object);
  // Frees the slot of a handle that Add returned: every handle to it misses from now on.
  // A handle of another table, or one already freed, changes nothing.
  void Remove(HandleBits handle);
  Object* Find(HandleBits handle) const {
    if (handle.world != number_ || handle.slot == 0 || handle.slot >= slots_.size()) return nullptr;
    const Slot& s = slots_[handle.slot];
    return s.generation == handle.generation ? s.object : nullptr;
  }

 private:
  struct Slot {
    Object* object = nullptr;
    uint32_t generation = 0;
    uint32_t nextFree = 0;
  };
  uint32_t number_;
  std::vector<Slot> slots_;
  uint32_t freeHead_ = 0;  // first free slot, 0 for none
};

// A world as other threads reach it: lives on while threads hold it, and forgets the world
// when the world goes (under the lock, so a post never meets a world being destroyed).
struct PostTarget {
  std::mutex lock;
  World* world = nullptr;
};

// The world whose World::Scope is open on this thread, or null.
World* ScopedWorldOfThisThread();

struct PhaseCallback {
  uint64_t token;
  std::function<void()> callback;
  bool removed = false;  // erased when no callback of the frame is running
};

struct WorldState {
  World* world = nullptr;
  std::shared_ptr<Clock> clock;
  double startRealtime = 0;
  TimeState time;
  RandomGenerator random;
  ApplicationState app;
  ObjectTable objects;
  std::unique_ptr<RoutineScheduler> routines = std::make_unique<RoutineScheduler>();

  // Started behaviours overriding each per-frame hook, sorted by (order, id).
  std::vector<HookEntry> fixedUpdates, updates, lateUpdates;
  // Behaviours enabled but not yet started, and the batch being started.
  std::vector<Behaviour*> pendingStart, startBatch;
  std::vector<HookEntry> addFixed, addUpdate, addLate;  // scratch of RunStarts
  // Destroyed objects whose memory is freed when the frame ends.
  std::vector<Object*> zombies;
  std::vector<PendingDestroy> destroyQueue, destroyBatch;

  std::vector<SceneData> scenes;  // creation order; the persistent scene among them
  int activeScene = 0;
  int persistentScene = 0;

  std::array<std::vector<PhaseCallback>, static_cast<std::size_t>(FramePhase::Count)> phases;
  // Added during a frame: joins its phase when the frame ends, so that no running callback
  // is moved or destroyed under its own feet.
  std::vector<std::pair<FramePhase, PhaseCallback>> addedPhases;
  uint64_t nextPhaseToken = 1;
  bool phasesDirty = false;

  std::shared_ptr<PostTarget> postTarget = std::make_shared<PostTarget>();
  std::mutex postMutex;
  std::vector<std::function<void()>> posted, running;
  std::atomic<bool> hasPosted{false};

  int wakeFd = -1;
  std::vector<int> pollFds;  // besides wakeFd, see World::AddPollDescriptor
  // Ascending and without repeats: code that asks every frame for the same deadline (a
  // time-out still far off) keeps one entry, and the earliest is the first.
  std::vector<double> wakeRequests;

  bool inFrame = false;
  bool quitRequested = false;
  bool quitDone = false;

  SceneData* FindScene(int handle);
  double GameTime() const { return time.inFixedStep ? time.fixedTime : time.time; }
  double Realtime() const { return clock->Now() - startRealtime; }
  RoutineClock RoutineNow() const {
    return {GameTime(), time.unscaledTime, Realtime(), time.frameCount};
  }
};

// Lifecycle operations, friends of the object classes.
struct Lifecycle {
  static WorldState& State();  // of the current world

  // Gives the object its slot, instance id and type.
  static void Register(Object* object, const TypeInfo& type);
  // A new object with its Transform, placed under parent (or at the root of the active
  // scene) but not yet activated.
  static GameObject* NewGameObject(std::string name, Transform* parent, int sceneHandle = 0);
  static void Attach(GameObject* object, Component* component, const TypeInfo& type, bool sync);

  // Brings the object and its subtree to the active state its flags and parents ask for,
  // delivering Awake, OnEnable and OnDisable.
  static void PropagateActive(GameObject* object);
  // Brings one behaviour to the state its flags and object ask for.
  static void Sync(Behaviour* behaviour);

  static void DestroyNow(Object* object);
  static void RunStarts(WorldState& s);
  static void RunFixedUpdates(WorldState& s);
  static void RunUpdates(WorldState& s);
  static void RunLateUpdates(WorldState& s);
  static void RunHook(std::vector<HookEntry>& list, void (Behaviour::*hook)(), const char* hookName);
  static void RunApplicationQuit(WorldState& s);
  static void ProcessDestroys(WorldState& s);
  static void Compact(WorldState& s);
  // Destroys every object of every scene (world teardown).
  static void DestroyEverything(WorldState& s);

  // Hierarchy plumbing.
  static ChildList& SiblingsOf(Transform* t);
  static void Detach(Transform* t);                          // from its parent or scene
  static void AttachTo(Transform* t, Transform* parent, int sceneHandle);  // as last child/root
  static void SetSceneRecursive(Transform* t, int sceneHandle);

  static void SetActiveSelfQuiet(GameObject* g, bool active) { g->activeSelf_ = active; }
  static bool Dying(const Object* o) { return o->destroying_ || o->dead_; }
  // Logs an error and returns true for an object of another world than the current one:
  // what acts on an object acts on its own world, so it may not be reached from another.
  static bool Foreign(const Object* o, const char* operation);
  static void Call(Behaviour* b, void (Behaviour::*hook)(), const char* hookName);
  static void Release(Object* object);
  static void Disable(Behaviour* b);
  static void QueueStart(WorldState& s, Behaviour* b);
  static void StopRoutinesOf(WorldState& s, GameObject* go);
  static void CollectSubtree(GameObject* go, std::vector<GameObject*>& out);  // slot freed, memory kept until Compact
};

}  // namespace engine::detail
