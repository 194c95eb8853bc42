// Hook order of a frame, execution order, activation and Start timing.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/testing/driver.h"
#include "test_components.h"

namespace coretest {
namespace {

using engine::GameObject;
using engine::Object;
using Lines = std::vector<std::string>;

// Drives frames by hand and compares the exact sequence of hooks that components receive. Recorder
// components append a line per hook to the shared Trace() list, Driver::Step runs one frame of the
// given length, and TakeTrace hands over the lines gathered since the last call. Small behaviours
// defined between the tests spawn, destroy, deactivate or throw from inside a hook, to show how
// the running frame copes. Step lengths matter: a physics step comes every 0.02 s of game time, so
// a step of 0.0 runs Update and LateUpdate without FixedUpdate.
class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override { Trace().clear(); }
  // Copies and empties the list in one go, so each expectation covers only what happened since the
  // previous call. A bare call throws away the lines of the set-up.
  Lines TakeTrace() {
    Lines out = Trace();
    Trace().clear();
    return out;
  }
  engine::testing::Driver d;
};

TEST_F(LifecycleTest, FirstFrameRunsHooksInFrameOrder) {
  GameObject* a = GameObject::Create("A");
  a->AddComponent<Recorder>();
  EXPECT_EQ(TakeTrace(), (Lines{"Awake A", "OnEnable A"})) << "Awake and OnEnable run inside AddComponent";

  d.Step(0.02);  // exactly one physics step
  EXPECT_EQ(TakeTrace(), (Lines{"Start A", "FixedUpdate A", "Update A", "LateUpdate A"}));

  d.Step(0.01);  // no physics step: fixedTime 0.02 + 0.02 > time 0.03
  EXPECT_EQ(TakeTrace(), (Lines{"Update A", "LateUpdate A"}));

  Object::Destroy(a);
  EXPECT_TRUE(TakeTrace().empty()) << "Destroy is deferred";
  // Time reaches 0.04, which meets fixedTime 0.02 + 0.02, so one more physics step runs. The
  // destroyed object still gets its whole frame, and OnDisable and OnDestroy follow after
  // LateUpdate.
  d.Step(0.01);
  EXPECT_EQ(TakeTrace(), (Lines{"FixedUpdate A", "Update A", "LateUpdate A", "OnDisable A", "OnDestroy A"}));
  d.Step(0.02);
  EXPECT_TRUE(TakeTrace().empty());
}

TEST_F(LifecycleTest, ComponentsOfOneObjectWakeInAddedOrderAndSubtreesPreOrder) {
  GameObject* root = GameObject::Create("Root");
  // Has to come before the components are added, since AddComponent on an active object runs Awake
  // at once.
  root->SetActive(false);
  GameObject* child = GameObject::Create("Child", root->transform());
  GameObject* grandChild = GameObject::Create("Grand", child->transform());
  GameObject* second = GameObject::Create("Second", root->transform());
  // RecorderB goes on ahead of Recorder, so the expected lines follow the order of adding.
  root->AddComponent<RecorderB>();
  root->AddComponent<Recorder>();
  child->AddComponent<Recorder>();
  grandChild->AddComponent<Recorder>();
  second->AddComponent<Recorder>();
  EXPECT_TRUE(TakeTrace().empty()) << "nothing wakes under an inactive root";

  root->SetActive(true);
  // Each component gets Awake and OnEnable back to back before the next one wakes. Grand comes
  // before Second because a child's whole subtree is finished before its next sibling.
  EXPECT_EQ(TakeTrace(), (Lines{"Awake Root.B", "OnEnable Root.B", "Awake Root", "OnEnable Root", "Awake Child",
                                "OnEnable Child", "Awake Grand", "OnEnable Grand", "Awake Second",
                                "OnEnable Second"}));

  root->SetActive(false);
  EXPECT_EQ(TakeTrace(), (Lines{"OnDisable Root.B", "OnDisable Root", "OnDisable Child", "OnDisable Grand",
                                "OnDisable Second"}));
  root->SetActive(true);
  EXPECT_EQ(TakeTrace(), (Lines{"OnEnable Root.B", "OnEnable Root", "OnEnable Child", "OnEnable Grand",
                                "OnEnable Second"}))
      << "reactivation repeats OnEnable, never Awake";
}

TEST_F(LifecycleTest, ExecutionOrderThenCreationOrderWithinEachPhase) {
  // The objects are made in mixed order, late one first, so creation order alone could not give
  // the expected result; it decides only between equals, as in E1 before E2 and N1 before N2.
  GameObject::Create("L1")->AddComponent<LateRecorder>();
  GameObject::Create("N1")->AddComponent<Recorder>();
  GameObject::Create("E1")->AddComponent<EarlyRecorder>();
  GameObject::Create("N2")->AddComponent<Recorder>();
  GameObject::Create("E2")->AddComponent<EarlyRecorder>();
  TakeTrace();
  d.Step(0.02);
  const Lines order = {"E1.early", "E2.early", "N1", "N2", "L1.late"};
  Lines expected;
  // The hook is the outer loop because a phase runs over all objects before the next phase begins:
  // 4 hooks times 5 objects make 20 lines, from "Start E1.early" to "LateUpdate L1.late".
  for (const char* hook : {"Start", "FixedUpdate", "Update", "LateUpdate"})
    for (const std::string& who : order) expected.push_back(std::string(hook) + " " + who);
  EXPECT_EQ(TakeTrace(), expected);
}

// A behaviour that creates another object from one of its hooks.
class Spawner : public engine::Behaviour {
  KORVANE_TYPE(Spawner, engine::Behaviour, "Test.Spawner")

 public:
  std::string when;

 protected:
  void FixedUpdate() override { Spawn("FixedUpdate"); }
  void Update() override { Spawn("Update"); }
  void LateUpdate() override { Spawn("LateUpdate"); }

 private:
  void Spawn(const std::string& hook) {
    if (hook != when) return;
    // Makes the spawn happen once. Without it the second physics step of a 0.04 s frame would
    // create another New.
    when.clear();
    GameObject::Create("New")->AddComponent<Recorder>();
  }
};

TEST_F(LifecycleTest, ObjectsCreatedDuringAFrameStartAtTheNextStartPoint) {
  struct Case {
    const char* when;
    Lines frame1;  // trace of the frame in which the object is made (after its Awake/OnEnable)
  };
  const std::vector<Case> cases = {
      // Made in the first of two physics steps: starts at the second step.
      {"FixedUpdate", {"Awake New", "OnEnable New", "Start New", "FixedUpdate New", "Update New", "LateUpdate New"}},
      {"Update", {"Awake New", "OnEnable New"}},
      {"LateUpdate", {"Awake New", "OnEnable New"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    // Each case has its own driver, so the New object of one case adds no lines to the trace of
    // the next.
    engine::testing::Driver local;
    Trace().clear();
    GameObject::Create("S")->AddComponent<Spawner>();
    local.Step(0.0);  // Spawner starts
    // Set only after the first step, while an empty value matched no hook, so the spawn falls into
    // the frame measured below.
    GameObject::Find("S")->GetComponent<Spawner>()->when = c.when;
    local.Step(0.04);  // two physics steps
    EXPECT_EQ(TakeTrace(), c.frame1);
    local.Step(0.0);
    const Lines next = TakeTrace();
    // An object made in FixedUpdate has already started within the first frame, so the Start check
    // applies to the other two cases.
    if (std::string(c.when) != "FixedUpdate") {
      EXPECT_EQ(next, (Lines{"Start New", "Update New", "LateUpdate New"}));
    }
  }
}

TEST_F(LifecycleTest, StartWaitsUntilEnabledAndRunsOnce) {
  GameObject* a = GameObject::Create("A");
  auto* r = a->AddComponent<Recorder>();
  // Awake and OnEnable have already run inside AddComponent, but Start is still pending and now
  // has to wait.
  r->SetEnabled(false);
  TakeTrace();
  d.Step(0.0);
  EXPECT_EQ(TakeTrace(), (Lines{})) << "disabled: no Start, no Update";
  r->SetEnabled(true);
  EXPECT_EQ(TakeTrace(), (Lines{"OnEnable A"}));
  d.Step(0.0);
  EXPECT_EQ(TakeTrace(), (Lines{"Start A", "Update A", "LateUpdate A"}));
  // Switching off and on again repeats OnDisable and OnEnable, but the Start already run is not
  // repeated.
  r->SetEnabled(false);
  r->SetEnabled(true);
  d.Step(0.0);
  EXPECT_EQ(TakeTrace(), (Lines{"OnDisable A", "OnEnable A", "Update A", "LateUpdate A"}));
}

TEST_F(LifecycleTest, AwakeRunsForDisabledBehavioursButOnEnableDoesNot) {
  GameObject* a = GameObject::Create("A");
  // Holds Awake back until SetActive(true), by which time the behaviour is already disabled.
  a->SetActive(false);
  auto* r = a->AddComponent<Recorder>();
  r->SetEnabled(false);
  a->SetActive(true);
  EXPECT_EQ(TakeTrace(), (Lines{"Awake A"}));
  EXPECT_FALSE(r->isActiveAndEnabled());
  r->SetEnabled(true);
  EXPECT_EQ(TakeTrace(), (Lines{"OnEnable A"}));
  EXPECT_TRUE(r->isActiveAndEnabled());
}

TEST_F(LifecycleTest, DestroyingAParentDestroysChildrenWithDisableBeforeDestroy) {
  GameObject* root = GameObject::Create("Root");
  GameObject* child = GameObject::Create("Child", root->transform());
  root->AddComponent<Recorder>();
  child->AddComponent<Recorder>();
  GameObject* never = GameObject::Create("Never", root->transform());
  never->SetActive(false);
  never->AddComponent<Recorder>();  // never awakened: no OnDestroy
  TakeTrace();
  Object::DestroyImmediate(root);
  // Disabling covers the whole tree before the first OnDestroy, so a child is still undestroyed
  // when its parent's OnDisable runs.
  EXPECT_EQ(TakeTrace(), (Lines{"OnDisable Root", "OnDisable Child", "OnDestroy Root", "OnDestroy Child"}));
  EXPECT_EQ(GameObject::Find("Child"), nullptr);
}

TEST_F(LifecycleTest, DestroyingOneComponentKeepsTheObject) {
  GameObject* a = GameObject::Create("A");
  auto* r = a->AddComponent<Recorder>();
  auto* b = a->AddComponent<RecorderB>();
  // Unlike the raw pointer r, this reads null once the component is destroyed, so it can still be
  // compared after the step.
  engine::Ref<Recorder> ref = r;
  TakeTrace();
  Object::Destroy(r);
  // Destroy is deferred, so the Recorder still gets Start, Update and LateUpdate in this frame
  // before it goes.
  d.Step(0.0);
  EXPECT_EQ(TakeTrace(), (Lines{"Start A", "Start A.B", "Update A", "Update A.B", "LateUpdate A", "LateUpdate A.B",
                                "OnDisable A", "OnDestroy A"}));
  EXPECT_EQ(ref, nullptr);
  EXPECT_EQ(a->GetComponent<RecorderB>(), b);
  EXPECT_EQ(a->componentCount(), 2);  // Transform and RecorderB
}

// Destroys itself (immediately) from Update; others must keep running.
class SelfDestroyer : public engine::Behaviour {
  KORVANE_TYPE(SelfDestroyer, engine::Behaviour, "Test.SelfDestroyer")

 protected:
  void Update() override {
    // Recorded before the destroy, so name() is read while the object is still alive.
    Trace().push_back("Update " + name());
    Object::DestroyImmediate(gameObject());
  }
};

TEST_F(LifecycleTest, DestroyImmediateDuringUpdateIsSafe) {
  // X is created first and so updates first; Y's turn comes after X has removed itself from the
  // running phase.
  GameObject::Create("X")->AddComponent<SelfDestroyer>();
  GameObject::Create("Y")->AddComponent<Recorder>();
  TakeTrace();
  d.Step(0.0);
  EXPECT_EQ(TakeTrace(), (Lines{"Start Y", "Update X", "Update Y", "LateUpdate Y"}));
  d.Step(0.0);
  EXPECT_EQ(TakeTrace(), (Lines{"Update Y", "LateUpdate Y"}));
}

// Toggles other objects from its Awake, OnEnable and OnDisable.
class Meddler : public engine::Behaviour {
  KORVANE_TYPE(Meddler, engine::Behaviour, "Test.Meddler")

 public:
 protected:
  void OnEnable() override {
    // Recorded before SetActive(false), so the trace has OnEnable ahead of the OnDisable which
    // that call brings about.
    Trace().push_back("OnEnable " + name());
    gameObject()->SetActive(false);  // turns itself off from inside its own OnEnable
  }
  void OnDisable() override { Trace().push_back("OnDisable " + name()); }
};

TEST_F(LifecycleTest, DeactivationFromInsideOnEnableStopsTheActivationWalk) {
  GameObject* root = GameObject::Create("Root");
  root->SetActive(false);
  // Added first, so it is enabled first and turns Root off before RecorderB and the Recorder on
  // Child have their turn. Neither of them leaves a line, not even Awake.
  root->AddComponent<Meddler>();
  root->AddComponent<RecorderB>();
  GameObject::Create("Child", root->transform())->AddComponent<Recorder>();
  root->SetActive(true);
  EXPECT_EQ(TakeTrace(), (Lines{"OnEnable Root", "OnDisable Root"}));
  EXPECT_FALSE(root->activeSelf());
  // Find skips inactive objects, so a null result fits Root being off.
  EXPECT_FALSE(GameObject::Find("Root"));
}

class Thrower : public engine::Behaviour {
  KORVANE_TYPE(Thrower, engine::Behaviour, "Test.Thrower")

 protected:
  void Update() override { throw std::runtime_error("boom"); }
};

TEST_F(LifecycleTest, HookExceptionsAreLoggedAndTheFrameGoesOn) {
  // T is created before A, so its exception comes before A's Update; A's lines show that the phase
  // carried on.
  GameObject::Create("T")->AddComponent<Thrower>();
  GameObject::Create("A")->AddComponent<Recorder>();
  TakeTrace();
  d.Step(0.0);
  EXPECT_EQ(TakeTrace(), (Lines{"Start A", "Update A", "LateUpdate A"}));
  // The message is built from the hook, the registered type name, the object's name and the
  // exception's what() text.
  EXPECT_TRUE(d.capture().Contains(engine::LogSeverity::Error, "Update of Test.Thrower on 'T' threw: boom"));
}

}  // namespace
}  // namespace coretest
