// Loading and unloading scenes: timing at the end of the frame, what survives, the order of
// hooks and events, last-request-wins, and the unload errors.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/clock.h"
#include "engine/core/object.h"
#include "engine/core/realtime_loop.h"
#include "engine/core/world.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_registry.h"
#include "scene_test_support.h"

namespace scenetest {
namespace {

using engine::GameObject;
using engine::LoadSceneMode;
using engine::Object;
using engine::Ref;
using engine::Scene;
using engine::SceneManager;
using engine::SceneRegistry;

// Drives scene loading and unloading one frame at a time and compares what happened with an
// expected list of lines. Registered builders fill the scenes with Tracer objects, whose hooks
// write to the same shared trace as the handlers from TraceSceneEvents, so hooks and events show
// up in one order. Requests made between steps wait for the next Step of the driver, which applies
// them. Most tests therefore load, step until the first Start calls are done, clear the trace,
// make the request and step again. A trace that is not cleared at that point carries setup lines
// into the comparison.
constexpr LoadSceneMode kSingle = LoadSceneMode::Single;
constexpr LoadSceneMode kAdditive = LoadSceneMode::Additive;

// A: "A1" (traced, with a child "A1c") and "Loose"; B: "B1"; C: "C1".
void RegisterScenes() {
  // Registration order sets the build index, so A is 0, B is 1 and C is 2.
  // EventsCarryTheScenesInvolved relies on B being 1.
  SceneRegistry::Register("A", [] {
    GameObject* a1 = GameObject::Create("A1");
    // Only A1 is traced, so A1c and Loose never add lines. Giving either a Tracer would change
    // each expected trace in which A is loaded or destroyed.
    a1->AddComponent<Tracer>();
    GameObject::Create("A1c", a1->transform());
    GameObject::Create("Loose");
  });
  SceneRegistry::Register("B", [] { GameObject::Create("B1")->AddComponent<Tracer>(); });
  SceneRegistry::Register("C", [] { GameObject::Create("C1")->AddComponent<Tracer>(); });
}

// One row of the table. A is loaded before every case, so alsoLoaded names only the extra scenes.
struct LoadCase {
  const char* name;
  std::vector<std::string> alsoLoaded;  // additively, before the requests
  std::vector<std::pair<std::string, LoadSceneMode>> requests;  // all in one frame
  Lines scenes;                         // loaded afterwards, in order
  std::string active;
  Lines trace;                          // hooks and events of the frame that applies them
};

TEST(SceneLoadTest, RequestsTakeEffectAtTheEndOfTheFrame) {
  const Lines destroyA = {"OnDisable A1", "OnDestroy A1"};
  // Joins several lists into one, since a braced list of strings can't splice in destroyA.
  auto concat = [](std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  // A single load is traced in a fixed order: old objects are destroyed, new ones are built and
  // woken, and only then come the unloaded, active and loaded events. With A and B loaded and C
  // requested, A1 and B1 go first, C1 wakes, then "unloaded A", "unloaded B", "active A -> C" and
  // "loaded C Single" follow.
  const std::vector<LoadCase> cases = {
      {"single", {}, {{"B", kSingle}}, {"B"}, "B",
       concat({destroyA, {"Awake B1", "OnEnable B1", "unloaded A", "active A -> B", "loaded B Single"}})},
      {"additive", {}, {{"B", kAdditive}}, {"A", "B"}, "A", {"Awake B1", "OnEnable B1", "loaded B Additive"}},
      {"single replaces every loaded scene", {"B"}, {{"C", kSingle}}, {"C"}, "C",
       concat({destroyA, {"OnDisable B1", "OnDestroy B1", "Awake C1", "OnEnable C1", "unloaded A", "unloaded B",
                          "active A -> C", "loaded C Single"}})},
      {"the last single request wins", {}, {{"B", kSingle}, {"C", kSingle}}, {"C"}, "C",
       concat({destroyA, {"Awake C1", "OnEnable C1", "unloaded A", "active A -> C", "loaded C Single"}})},
      {"a single request cancels an earlier additive one", {}, {{"B", kAdditive}, {"C", kSingle}}, {"C"}, "C",
       concat({destroyA, {"Awake C1", "OnEnable C1", "unloaded A", "active A -> C", "loaded C Single"}})},
      {"an additive request after a single one", {}, {{"B", kSingle}, {"C", kAdditive}}, {"B", "C"}, "B",
       concat({destroyA, {"Awake B1", "OnEnable B1", "unloaded A", "active A -> B", "loaded B Single", "Awake C1",
                          "OnEnable C1", "loaded C Additive"}})},
      {"two additive requests", {}, {{"B", kAdditive}, {"C", kAdditive}}, {"A", "B", "C"}, "A",
       {"Awake B1", "OnEnable B1", "loaded B Additive", "Awake C1", "OnEnable C1", "loaded C Additive"}},
      {"reloading the loaded scene makes a new one", {}, {{"A", kSingle}}, {"A"}, "A",
       concat({destroyA, {"Awake A1", "OnEnable A1", "unloaded A", "active A -> A", "loaded A Single"}})},
      {"an unknown name is no request", {}, {{"B", kSingle}, {"Nope", kSingle}}, {"B"}, "B",
       concat({destroyA, {"Awake B1", "OnEnable B1", "unloaded A", "active A -> B", "loaded B Single"}})},
  };

  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new driver per case brings a new world with an empty registry, so the same names can be
    // registered again.
    engine::testing::Driver d;
    RegisterScenes();
    SceneManager::LoadScene("A");
    for (const std::string& name : c.alsoLoaded) SceneManager::LoadScene(name, kAdditive);
    d.Step();
    GameObject* keeper = GameObject::Create("Keeper");
    GameObject* keeperChild = GameObject::Create("KeeperChild", keeper->transform());
    // The tracer sits on the child so that a load which disabled or destroyed it would add a line
    // and break the trace comparison.
    keeperChild->AddComponent<Tracer>();
    Object::DontDestroyOnLoad(keeper);
    // A Ref compares equal to null once its object is destroyed, so it can be tested after the
    // load. It also tells the old A1 from the new one when A is reloaded, where Find alone would
    // succeed either way.
    const Ref<GameObject> oldA1 = GameObject::Find("A1");
    const Scene oldA = SceneManager::GetSceneByName("A");
    // The loaded objects get their Start in this second frame. Without it "Start A1" and "Start
    // KeeperChild" would land in the frame being checked.
    d.Step();
    TraceSceneEvents();
    Trace().clear();

    bool singleRequested = false;
    for (const auto& [name, mode] : c.requests) {
      SceneManager::LoadScene(name, mode);
      // Any registered single request removes A, even if a later request decides which scene ends
      // up loaded. "Nope" is left out because an unknown name changes nothing.
      singleRequested |= mode == kSingle && name != "Nope";
    }
    Lines before = {"A"};
    before.insert(before.end(), c.alsoLoaded.begin(), c.alsoLoaded.end());
    EXPECT_EQ(LoadedSceneNames(), before) << "nothing changes before the end of the frame";
    EXPECT_TRUE(Trace().empty());

    d.Step();
    EXPECT_EQ(Trace(), c.trace);
    EXPECT_EQ(LoadedSceneNames(), c.scenes);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), c.active);
    // Holds in both directions: the old A1 must be gone after a single load and must still live
    // after purely additive ones.
    EXPECT_EQ(oldA1 == nullptr, singleRequested);
    EXPECT_EQ(oldA.IsValid(), !singleRequested) << "a replaced scene is gone";
    // The first letter of each object is the name of its scene, so "B1" must be found exactly when
    // "B" is among the expected scenes.
    for (const char* object : {"A1", "B1", "C1"}) {
      const bool loaded = std::find(c.scenes.begin(), c.scenes.end(), std::string(1, object[0])) != c.scenes.end();
      EXPECT_EQ(GameObject::Find(object) != nullptr, loaded) << object;
    }
    // Loose has no tracer, so this is the check that untraced roots are removed, or rebuilt, along
    // with A1.
    EXPECT_EQ(GameObject::Find("Loose") != nullptr, GameObject::Find("A1") != nullptr);
    EXPECT_EQ(GameObject::Find("Keeper/KeeperChild"), keeperChild) << "a persistent root keeps its children";
    EXPECT_EQ(keeperChild->scene(), d.world().persistentScene());
    // The comparison yields 0 or 1, so one error is expected for the unknown name and none in the
    // other cases. The std::string makes it compare text and not pointers.
    EXPECT_EQ(d.capture().Count(engine::LogSeverity::Error),
              std::size_t(c.name == std::string("an unknown name is no request")));

    Trace().clear();
    d.Step();
    Lines starts;
    // Each expected Start is derived from an Awake line: "Awake B1" loses its six-character prefix
    // and becomes "Start B1". Since the whole trace is compared, a late scene event or a second
    // Awake would fail here too.
    for (const std::string& line : c.trace)
      if (line.rfind("Awake ", 0) == 0) starts.push_back("Start " + line.substr(6));
    EXPECT_EQ(Trace(), starts) << "the new objects start in the next frame";
  }
}

// Asks for a load and a destroy from its Update, once.
class LoadFromUpdate : public engine::Behaviour {
  KORVANE_TYPE(LoadFromUpdate, engine::Behaviour, "SceneTest.LoadFromUpdate")

 public:
  // Must be set before the first Update, which passes it to Destroy. The test sets it right after
  // AddComponent, before any frame runs.
  GameObject* doomed = nullptr;

 protected:
  void Update() override {
    if (requested_) return;
    requested_ = true;
    SceneManager::LoadScene("B");
    Object::Destroy(doomed);
    // Written after both requests, to show that the active scene is still the old one within the
    // same Update.
    Trace().push_back(std::string("requested; active is ") + SceneManager::GetActiveScene().name());
  }
  void LateUpdate() override {
    if (!requested_ || reported_) return;
    reported_ = true;
    Trace().push_back("LateUpdate sees " + SceneManager::GetActiveScene().name());
  }

 private:
  bool requested_ = false;
  bool reported_ = false;
};

TEST_F(SceneFixture, ARequestFromUpdateRunsAfterTheDeferredDestroysOfThatFrame) {
  RegisterScenes();
  SceneManager::LoadScene("A");
  // The first step loads A, the second runs the Start of A1, which would otherwise appear in the
  // trace below.
  d.Steps(2);
  GameObject* doomed = GameObject::Create("Doomed");
  doomed->AddComponent<Tracer>();
  GameObject::Create("Requester")->AddComponent<LoadFromUpdate>()->doomed = doomed;
  Trace().clear();
  d.Step();
  // Both requests are deferred, but not to the same point: Doomed goes after LateUpdate, and only
  // then is A torn down and B built. The requester lives in A and has no tracer, so it disappears
  // without a line. Scene events are missing because this test doesn't subscribe to them.
  EXPECT_EQ(Trace(), (Lines{"Start Doomed", "requested; active is A", "LateUpdate sees A", "OnDisable Doomed",
                            "OnDestroy Doomed", "OnDisable A1", "OnDestroy A1", "Awake B1", "OnEnable B1"}));
  EXPECT_EQ(LoadedSceneNames(), (Lines{"B"}));
}

// Registers the world's first scene and asks for it from Update: the scene manager joins
// the frame at that point and must still apply the request at the end of this frame.
class FirstSceneFromUpdate : public engine::Behaviour {
  KORVANE_TYPE(FirstSceneFromUpdate, engine::Behaviour, "SceneTest.FirstSceneFromUpdate")

 protected:
  void Update() override {
    // The starter outlives the load, so without this guard a later frame would register the same
    // names and request B again.
    if (done_) return;
    done_ = true;
    RegisterScenes();
    SceneManager::LoadScene("B");
  }

 private:
  bool done_ = false;
};

TEST_F(SceneFixture, TheFirstRequestOfAWorldAppliesInTheFrameItWasMade) {
  GameObject* starter = GameObject::Create("Starter");
  starter->AddComponent<FirstSceneFromUpdate>();
  engine::Object::DontDestroyOnLoad(starter);
  // A single step, so a request put off to the next frame would leave B out of the list.
  d.Step();
  EXPECT_EQ(LoadedSceneNames(), (Lines{"B"}));
}

TEST_F(SceneFixture, EventsCarryTheScenesInvolved) {
  RegisterScenes();
  SceneManager::LoadScene("A");
  d.Step();
  const Scene a = SceneManager::GetActiveScene();
  std::vector<std::pair<Scene, LoadSceneMode>> loaded;
  std::vector<Scene> unloaded;
  std::vector<std::pair<Scene, Scene>> changed;
  SceneManager::sceneLoaded().Subscribe([&](Scene s, LoadSceneMode m) { loaded.emplace_back(s, m); });
  SceneManager::sceneUnloaded().Subscribe([&](Scene s) { unloaded.push_back(s); });
  SceneManager::activeSceneChanged().Subscribe([&](Scene from, Scene to) { changed.emplace_back(from, to); });

  SceneManager::LoadScene("B", kAdditive);
  d.Step();
  const Scene b = SceneManager::GetSceneByName("B");
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0].first, b);
  EXPECT_EQ(loaded[0].second, kAdditive);
  EXPECT_EQ(b.buildIndex(), 1);
  EXPECT_TRUE(changed.empty()) << "an additive load keeps the active scene";

  // Switching the active scene is announced at once, and only when it changes.
  EXPECT_TRUE(SceneManager::SetActiveScene(b));
  // Asking for the scene that is already active succeeds but raises no event.
  EXPECT_TRUE(SceneManager::SetActiveScene(b));
  // The persistent scene and an invalid handle are refused, so the four calls here add just one
  // entry to changed.
  EXPECT_FALSE(SceneManager::SetActiveScene(d.world().persistentScene()));
  EXPECT_FALSE(SceneManager::SetActiveScene(Scene()));
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0], std::make_pair(a, b));
  // New objects go to the new active scene straight away, with no frame in between.
  EXPECT_EQ(GameObject::Create("Fresh")->scene(), b);

  SceneManager::LoadScene("C");
  d.Step();
  const Scene c = SceneManager::GetActiveScene();
  EXPECT_EQ(c.name(), "C");
  // The order is that of loading, not active scene first: B is active here, yet A is reported
  // before it. The handles still compare equal to a and b although both scenes are gone by now.
  EXPECT_EQ(unloaded, (std::vector<Scene>{a, b}));
  EXPECT_FALSE(a.IsValid());
  ASSERT_EQ(changed.size(), 2u);
  EXPECT_EQ(changed[1], std::make_pair(b, c));
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[1], std::make_pair(c, kSingle));
  EXPECT_EQ(SceneManager::sceneCount(), 1);
  EXPECT_EQ(SceneManager::GetSceneAt(0), c);
  // An index past the end gives an invalid handle.
  EXPECT_FALSE(SceneManager::GetSceneAt(1).IsValid());
}

// Creates another root object from its Awake.
class Spawner : public engine::Behaviour {
  KORVANE_TYPE(Spawner, engine::Behaviour, "SceneTest.Spawner")

 protected:
  // Runs inside AddComponent, while the builder of the scene is still working, so Spawned is
  // created during the build as well.
  void Awake() override { GameObject::Create("Spawned"); }
};

TEST_F(SceneFixture, WhatABuildCreatesBelongsToTheSceneBeingBuilt) {
  RegisterScenes();
  Scene seenByBuilder, activeInBuilder;
  // This form of builder receives the scene being built. Both handles are kept so they can be
  // compared once the load is over.
  SceneRegistry::Register("Extra", [&](Scene scene) {
    seenByBuilder = scene;
    activeInBuilder = SceneManager::GetActiveScene();
    GameObject::Create("Made")->AddComponent<Spawner>();
  });
  SceneManager::LoadScene("A");
  d.Steps(2);
  const Scene a = SceneManager::GetActiveScene();
  TraceSceneEvents();
  Trace().clear();
  SceneManager::LoadScene("Extra", kAdditive);
  d.Step();
  const Scene extra = SceneManager::GetSceneByName("Extra");
  EXPECT_EQ(seenByBuilder, extra);
  // Extra counts as active during its own build even though it is loaded additively, and that is
  // what puts objects from a plain Create into it.
  EXPECT_EQ(activeInBuilder, extra);
  EXPECT_EQ(GameObject::Find("Made")->scene(), extra);
  EXPECT_EQ(GameObject::Find("Spawned")->scene(), extra);
  EXPECT_EQ(SceneManager::GetActiveScene(), a) << "the active scene is given back";
  // Made and Spawned have no tracer, so the load event is the only line.
  EXPECT_EQ(Trace(), (Lines{"loaded Extra Additive"})) << "no change of the active scene was announced";
}

TEST_F(SceneFixture, AScenesOwnStartUpCanRequestTheNextSceneForTheNextFrame) {
  RegisterScenes();
  SceneRegistry::Register("Boot", [] {
    GameObject* loader = GameObject::Create("Loader");
    // On an active object AddComponent would run Awake at once, with next still empty, and
    // Forwarder would request nothing. Switching the object off first delays Awake until
    // SetActive(true), when next is set.
    loader->SetActive(false);
    loader->AddComponent<Forwarder>()->next = "B";
    loader->SetActive(true);
  });
  // Subscribed before the first load, so the handover from the start-up scene is traced too.
  TraceSceneEvents();
  SceneManager::LoadScene("Boot");
  // Boot's Awake asks for B while this frame's loads are being applied. The request waits for the
  // next frame, so Boot is loaded on its own for one frame.
  d.Step();
  EXPECT_EQ(LoadedSceneNames(), (Lines{"Boot"}));
  d.Step();
  EXPECT_EQ(LoadedSceneNames(), (Lines{"B"}));
  // The world's empty start-up scene was never loaded, so its end is not announced.
  EXPECT_EQ(Trace(), (Lines{"active Untitled -> Boot", "loaded Boot Single", "Awake B1",
                            "OnEnable B1", "unloaded Boot", "active Boot -> B", "loaded B Single"}));
}

// Ends the program from its Start.
class QuitOnStart : public engine::Behaviour {
  KORVANE_TYPE(QuitOnStart, engine::Behaviour, "SceneTest.QuitOnStart")

 protected:
  void Start() override { engine::Application::Quit(); }
};

TEST(SceneLoadTest, AnIdleLoopRunsTheFrameThatStartsALoadedSceneAtOnce) {
  auto clock = std::make_shared<engine::ManualClock>();
  engine::WorldOptions options;
  options.clock = clock;  // never moves: only a wake can end a wait
  engine::World world(options);
  engine::World::Scope scope(world);
  // The Start that quits is due one frame after the load, so Run returns only if the loop goes on
  // to that frame.
  SceneRegistry::Register("Quitting", [] { GameObject::Create("Quitter")->AddComponent<QuitOnStart>(); });
  SceneManager::LoadScene("Quitting");
  std::atomic<bool> ended{false}, rescued{false};
  // Keeps a sleeping loop from hanging the test run. It polls 30000 times with at least a
  // millisecond between, so it steps in after 30 seconds or more.
  std::thread watchdog([&] {
    for (int i = 0; i < 30000 && !ended.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (ended.load()) return;
    rescued = true;
    // Posting wakes the loop and lets it run Quit itself, so Run returns and the test can report
    // the failure.
    world.Post([] { engine::Application::Quit(); });
  });
  engine::RealtimeLoop(world).Run();
  // Lets the watchdog stop at its next poll and not sit out its full time. The join must follow
  // before the locals it captures by reference go out of scope.
  ended = true;
  watchdog.join();
  EXPECT_FALSE(rescued) << "the loop slept with the loaded scene's Start due";
}

TEST_F(SceneFixture, ThrowingBuildersAndHandlersAreLoggedAndTheChangesComplete) {
  RegisterScenes();
  SceneRegistry::Register("Broken", [] {
    // Created before the throw, to show that a failed build keeps what it has made so far.
    GameObject::Create("Half");
    throw std::runtime_error("bad content");
  });
  SceneManager::sceneLoaded().Subscribe([](Scene, LoadSceneMode) { throw std::runtime_error("boom"); });
  SceneManager::LoadScene("Broken");
  SceneManager::LoadScene("B", kAdditive);
  d.Step();
  EXPECT_EQ(d.capture().Count(engine::LogSeverity::Error, "bad content"), 1u);
  // The handler throws once for each scene, so two errors show that the first one didn't stop the
  // second request.
  EXPECT_EQ(d.capture().Count(engine::LogSeverity::Error, "A sceneLoaded handler threw: boom"), 2u);
  EXPECT_EQ(LoadedSceneNames(), (Lines{"Broken", "B"}));
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Broken");
  EXPECT_NE(GameObject::Find("Half"), nullptr);
}

// ---- unloading ---------------------------------------------------------------------------

TEST(SceneUnloadTest, UnloadingASceneThatIsNotLoadedThrows) {
  // Setup and call are kept apart so that an exception from the setup can't pass for the expected
  // one.
  struct Case {
    const char* name;
    std::function<void(engine::testing::Driver&)> setup;
    std::function<void(engine::testing::Driver&)> call;
  };
  auto none = [](engine::testing::Driver&) {};
  // Written by the setup of the last case and read by its call, so it has to live outside both
  // lambdas.
  Scene replaced;
  const std::vector<Case> cases = {
      {"an unknown name", none, [](auto&) { SceneManager::UnloadScene("Nope"); }},
      {"an invalid handle", none, [](auto&) { SceneManager::UnloadScene(Scene()); }},
      {"the DontDestroyOnLoad scene", none, [](auto& d) { SceneManager::UnloadScene(d.world().persistentScene()); }},
      {"the DontDestroyOnLoad scene by name", none, [](auto&) { SceneManager::UnloadScene("DontDestroyOnLoad"); }},
      {"a scene requested but not loaded yet", [](auto&) { SceneManager::LoadScene("B", kAdditive); },
       [](auto&) { SceneManager::UnloadScene("B"); }},
      {"a scene whose unload is already requested", [](auto&) { SceneManager::UnloadScene("A"); },
       [](auto&) { SceneManager::UnloadScene(SceneManager::GetSceneByName("A")); }},
      {"a scene that a single load replaced",
       [&](auto& d) {
         replaced = SceneManager::GetSceneByName("A");
         SceneManager::LoadScene("B");
         d.Step();
       },
       [&](auto&) { SceneManager::UnloadScene(replaced); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::testing::Driver d;
    RegisterScenes();
    SceneManager::LoadScene("A");
    d.Step();
    ASSERT_NO_THROW(c.setup(d));
    // The exception comes from the call itself, with no step in between. An unknown name in
    // LoadScene is only logged.
    EXPECT_THROW(c.call(d), std::invalid_argument);
  }
}

TEST_F(SceneFixture, UnloadingDestroysTheScenesObjectsAtTheEndOfTheFrame) {
  RegisterScenes();
  SceneManager::LoadScene("A");
  SceneManager::LoadScene("B", kAdditive);
  SceneManager::LoadScene("C", kAdditive);
  d.Steps(2);
  // Created in the active scene A and then made persistent, so it must survive the unloading of A
  // further down.
  GameObject* keeper = GameObject::Create("Keeper");
  Object::DontDestroyOnLoad(keeper);
  TraceSceneEvents();
  Trace().clear();

  const Scene b = SceneManager::GetSceneByName("B");
  SceneManager::UnloadScene(b);
  EXPECT_EQ(LoadedSceneNames(), (Lines{"A", "B", "C"}));
  d.Step();
  // B wasn't the active scene, so no change of active scene is announced.
  EXPECT_EQ(Trace(), (Lines{"OnDisable B1", "OnDestroy B1", "unloaded B"}));
  EXPECT_FALSE(b.IsValid());
  EXPECT_EQ(LoadedSceneNames(), (Lines{"A", "C"}));

  // The active scene hands over to the first one left, the last one to a new empty scene.
  Trace().clear();
  SceneManager::UnloadScene("A");
  d.Step();
  // The unloaded event comes before the active one, as in a single load.
  EXPECT_EQ(Trace(), (Lines{"OnDisable A1", "OnDestroy A1", "unloaded A", "active A -> C"}));
  Trace().clear();
  SceneManager::UnloadScene("C");
  d.Step();
  EXPECT_EQ(Trace(), (Lines{"OnDisable C1", "OnDestroy C1", "unloaded C", "active C -> Untitled"}));
  EXPECT_EQ(LoadedSceneNames(), (Lines{"Untitled"}));
  EXPECT_EQ(GameObject::Find("Keeper"), keeper);
  Trace().clear();
  SceneManager::LoadScene("B");
  d.Step();
  EXPECT_EQ(Trace(), (Lines{"Awake B1", "OnEnable B1", "active Untitled -> B", "loaded B Single"}))
      << "the stand-in scene goes without an announcement";
}

TEST_F(SceneFixture, AnUnloadAndALoadOfOneFrameRunInTheOrderAsked) {
  RegisterScenes();
  SceneManager::LoadScene("A");
  SceneManager::LoadScene("B", kAdditive);
  d.Steps(2);
  TraceSceneEvents();
  Trace().clear();
  // The pattern of a loading screen: drop it, then load it again in single mode.
  SceneManager::UnloadScene("B");
  // The single load replaces what is still loaded when its turn comes. B has gone by then, so only
  // A is left to replace.
  SceneManager::LoadScene("B");
  d.Step();
  // B is taken down and announced before A is touched. Had the single load absorbed the unload, A1
  // would go first and both unloaded lines would come together after the new Awake.
  EXPECT_EQ(Trace(), (Lines{"OnDisable B1", "OnDestroy B1", "unloaded B", "OnDisable A1", "OnDestroy A1",
                            "Awake B1", "OnEnable B1", "unloaded A", "active A -> B", "loaded B Single"}));
  EXPECT_EQ(LoadedSceneNames(), (Lines{"B"}));
}

}  // namespace
}  // namespace scenetest
