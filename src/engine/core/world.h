#pragma once
// World: all engine state of one process role (objects, scenes, clocks, time, random,
// routines, application state, posted work). Static facades (Time, Random, Application,
// Object::Destroy ...) act on the current world. Production has one; a test may step a
// server world and client worlds in lockstep in one process, making each current in turn.
//
// Threads: the world and everything in it belong to the main thread (checked in debug
// builds). Only Post, Wake and the log may be used from other threads.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/scene.h"

namespace engine {

class GameObject;
class RoutineScheduler;
class RandomGenerator;

namespace detail {
struct WorldState;
struct PoseWatch;
struct LocalEntry {
  void* object = nullptr;
  void (*destroy)(void*) = nullptr;
};
}  // namespace detail

// Points in the frame where later modules plug in their work, in frame order.
enum class FramePhase {
  Input,             // step 1, after the clocks
  NetworkDrain,      // step 2, before posted work
  AsyncOperations,   // step 2, after posted work
  PhysicsSimulate,   // each physics step, after FixedUpdate
  PhysicsReports,    // each physics step, after the simulation
  Navigation,        // step 5
  Animation,         // step 6
  ReplicationFlush,  // step 7, after LateUpdate
  Render,            // step 8
  SceneChanges,      // step 10, after the deferred destroys
  Count
};

struct WorldOptions {
  std::shared_ptr<Clock> clock;  // real time; the steady clock when empty
  uint32_t seed = 0;             // the world's random seed
};

class World {
 public:
  explicit World(WorldOptions options = {});
  // Destroys every object (OnDisable and OnDestroy run, with this world current), then
  // the routines and the world-local state.
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The current world. Calling it with none current is a programming error.
  static World& Current();
  static World* CurrentOrNull();

  // Makes a world current for its lifetime, then restores the previous one. While it is
  // open, the thread that opened it works for the world (see MainThread).
  class Scope {
   public:
    explicit Scope(World& world);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    World* previous_;
    World* previousOfThread_;
  };

  // ---- frames
  // Runs one frame whose real duration was `frameTime` seconds (the world is current while
  // it runs). Not re-entrant.
  void RunFrame(double frameTime);
  bool isInFrame() const;

  // ---- clocks and waking
  Clock& clock() const;
  // Seconds of real time since the world was made, read from its clock now.
  double realtimeSinceStartup() const;
  // Asks the idle loop to run a frame by this real time (realtimeSinceStartup seconds).
  void RequestWakeAt(double realtime);
  // The earliest real time (realtimeSinceStartup seconds) by which a frame is due for
  // routine waits, delayed destroys and wake requests; +infinity when none.
  double NextDeadline() const;
  // Thread-safe: wakes an idle loop at once.
  void Wake();
  int wakeDescriptor() const;  // readable when woken; RealtimeLoop polls and drains it
  // Main thread: RealtimeLoop also wakes when one of these descriptors becomes readable
  // (a network socket), so that what arrives is handled in the frame that follows at once.
  // The loop only waits on them; their owner reads them during the frame.
  void AddPollDescriptor(int fd);
  void RemovePollDescriptor(int fd);  // the last one added of that value
  const std::vector<int>& pollDescriptors() const;

  // ---- work from other threads
  // Thread-safe: runs `work` on the main thread in step 2 of the next frame, and wakes the
  // loop. Only the first post after a frame has taken the queue writes the wake descriptor;
  // until then the queue keeps NextDeadline at now, so a loop that runs a frame after each
  // wake, or waits no longer than NextDeadline, never sleeps on queued work.
  void Post(std::function<void()> work);

  // ---- phase callbacks for later modules
  // Within a phase, callbacks run in the order they were added; one added during a frame
  // first runs in the next frame, one removed is not called again.
  using PhaseToken = uint64_t;
  PhaseToken AddPhaseCallback(FramePhase phase, std::function<void()> callback);
  void RemovePhaseCallback(PhaseToken token);

  // ---- scenes
  // New objects go to the active scene. The persistent scene holds what DontDestroyOnLoad
  // moved; it is not counted in sceneCount and never becomes active.
  //
  // The objects of a scene that is not loaded stay asleep (inactive in the hierarchy, no
  // Awake): a loader fills a scene created unloaded, then SetSceneLoaded(scene, true)
  // awakens its roots in order. Such a scene can also hold templates for Instantiate.
  Scene CreateScene(std::string name, std::string path = {}, int buildIndex = -1, bool loaded = true);
  // Unloading the active scene leaves it active: make another scene active first.
  void SetSceneLoaded(Scene scene, bool loaded);
  Scene activeScene() const;
  bool SetActiveScene(Scene scene);  // false for invalid, unloaded or persistent scenes
  Scene persistentScene() const;
  int sceneCount() const;
  Scene GetSceneAt(int index) const;  // in creation order, the persistent scene left out
  // Moves a root object (and its subtree) to the scene, as its last root; logs an error for
  // a child. Moving into or out of a scene that is not loaded puts it to sleep or wakes it.
  void MoveGameObjectToScene(GameObject* object, Scene scene);
  // Destroys every object of the scene at once (OnDisable, OnDestroy).
  void DestroySceneObjects(Scene scene);
  // Destroys the scene's objects and forgets the scene. When it was active, the first
  // remaining scene becomes active (a new empty one when none remains).
  void RemoveScene(Scene scene);

  // ---- quitting (see Application::Quit)
  bool quitRequested() const;
  bool hasQuit() const;  // the quit took effect at the end of a frame

  // ---- parts of the world
  RoutineScheduler& routines();
  RandomGenerator& random();
  // The core module's own state (world_internal.h); not for other modules.
  detail::WorldState& state() { return *state_; }
  const detail::WorldState& state() const { return *state_; }

  // World-local slots (see world_local.h).
  void* LocalAt(int slot) const {
    return slot < static_cast<int>(locals_.size()) ? locals_[slot].object : nullptr;
  }
  void* CreateLocal(int slot, void* (*create)(), void (*destroy)(void*));

  bool IsMainThread() const { return std::this_thread::get_id() == mainThread_; }

  // The pose watches (transform.h) whose transforms moved since the last take, each once: a
  // module that mirrors poses (physics) visits only those.
  void QueueMovedWatch(detail::PoseWatch* watch) { movedWatches_.push_back(watch); }
  // Swaps the queue into `out` (cleared first); the watches stay marked queued.
  void TakeMovedWatches(std::vector<detail::PoseWatch*>& out) {
    out.clear();
    out.swap(movedWatches_);
  }
  // Forgets a watch that is going away.
  void ForgetMovedWatch(detail::PoseWatch* watch) { std::erase(movedWatches_, watch); }

  // Changes with every reparenting and every component added or removed anywhere in this
  // world: what a module found up or down a hierarchy stays true while this number holds.
  uint64_t hierarchyVersion() const { return hierarchyVersion_; }
  void HierarchyChanged() { ++hierarchyVersion_; }

 private:
  std::unique_ptr<detail::WorldState> state_;
  std::vector<detail::LocalEntry> locals_;
  std::vector<int> localOrder_;  // creation order, destroyed in reverse
  std::thread::id mainThread_;
  std::vector<detail::PoseWatch*> movedWatches_;
  uint64_t hierarchyVersion_ = 0;
};

}  // namespace engine
