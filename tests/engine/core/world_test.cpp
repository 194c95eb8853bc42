// Worlds: quitting, posted work, worlds side by side, phase callbacks, the realtime loop,
// world-local state, scenes, random.

#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/main_thread.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/realtime_loop.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/core/world_local.h"
#include "engine/testing/driver.h"
#include "test_components.h"

namespace coretest {
namespace {

using engine::Application;
using engine::GameObject;
using engine::World;
using Lines = std::vector<std::string>;

TEST(ApplicationTest, QuitTakesEffectAtTheEndOfTheFrameOnce) {
  engine::testing::Driver d;
  Trace().clear();
  GameObject::Create("A")->AddComponent<Recorder>();
  GameObject* b = GameObject::Create("B");
  // Deactivated before the component is added, so its Awake does not run.
  b->SetActive(false);
  b->AddComponent<Recorder>();  // never awake: no quit hook
  int raised = 0;
  Application::quitting().Subscribe([&] {
    ++raised;
    Trace().push_back("quitting");
  });
  // Uses up the first frame, and Start with it, so that the trace below shows only the frame that
  // quits. A step of 0 adds no game time and therefore runs no FixedUpdate.
  d.Step(0.0);
  Trace().clear();
  // Only records the request. The world goes on playing until the end of the next step, which
  // still runs its updates in full.
  Application::Quit();
  EXPECT_FALSE(d.world().hasQuit());
  EXPECT_TRUE(Application::isPlaying());
  d.Step(0.0);
  // The quitting event is raised before the behaviours get their own quit hook, and the inactive B
  // gets none.
  EXPECT_EQ(Trace(), (Lines{"Update A", "LateUpdate A", "quitting", "OnApplicationQuit A"}));
  EXPECT_TRUE(d.world().hasQuit());
  EXPECT_FALSE(Application::isPlaying());
  // Asking again after the world has quit, and stepping it, must not raise the event a second
  // time.
  Application::Quit();
  d.Step();
  EXPECT_EQ(raised, 1);
}

TEST(ApplicationTest, Settings) {
  engine::testing::Driver d;
  EXPECT_EQ(Application::persistentDataPath(), d.dataPath().string());
  EXPECT_TRUE(std::filesystem::is_directory(d.dataPath()));
  EXPECT_EQ(Application::GetCommandLineArgs().size(), 1u) << "the program path";
  // A rate of 0 is stored as -1.
  Application::SetTargetFrameRate(0);
  EXPECT_EQ(Application::targetFrameRate(), -1);
  Application::SetPlatform(engine::RuntimePlatform::LinuxServer);
  EXPECT_EQ(Application::platform(), engine::RuntimePlatform::LinuxServer);
}

TEST(ApplicationTest, DefaultDataPathFollowsTheEnvironment) {
  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  // Copied into a string, because changing the environment may invalidate the pointer that getenv
  // returned.
  const std::string savedXdg = oldXdg ? oldXdg : "";
  setenv("XDG_DATA_HOME", "/x/data", 1);
  EXPECT_EQ(Application::DefaultPersistentDataPath(), "/x/data/korvane");
  unsetenv("XDG_DATA_HOME");
  setenv("HOME", std::getenv("HOME") ? std::getenv("HOME") : "/home/u", 1);
  EXPECT_EQ(Application::DefaultPersistentDataPath(), std::string(std::getenv("HOME")) + "/.local/share/korvane");
  // When the variable was not set at the start, the unsetenv above has already left it that way.
  if (oldXdg) setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
}

TEST(WorldTest, PostedWorkRunsInStepTwoOfTheNextFrame) {
  engine::testing::Driver d;
  Trace().clear();
  GameObject::Create("A")->AddComponent<Recorder>();
  // A frame without posted work uses up Start, so it cannot appear in the order checked below.
  d.Step();
  Trace().clear();
  // Bind ties the function to the world current on this thread. Without it, the worker's posts
  // would belong to no world and be dropped.
  std::thread worker(engine::MainThread::Bind([] {
    for (int i = 0; i < 3; ++i) engine::MainThread::Post([i] { Trace().push_back("posted " + std::to_string(i)); });
  }));
  // Joined before the step, so all three posts are queued in a known order. The trace has no lock,
  // but only work run by Step writes to it.
  worker.join();
  EXPECT_TRUE(Trace().empty());
  EXPECT_EQ(d.world().NextDeadline(), d.world().realtimeSinceStartup()) << "posted work is due at once";
  d.Step(0.02);
  EXPECT_EQ(Trace(), (Lines{"posted 0", "posted 1", "posted 2", "FixedUpdate A", "Update A", "LateUpdate A"}));
}

// Only the first post after a frame took the queue writes the wake descriptor. Work posted
// from another thread while the frame runs the queue must still wake the loop and run in
// the next frame, after what was queued with it and in posting order.
// Whether the world's wake descriptor was written since it was last read; reads it.
bool TakeWorldWake(World& world) {
  // A timeout of 0 makes this a look without waiting. A result other than 1 means there is nothing
  // to read, and reading then could block.
  pollfd wake{world.wakeDescriptor(), POLLIN, 0};
  if (poll(&wake, 1, 0) != 1) return false;
  std::uint64_t count = 0;
  // Takes the 8-byte count out of the descriptor, so the next call reports only writes made after
  // this one.
  return read(world.wakeDescriptor(), &count, sizeof count) == sizeof count;
}

TEST(WorldTest, WorkPostedWhileTheQueueIsRunningWakesTheLoopAndRunsNextFrameInOrder) {
  engine::testing::Driver d;
  World& w = d.world();
  d.Step();
  // Discards any wake left over from setting up or from the first frame, so that the next check
  // sees only the posts made here.
  TakeWorldWake(w);
  Lines ran;
  // Bound here on the main thread, where the world is current. The worker is not started until the
  // queue is being run.
  std::function<void()> handOff = engine::MainThread::Bind([&] {
    for (const char* label : {"late 1", "late 2"}) engine::MainThread::Post([&ran, label] { ran.push_back(label); });
  });
  // Starting and joining the worker inside a posted function guarantees that its two posts arrive
  // while the queue is being run, with no reliance on timing.
  w.Post([&] {
    ran.push_back("first");
    std::thread worker(handOff);
    worker.join();
  });
  w.Post([&] { ran.push_back("second"); });
  EXPECT_TRUE(TakeWorldWake(w));

  d.Step();
  // The frame takes the queue as it stood at the start: the late posts do not join it, so work
  // that posts more work cannot keep a frame from ending.
  EXPECT_EQ(ran, (Lines{"first", "second"}));
  EXPECT_TRUE(TakeWorldWake(w)) << "posted during the drain, into an empty queue: the loop is woken";
  EXPECT_EQ(w.NextDeadline(), w.realtimeSinceStartup());
  d.Step();
  EXPECT_EQ(ran, (Lines{"first", "second", "late 1", "late 2"}));
}

// A server world and a client world stepped in one process: a handle or a name of one world
// finds nothing in the other, and what a worker posts goes back to the world that handed the
// work off, whichever world is current when the worker posts.
TEST(WorldTest, TwoWorldsSeeNeitherTheObjectsNorTheWorkOfTheOther) {
  engine::testing::MultiDriver worlds(2);
  std::array<engine::Ref<GameObject>, 2> players;
  for (int i = 0; i < 2; ++i) {
    // The current world decides where Create puts the object.
    worlds.MakeCurrent(i);
    players[i] = GameObject::Create("Player" + std::to_string(i));
  }
  EXPECT_FALSE(players[0] == players[1]) << "the first objects of their worlds, in the same slot of each table";

  struct Seen {
    World* world = nullptr;
    bool own = false;
    bool otherByRef = false;
    bool otherByName = false;
  };
  std::array<Seen, 2> seen;
  // Holds the workers back until both have been bound and world 1 is current. If a post went to
  // the current world, worker 0's would land in world 1 and the check below would fail.
  std::latch bothHandedOff(1);
  std::vector<std::thread> workers;
  for (int i = 0; i < 2; ++i) {
    worlds.MakeCurrent(i);
    // Must be called while world i is current, as this is where the work gets its world. The index
    // is captured by value because the loop variable changes.
    workers.emplace_back(engine::MainThread::Bind([&, i] {
      bothHandedOff.wait();
      // This inner function runs later, on the main thread, inside Step. The locals it refers to
      // are still alive then.
      engine::MainThread::Post([&, i] {
        const int other = 1 - i;
        seen[i] = {World::CurrentOrNull(), players[i].Get() != nullptr, players[other].Get() != nullptr,
                   GameObject::Find("Player" + std::to_string(other)) != nullptr};
      });
    }));
  }
  bothHandedOff.count_down();  // world 1 is current while both workers post
  // Both posts are in their queues before the worlds are stepped, so one step is enough to run
  // them.
  for (std::thread& worker : workers) worker.join();
  worlds.Step();
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    // While its posted work runs, each world is the current one, which is why the handles and
    // names above resolve against it.
    EXPECT_EQ(seen[i].world, &worlds.world(i));
    EXPECT_TRUE(seen[i].own);
    EXPECT_FALSE(seen[i].otherByRef);
    EXPECT_FALSE(seen[i].otherByName);
  }
}

// Work that no world handed off has nowhere to go: it is dropped, never run in whichever
// world happens to be current. Work bound to a world that is gone is dropped quietly.
TEST(WorldTest, PostsFromAThreadThatWorksForNoWorldAreDropped) {
  engine::testing::Driver d;
  bool ran = false;
  std::thread unbound([&] { engine::MainThread::Post([&] { ran = true; }); });
  unbound.join();
  std::function<void()> late;
  {
    // The scope is declared after the world and so ends before it. The bound function outlives
    // both and then names a world that no longer exists.
    engine::testing::TestWorld gone;
    World::Scope scope(gone.world());
    late = engine::MainThread::Bind([&] { engine::MainThread::Post([&] { ran = true; }); });
  }
  std::thread afterItsWorld(late);
  afterItsWorld.join();
  // Anything wrongly queued in this world would have run within these two frames.
  d.Steps(2);
  EXPECT_FALSE(ran);
  // One error, from the thread that was never bound. The post bound to the destroyed world is
  // dropped without a message, so the count stays at 1.
  EXPECT_EQ(d.capture().Count(engine::LogSeverity::Error, "works for no world"), 1u);
}

TEST(WorldTest, PhaseCallbacksRunAtTheirPointsOfTheFrame) {
  engine::testing::Driver d;
  Trace().clear();
  GameObject::Create("A")->AddComponent<Recorder>();
  using engine::FramePhase;
  // Registered in an order unlike that of the frame, so the trace can only come out right if the
  // phase decides and not the order of registration.
  const std::vector<std::pair<FramePhase, const char*>> phases = {
      {FramePhase::SceneChanges, "scenes"},   {FramePhase::Render, "render"},
      {FramePhase::Input, "input"},           {FramePhase::NetworkDrain, "network"},
      {FramePhase::AsyncOperations, "async"}, {FramePhase::PhysicsSimulate, "simulate"},
      {FramePhase::PhysicsReports, "reports"}, {FramePhase::Navigation, "navigation"},
      {FramePhase::Animation, "animation"},   {FramePhase::ReplicationFlush, "replication"},
  };
  std::vector<World::PhaseToken> tokens;
  for (auto [phase, label] : phases)
    tokens.push_back(d.world().AddPhaseCallback(phase, [label = std::string(label)] { Trace().push_back(label); }));
  // Destroy waits for the end of the frame: the component still gets Start and every update, and
  // goes after the render phase but before the scene changes.
  engine::Object::Destroy(GameObject::Create("Doomed")->AddComponent<RecorderB>());
  Trace().clear();
  // Exactly one fixed step, so the simulate and reports callbacks appear once, after all
  // FixedUpdate hooks.
  d.Step(0.02);
  EXPECT_EQ(Trace(), (Lines{"input", "network", "async", "Start A", "Start Doomed.B", "FixedUpdate A",
                            "FixedUpdate Doomed.B", "simulate", "reports", "Update A", "Update Doomed.B", "navigation",
                            "animation", "LateUpdate A", "LateUpdate Doomed.B", "replication", "render",
                            "OnDisable Doomed.B", "OnDestroy Doomed.B", "scenes"}));
  // The tokens are all that is needed to remove the callbacks; the frame below must run without
  // them.
  for (auto token : tokens) d.world().RemovePhaseCallback(token);
  Trace().clear();
  d.Step(0.0);
  EXPECT_EQ(Trace(), (Lines{"Update A", "LateUpdate A"}));
}

TEST(WorldTest, PhaseCallbacksMayAddAndRemoveCallbacksWhileRunning) {
  engine::testing::Driver d;
  World& w = d.world();
  Lines calls;
  // Declared first and captured by reference, because the token is known only after
  // AddPhaseCallback has returned. The callback reads it later, when it runs.
  World::PhaseToken self = 0;
  // A string of 100 characters is too long for the usual in-place buffer, so its text is on the
  // heap. Reading it again after the removal shows that the running callback's captures are still
  // alive.
  self = w.AddPhaseCallback(engine::FramePhase::Render, [&, big = std::string(100, 'x')] {
    calls.push_back("self " + std::to_string(big.size()));
    w.RemovePhaseCallback(self);  // removes itself while running
    // Many additions at once make the list of callbacks likely to grow and move its storage while
    // one of them is running.
    for (int i = 0; i < 20; ++i) w.AddPhaseCallback(engine::FramePhase::Render, [&calls] { calls.push_back("added"); });
    calls.push_back("still here " + std::to_string(big.size()));
  });
  d.Step();
  EXPECT_EQ(calls, (Lines{"self 100", "still here 100"}));
  calls.clear();
  d.Step();
  // Exactly 20 also shows that the first callback did not run again after removing itself.
  EXPECT_EQ(calls.size(), 20u) << "the added ones run from the next frame";
}

TEST(WorldTest, RealtimeLoopSleepsUntilWokenAndStopsAfterQuit) {
  auto clock = std::make_shared<engine::ManualClock>();
  engine::WorldOptions options;
  options.clock = clock;  // never moves: only a wake can end a wait
  World world(options);
  World::Scope scope(world);
  // Atomic because the loop's thread counts the frames while the waker thread reads them.
  std::atomic<int> frames{0};
  // Scene changes come last in the frame, so a count of 1 means that the first frame has already
  // passed the point where posted work is taken.
  world.AddPhaseCallback(engine::FramePhase::SceneChanges, [&] { ++frames; });
  std::thread waker([&world, &frames] {
    // Posted before the first frame has taken its posted work, both would run in that frame
    // and leave no wait to end: wait for a phase that comes after it.
    for (int i = 0; i < 30000 && frames.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    world.Post([] {});  // wakes the loop for a frame
    // Quit acts on the current world, so it is posted to run on the loop's thread and is not
    // called from this one.
    world.Post([] { Application::Quit(); });
  });
  const int code = engine::RealtimeLoop(world).Run();
  waker.join();
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(world.hasQuit());
  // Two frames when both posts are taken together, three when the loop wakes for the empty one
  // before the quit has been posted.
  EXPECT_GE(frames.load(), 2) << "the first frame, then one for the posted work";
  EXPECT_LE(frames.load(), 3);
}

TEST(WorldTest, NextDeadlineCoversRoutinesDestroysAndRequests) {
  engine::testing::Driver d;
  World& w = d.world();
  // With nothing pending the deadline is infinite, which lets a loop sleep until it is woken.
  EXPECT_TRUE(std::isinf(w.NextDeadline()));
  w.RequestWakeAt(5.0);
  EXPECT_DOUBLE_EQ(w.NextDeadline(), 5.0);
  auto* r = GameObject::Create("A")->AddComponent<Plain>();
  // The lambda object is gone as soon as this statement ends. That is fine only because it
  // captures nothing the suspended routine could still refer to.
  r->StartCoroutine([]() -> engine::Routine { co_await engine::WaitForSecondsRealtime(2.0f); }());
  // The earliest of all sources counts: the routine at 2 s comes before the request at 5 s.
  EXPECT_DOUBLE_EQ(w.NextDeadline(), 2.0);
  engine::Object::Destroy(r->gameObject(), 0.1f);
  // A delayed destroy counts in game time. It is compared with a tolerance because the float 0.1f
  // is not exactly the double 0.1.
  EXPECT_NEAR(w.NextDeadline(), 0.1, 1e-6);
  d.SetTimeScale(0);
  EXPECT_DOUBLE_EQ(w.NextDeadline(), 2.0) << "game-time deadlines never come while paused";
  d.SetTimeScale(1);
  d.AdvanceRealTime(6.0);
  // Real time is now past the routine at 2 s and the request at 5 s, and 0.2 s of game time passes
  // the destroy at 0.1 s, so nothing is left.
  d.Step(0.2);
  EXPECT_TRUE(std::isinf(w.NextDeadline())) << "all met";
}

// Wake requests come in any order and, from code that asks every frame, again and again:
// the earliest one not yet met is the deadline, and each is met once its time has passed.
TEST(WorldTest, WakeRequestsAreMetEarliestFirstWhateverOrderTheyCameIn) {
  engine::testing::Driver d;
  World& w = d.world();
  // Times given twice are deliberate: both requests for 3 s must be met together, or the second
  // would still be the deadline at 3.5 s.
  for (double at : {7.0, 3.0, 5.0, 3.0, 7.0}) w.RequestWakeAt(at);
  struct Case {
    double advanceTo;
    double next;
  };
  // A request is met when its time is reached exactly: at 5.0 the one for 5 s is gone and the next
  // is 7. At 6.9 nothing new is due and the deadline stays.
  for (const Case& c : {Case{1.0, 3.0}, Case{3.5, 5.0}, Case{5.0, 7.0}, Case{6.9, 7.0}}) {
    SCOPED_TRACE(c.advanceTo);
    // The driver takes an amount and not a time, so the current reading is subtracted. The step of
    // 0 that follows lets a frame meet the requests without moving the clock.
    d.AdvanceRealTime(c.advanceTo - w.realtimeSinceStartup());
    d.Step(0);
    EXPECT_DOUBLE_EQ(w.NextDeadline(), c.next);
  }
  w.RequestWakeAt(6.95);  // already past by the next frame's end
  // Not a number compares false with everything and so has no place in the order. The request must
  // leave the earliest deadline unchanged.
  w.RequestWakeAt(std::nan(""));
  EXPECT_DOUBLE_EQ(w.NextDeadline(), 6.95);
  // From 6.9 to 7.1, past the new request at 6.95 and both of those at 7.
  d.AdvanceRealTime(0.2);
  d.Step(0);
  EXPECT_TRUE(std::isinf(w.NextDeadline()));
}

// The counter is shared by all worlds, while the names belong to one instance. It shows how many
// instances were destroyed without holding on to any of them.
struct Registry {
  std::vector<std::string> names;
  static inline int destroyed = 0;
  ~Registry() { ++destroyed; }
};
engine::WorldLocal<Registry> registry;
// A pointer slot reads null in a world that has not set it. It does not own its object; the world
// does.
engine::WorldLocal<GameObject*> instance;

TEST(WorldTest, WorldLocalsArePerWorldAndDieWithTheirWorld) {
  // The counter is static and outlasts a test run, so it starts from 0 here for the test to be
  // repeatable.
  Registry::destroyed = 0;
  {
    engine::testing::MultiDriver md(2);
    md.MakeCurrent(0);
    registry.Get().names.push_back("server");
    instance.Get() = GameObject::Create("ServerThing");
    md.MakeCurrent(1);
    EXPECT_TRUE(registry.Get().names.empty());
    EXPECT_EQ(instance.Get(), nullptr);
    registry.Get().names.push_back("client");
    // Passing a world reads its value without making it current: world 1 is still the current one
    // on the next line.
    EXPECT_EQ(registry.Get(md.world(0)).names, (std::vector<std::string>{"server"}));
    EXPECT_EQ(GameObject::Find("ServerThing"), nullptr) << "objects belong to their world";
    // Steps both worlds and then leaves world 1 current again, so each frame count is read in its
    // own world.
    md.Step();
    EXPECT_EQ(engine::Time::frameCount(), 1);
    md.MakeCurrent(0);
    EXPECT_EQ(engine::Time::frameCount(), 1);
    EXPECT_EQ(GameObject::Find("ServerThing"), instance.Get());
  }
  // One registry for each of the two worlds, destroyed with them at the end of the block.
  EXPECT_EQ(Registry::destroyed, 2);
}

TEST(WorldTest, EachWorldDrawsItsOwnSeededSequence) {
  std::vector<float> first, second;
  {
    engine::testing::Driver d;
    for (int i = 0; i < 5; ++i) first.push_back(engine::Random::value());
    // The new world becomes current while the first is still alive. If both drew from one
    // generator, these values would continue the first sequence and not repeat it.
    engine::testing::Driver nested;  // a second world with the same seed
    for (int i = 0; i < 5; ++i) second.push_back(engine::Random::value());
  }
  EXPECT_EQ(first, second);
  engine::testing::Driver d;
  for (int i = 0; i < 200; ++i) {
    // Points inside a shape may lie on its edge but not beyond it; those on the sphere, and the
    // rotations, must have length 1 within float error.
    EXPECT_LE(engine::Random::insideUnitSphere().sqrMagnitude(), 1.0f);
    EXPECT_LE(engine::Random::insideUnitCircle().sqrMagnitude(), 1.0f);
    EXPECT_NEAR(engine::Random::onUnitSphere().magnitude(), 1.0f, 1e-5f);
    const engine::Quaternion q = engine::Random::rotation();
    EXPECT_NEAR(engine::Quaternion::Dot(q, q), 1.0f, 1e-5f);
    const int k = engine::Random::Range(3, 6);
    // The integer range leaves out its upper end: only 3, 4 and 5 may come up.
    EXPECT_TRUE(k >= 3 && k < 6);
  }
  // Seeding again with the same number restarts the sequence, so the first draw after each call
  // must be the same.
  engine::Random::InitState(7);
  const float a = engine::Random::Fraction();
  engine::Random::InitState(7);
  EXPECT_EQ(engine::Random::Fraction(), a);
}

TEST(SceneTest, OnlyRootObjectsSurviveThroughThePersistentScene) {
  engine::testing::Driver d;
  World& w = d.world();
  Trace().clear();
  GameObject* keeper = GameObject::Create("Keeper");
  keeper->AddComponent<Recorder>();
  // Never marked itself: it reaches the persistent scene only because its root does.
  GameObject* child = GameObject::Create("Child", keeper->transform());
  GameObject* loose = GameObject::Create("Loose");
  GameObject* nested = GameObject::Create("Nested", loose->transform());
  engine::Object::DontDestroyOnLoad(keeper);
  engine::Object::DontDestroyOnLoad(nested);  // not a root: refused
  EXPECT_EQ(d.capture().Count(engine::LogSeverity::Warning, "root objects"), 1u);
  EXPECT_EQ(keeper->scene(), w.persistentScene());
  EXPECT_EQ(child->scene(), w.persistentScene()) << "the subtree moves along";
  EXPECT_EQ(w.persistentScene().name(), "DontDestroyOnLoad");

  const engine::Scene old = w.activeScene();
  EXPECT_EQ(loose->scene(), old);
  const engine::Scene level = w.CreateScene("Level", "Scenes/Level.scene", 3);
  EXPECT_TRUE(w.SetActiveScene(level));
  // The persistent scene can neither become the active one nor is it counted: the two scenes below
  // are the original and the new level.
  EXPECT_FALSE(w.SetActiveScene(w.persistentScene()));
  EXPECT_EQ(w.sceneCount(), 2);
  EXPECT_EQ(w.GetSceneAt(1), level);
  EXPECT_EQ(level.path(), "Scenes/Level.scene");
  EXPECT_EQ(level.buildIndex(), 3);
  EXPECT_TRUE(level.isLoaded());
  EXPECT_EQ(GameObject::Create("New")->scene(), level) << "new objects go to the active scene";

  // Handles, since the raw pointers dangle once the scene has been removed. Each one compares
  // equal to null when its object is gone.
  engine::Ref<GameObject> looseRef = loose, nestedRef = nested;
  w.RemoveScene(old);
  EXPECT_EQ(looseRef, nullptr);
  EXPECT_EQ(nestedRef, nullptr);
  // The scene value is itself a handle: it outlives the scene and can still be asked, and then
  // reports that it is not valid.
  EXPECT_FALSE(old.IsValid());
  EXPECT_EQ(old.name(), "");
  EXPECT_EQ(GameObject::Find("Child"), child);
  EXPECT_EQ(w.sceneCount(), 1);

  std::vector<GameObject*> roots;
  w.persistentScene().GetRootGameObjects(roots);
  // Only the keeper is listed, as its child is not a root. Nested, whose request was refused, went
  // with the old scene.
  EXPECT_EQ(roots, (std::vector<GameObject*>{keeper}));

  // A child moved under an object of another scene moves to that scene.
  GameObject* traveller = GameObject::Create("Traveller");
  traveller->transform()->SetParent(child->transform());
  EXPECT_EQ(traveller->scene(), w.persistentScene());

  // Moves the whole subtree and is the way out of the persistent scene. From here on the keeper
  // lives and dies with the level.
  w.MoveGameObjectToScene(keeper, level);
  EXPECT_EQ(child->scene(), level);
  // This removes the active scene, and the only one counted, so the world has to make a new one
  // for later objects to go to.
  w.RemoveScene(level);
  EXPECT_EQ(GameObject::Find("Keeper"), nullptr);
  EXPECT_TRUE(w.activeScene().IsValid()) << "a fresh scene takes over";
  EXPECT_NE(w.activeScene(), level);
}

TEST(SceneTest, ObjectsOfAnUnloadedSceneSleepUntilItLoads) {
  engine::testing::Driver d;
  World& w = d.world();
  Trace().clear();
  // Created as not loaded, so that objects can be put together in it before any of their hooks
  // run.
  const engine::Scene loading = w.CreateScene("Next", "Scenes/Next.scene", 1, /*loaded=*/false);
  GameObject* a = GameObject::Create("A", loading);
  a->AddComponent<Recorder>();
  GameObject::Create("A1", a->transform())->AddComponent<Recorder>();
  GameObject* b = GameObject::Create("B", loading);
  b->AddComponent<Recorder>();
  EXPECT_TRUE(Trace().empty());
  // The object's own flag stays true while the hierarchy counts as inactive: the unloaded scene
  // acts like an inactive parent and leaves the flags alone.
  EXPECT_FALSE(a->activeInHierarchy());
  EXPECT_TRUE(a->activeSelf());
  EXPECT_FALSE(w.SetActiveScene(loading));
  EXPECT_EQ(GameObject::Find("A"), nullptr);
  d.Step();
  EXPECT_TRUE(Trace().empty()) << "nothing in it runs";

  // A sleeping object works as a template.
  GameObject* copy = engine::Object::Instantiate(b);
  EXPECT_EQ(copy->scene(), w.activeScene());
  EXPECT_EQ(Trace(), (Lines{"Awake B", "OnEnable B"}));
  Trace().clear();

  w.SetSceneLoaded(loading, true);
  // Loading wakes the roots in order and each parent before its child, with Awake and OnEnable of
  // one object done before the next begins.
  EXPECT_EQ(Trace(), (Lines{"Awake A", "OnEnable A", "Awake A1", "OnEnable A1", "Awake B", "OnEnable B"}));
  EXPECT_TRUE(w.SetActiveScene(loading));
  Trace().clear();
  w.SetSceneLoaded(loading, false);
  // Unloading this way only disables: there is no OnDestroy, and the objects can be enabled again.
  EXPECT_EQ(Trace(), (Lines{"OnDisable A", "OnDisable A1", "OnDisable B"}));
  // Moving the root takes A1 along. Both have been awake before, so they get OnEnable and no
  // second Awake, with the child last.
  w.MoveGameObjectToScene(a, w.persistentScene());
  EXPECT_EQ(Trace().back(), "OnEnable A1") << "moving out of the unloaded scene wakes it";
}

}  // namespace
}  // namespace coretest
