// Component singletons: who registers, what a duplicate loses, when the slot empties, what
// survives a scene change, and that each world keeps its own slot.

#include "foundation/singleton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/testing/driver.h"
#include "foundation/singleton_object.h"

namespace {

using engine::GameObject;
using engine::Object;
using engine::Ref;

// The small classes here give each singleton template a component type of its own, and with it a
// slot of its own. The first component to awaken in a world takes that world's slot; a later one
// is marked for destruction and goes when the driver steps, which is why many checks come in pairs
// around a Step. Objects expected to die are held in Ref, which compares equal to null once its
// target is destroyed, where a raw pointer would dangle. The persistent tests also swap scenes,
// and the SingletonObject tests count how often registration is announced.
class Manager : public Korvane::Singleton<Manager> {
  // The parent type named here is engine::Behaviour, not the Singleton template that sits between
  // the two.
  KORVANE_TYPE(Manager, engine::Behaviour, "Test.Singleton.Manager")
};

// Overrides both hooks the way game code does: base first, then its own work.
class CountingManager : public Korvane::Singleton<CountingManager> {
  KORVANE_TYPE(CountingManager, engine::Behaviour, "Test.Singleton.CountingManager")

 public:
  // Static counters outlive the driver and its world, so the test that reads them sets them to
  // zero first.
  static inline int awakes = 0;
  static inline int destroys = 0;

 protected:
  void Awake() override {
    // For a duplicate this call marks the component for destruction but still returns normally, so
    // the line after it runs for every instance.
    Singleton::Awake();
    ++awakes;
  }
  void OnDestroy() override {
    // The base empties the slot only when this component is the registered one; the destruction of
    // a duplicate leaves the slot as it was.
    Singleton::OnDestroy();
    ++destroys;
  }
};

class Keeper : public Korvane::PersistentSingleton<Keeper> {
  KORVANE_TYPE(Keeper, engine::Behaviour, "Test.Singleton.Keeper")
};

class Screen : public Korvane::SingletonObject<Screen> {
  KORVANE_TYPE(Screen, engine::Behaviour, "Test.Singleton.Screen")
};

// Stands beside a singleton on the same object.
class Bystander : public engine::Behaviour {
  KORVANE_TYPE(Bystander, engine::Behaviour, "Test.Singleton.Bystander")
};

// ---- Singleton -------------------------------------------------------------------------

TEST(SingletonTest, SlotIsEmptyUntilAComponentAwakens) {
  engine::testing::Driver d;
  EXPECT_EQ(Manager::instance(), nullptr);
  GameObject* go = GameObject::Create("Dormant");
  go->SetActive(false);
  Manager* m = go->AddComponent<Manager>();
  EXPECT_EQ(Manager::instance(), nullptr) << "an inactive object has not awakened its components";
  go->SetActive(true);
  EXPECT_EQ(Manager::instance(), m);
}

TEST(SingletonTest, DuplicateLosesOnlyItsComponentAndNeverClearsTheSlot) {
  engine::testing::Driver d;
  Manager* first = GameObject::Create("First")->AddComponent<Manager>();
  GameObject* second = GameObject::Create("Second");
  second->AddComponent<Bystander>();
  Ref<Manager> duplicate = second->AddComponent<Manager>();

  EXPECT_EQ(Manager::instance(), first);
  EXPECT_TRUE(duplicate) << "destroyed at the end of the frame, like any Destroy";
  // Ends the frame and carries out the pending Destroy; until then the duplicate is alive but does
  // not hold the slot.
  d.Step();
  EXPECT_EQ(duplicate, nullptr);
  EXPECT_EQ(GameObject::Find("Second"), second) << "its object stays";
  EXPECT_NE(second->GetComponent<Bystander>(), nullptr) << "and so do the object's other components";
  EXPECT_EQ(Manager::instance(), first) << "the duplicate's OnDestroy leaves the slot alone";
}

TEST(SingletonTest, DestroyingTheRegisteredOneEmptiesTheSlotForALaterOne) {
  engine::testing::Driver d;
  GameObject* holder = GameObject::Create("Holder");
  Ref<Manager> first = holder->AddComponent<Manager>();
  Object::Destroy(first);
  EXPECT_EQ(Manager::instance(), first.Get()) << "a pending Destroy still counts as alive";
  d.Step();
  EXPECT_EQ(Manager::instance(), nullptr);

  Manager* later = holder->AddComponent<Manager>();
  EXPECT_EQ(Manager::instance(), later);
  // Needs no step: the slot is already empty when this call returns, unlike after the deferred
  // Destroy above.
  Object::DestroyImmediate(later);
  EXPECT_EQ(Manager::instance(), nullptr);
}

TEST(SingletonTest, OverridesThatCallTheBaseKeepTheRules) {
  CountingManager::awakes = CountingManager::destroys = 0;
  engine::testing::Driver d;
  CountingManager* first = GameObject::Create("A")->AddComponent<CountingManager>();
  GameObject::Create("B")->AddComponent<CountingManager>();
  EXPECT_EQ(CountingManager::awakes, 2) << "a duplicate's own Awake work runs on after the base";
  d.Step();
  // Only the duplicate has gone so far. The registered one follows below when its whole object is
  // destroyed, which brings the count to 2.
  EXPECT_EQ(CountingManager::destroys, 1);
  EXPECT_EQ(CountingManager::instance(), first);
  Object::DestroyImmediate(first->gameObject());
  EXPECT_EQ(CountingManager::destroys, 2);
  EXPECT_EQ(CountingManager::instance(), nullptr);
}

TEST(SingletonTest, EachWorldHasItsOwnSlot) {
  // The current world decides which slot instance() reads, so each MakeCurrent below switches the
  // answer.
  engine::testing::MultiDriver worlds(2);
  worlds.MakeCurrent(0);
  Manager* inFirst = GameObject::Create("M0")->AddComponent<Manager>();
  worlds.MakeCurrent(1);
  EXPECT_EQ(Manager::instance(), nullptr);
  Ref<Manager> inSecond = GameObject::Create("M1")->AddComponent<Manager>();
  // Were the second component taken for a duplicate, this step would destroy it and the Ref would
  // turn null.
  worlds.Step();
  EXPECT_TRUE(inSecond) << "not a duplicate of the other world's instance";
  EXPECT_EQ(Manager::instance(), inSecond.Get());
  worlds.MakeCurrent(0);
  EXPECT_EQ(Manager::instance(), inFirst);
}

// ---- PersistentSingleton ---------------------------------------------------------------

// Scene A holds the objects under test; B becomes active before A goes, as a scene load
// leaves it.
struct PersistentSingletonTest : ::testing::Test {
  engine::testing::Driver d;
  engine::World& world = d.world();
  // Members are initialised from top to bottom and each of these uses the one above it, so their
  // order must stay.
  engine::Scene oldScene = world.activeScene();
  // The new scene is active before the old one is removed, so there is an active scene throughout.
  // Storing the new scene in oldScene lets a test call this again, and the step finishes any
  // destruction that is still pending.
  void ChangeScene() {
    engine::Scene next = world.CreateScene("Next");
    world.SetActiveScene(next);
    world.RemoveScene(oldScene);
    oldScene = next;
    d.Step();
  }
};

TEST_F(PersistentSingletonTest, SurvivesASceneChangeWhileAPlainSingletonDies) {
  Ref<Keeper> keeper = GameObject::Create("Keeper")->AddComponent<Keeper>();
  GameObject::Create("Manager")->AddComponent<Manager>();
  // Awake has moved the object out of the active scene, so removing that scene does not touch it.
  EXPECT_EQ(keeper->gameObject()->scene(), world.persistentScene());

  ChangeScene();
  ASSERT_TRUE(keeper);
  EXPECT_EQ(Keeper::instance(), keeper.Get());
  EXPECT_EQ(Manager::instance(), nullptr);
  ChangeScene();  // and the next one
  EXPECT_EQ(Keeper::instance(), keeper.Get());
}

TEST_F(PersistentSingletonTest, DuplicateIsNeverMadePersistent) {
  Keeper* keeper = GameObject::Create("Keeper")->AddComponent<Keeper>();
  GameObject* other = GameObject::Create("Other");
  Ref<GameObject> otherRef = other;
  other->AddComponent<Keeper>();
  // Still in the scene it was created in: the duplicate check has to come before the move to the
  // persistent scene, or this object would outlive the scene change below.
  EXPECT_EQ(other->scene(), oldScene);
  d.Step();
  EXPECT_EQ(other->GetComponent<Keeper>(), nullptr);
  ChangeScene();
  EXPECT_EQ(otherRef, nullptr) << "the duplicate's object went down with its scene";
  EXPECT_EQ(Keeper::instance(), keeper);
}

TEST_F(PersistentSingletonTest, OnAChildObjectItStaysWithItsSceneAndLeavesTheSlot) {
  GameObject* parent = GameObject::Create("Parent");
  Keeper* keeper = GameObject::Create("Child", parent->transform())->AddComponent<Keeper>();
  // Only a root object can be made persistent, so the attempt on a child logs one warning and
  // leaves it where it is.
  EXPECT_EQ(d.capture().Count(engine::LogSeverity::Warning, "root objects"), 1u);
  EXPECT_EQ(Keeper::instance(), keeper) << "still the registered instance";
  EXPECT_EQ(parent->scene(), oldScene);
  ChangeScene();
  // The child went down with its parent's scene, and its destruction emptied the slot, so the new
  // Keeper below can register.
  EXPECT_EQ(Keeper::instance(), nullptr);
  Keeper* next = GameObject::Create("Keeper")->AddComponent<Keeper>();
  EXPECT_EQ(Keeper::instance(), next);
}

// ---- SingletonObject -------------------------------------------------------------------

struct SingletonObjectTest : ::testing::Test {
  engine::testing::Driver d;
  int raised = 0;
  engine::EventToken token = Screen::InstanceSet().Subscribe([this] { ++raised; });
  // The handler captures this, so it is removed before the fixture goes. The destructor body runs
  // before the members are destroyed, so the driver's world is still there, and it is named
  // explicitly instead of relying on which world is current.
  ~SingletonObjectTest() override { Screen::InstanceSet(d.world()).Unsubscribe(token); }
};

TEST_F(SingletonObjectTest, DuplicateLosesItsWholeObjectAndRaisesNothing) {
  EXPECT_FALSE(Screen::s_InstanceExists());
  Screen* first = GameObject::Create("First")->AddComponent<Screen>();
  EXPECT_EQ(raised, 1);
  EXPECT_TRUE(Screen::s_InstanceExists());

  GameObject* second = GameObject::Create("Second");
  Ref<GameObject> secondRef = second;
  // Three Refs watch the object, a neighbouring component and a child object, since a duplicate of
  // this kind takes all of them with it.
  Ref<Bystander> bystander = second->AddComponent<Bystander>();
  Ref<GameObject> child = GameObject::Create("Child", second->transform());
  second->AddComponent<Screen>();
  d.Step();
  EXPECT_EQ(secondRef, nullptr);
  EXPECT_EQ(bystander, nullptr);
  EXPECT_EQ(child, nullptr);
  EXPECT_EQ(raised, 1) << "InstanceSet is raised once, by the first";
  EXPECT_EQ(Screen::s_Instance(), first);
}

TEST_F(SingletonObjectTest, ClearingRaisesNothingAndHandlersHearTheNextRegistration) {
  Screen* first = GameObject::Create("First")->AddComponent<Screen>();
  Object::DestroyImmediate(first);
  EXPECT_FALSE(Screen::s_InstanceExists());
  EXPECT_EQ(Screen::s_Instance(), nullptr);
  EXPECT_EQ(raised, 1);

  Screen* next = GameObject::Create("Next")->AddComponent<Screen>();
  // One announcement for each successful registration: the first, then this one. The destruction
  // in between added none.
  EXPECT_EQ(raised, 2);
  EXPECT_EQ(Screen::s_Instance(), next);
}

TEST_F(SingletonObjectTest, RegistrationIsHeardOnlyInItsOwnWorld) {
  {
    // While this inner driver exists its world is the current one, so both the subscription and
    // the new Screen below belong to it.
    engine::testing::Driver other;
    int raisedThere = 0;
    engine::EventToken there = Screen::InstanceSet().Subscribe([&] { ++raisedThere; });
    GameObject::Create("There")->AddComponent<Screen>();
    EXPECT_EQ(raisedThere, 1);
    // raisedThere is destroyed before the inner driver, so the handler that refers to it is
    // removed while it is still alive.
    Screen::InstanceSet().Unsubscribe(there);
  }
  EXPECT_EQ(raised, 0);
  EXPECT_FALSE(Screen::s_InstanceExists());
}

TEST_F(SingletonObjectTest, HandlersMayBeAddedFromOtherThreads) {
  engine::Event<>& instanceSet = Screen::InstanceSet();  // fetched on the main thread
  std::atomic<int> calls{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        // Adds 1000 per call, so a single handler left behind by a failed Unsubscribe would show
        // clearly in the total.
        engine::EventToken extra = instanceSet.Subscribe([&] { calls += 1000; });
        instanceSet.Subscribe([&] { ++calls; });
        instanceSet.Unsubscribe(extra);
      }
    });
  // All threads finish before the event is raised, so every subscription is in place and none is
  // being changed during the call.
  for (std::thread& thread : threads) thread.join();
  GameObject::Create("Screen")->AddComponent<Screen>();
  // 4 threads times 50 rounds leave 200 lasting handlers, and the single registration calls each
  // of them once.
  EXPECT_EQ(calls.load(), 200);
  EXPECT_EQ(raised, 1);
}

}  // namespace
