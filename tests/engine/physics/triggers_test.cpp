// The physics step: FixedUpdate, then the simulation, then trigger reports (enter, stay,
// exit, also on disable, deactivation and destroy), each collider reporting for itself.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/physics/physics_world.h"
#include "physics_fixture.h"

namespace {

using engine::Vector3;
using namespace physics_test;

// SetUp points this at the fixture's log and TearDown clears it. The recorders write through it
// with no null check, so they may only be called between the two.
std::vector<std::string>* trace = nullptr;

// The same type sits on the zone, the ball and the walker, so each line starts with the name of
// the object that was told and ends with the one it was told about, as in "Zone Enter Ball".
class TriggerRecorder : public engine::Behaviour, public engine::ITriggerHandler {
  KORVANE_TYPE(TriggerRecorder, engine::Behaviour, "PhysicsTest.TriggerRecorder")

 public:
  void OnTriggerEnter(engine::Collider* other) override { Log("Enter", other); }
  void OnTriggerStay(engine::Collider* other) override { Log("Stay", other); }
  void OnTriggerExit(engine::Collider* other) override { Log("Exit", other); }

 protected:
  void FixedUpdate() override {
    // Only the zone marks the step, so one physics step gives one "FixedUpdate" however many
    // recorders exist. Its place at the head of each trace is what proves that reports come after
    // FixedUpdate.
    if (name() == "Zone") trace->push_back("FixedUpdate");
  }

 private:
  void Log(const char* what, engine::Collider* other) {
    trace->push_back(name() + " " + what + " " + (other ? other->gameObject()->name() : "null"));
  }
};

class TriggersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    trace = &log;
    zone = Box("Zone", {0, 0, 0}, {2, 2, 2});
    zone->isTrigger = true;
    zone->gameObject()->AddComponent<TriggerRecorder>();
    // The ball starts clear of the zone: centre at x = 5, radius 0.5, so its near edge is at 4.5.
    // At x = 0.5, where the tests move it, its centre lies inside the zone.
    ball = Sphere("Ball", {5, 0, 0}, 0.5f);
    auto* body = ball->gameObject()->AddComponent<engine::Rigidbody>();
    // Kinematic, so neither gravity nor contacts move the ball: it overlaps the zone exactly when
    // MoveBall has put it there.
    body->isKinematic = true;
    ball->gameObject()->AddComponent<TriggerRecorder>();
  }
  void TearDown() override { trace = nullptr; }
  // One frame of one physics step; the trace of that frame.
  std::vector<std::string> Step() {
    // Cleared before the frame runs, so reports made outside a step are lost here. A test that
    // wants those must read log itself.
    log.clear();
    d.Step(0.02);
    return log;
  }
  void MoveBall(Vector3 p) { ball->transform()->SetPosition(p); }

  engine::testing::Driver d;
  std::vector<std::string> log;
  engine::BoxCollider* zone = nullptr;
  engine::SphereCollider* ball = nullptr;
};

using Trace = std::vector<std::string>;

TEST_F(TriggersTest, EnterStayExitComeToBothSidesAfterFixedUpdate) {
  EXPECT_EQ(Step(), (Trace{"FixedUpdate"}));
  MoveBall({0.5f, 0, 0});
  EXPECT_EQ(Step(), (Trace{"FixedUpdate", "Zone Enter Ball", "Ball Enter Zone"}));
  EXPECT_EQ(Step(), (Trace{"FixedUpdate", "Zone Stay Ball", "Ball Stay Zone"}));
  EXPECT_EQ(Step(), (Trace{"FixedUpdate", "Zone Stay Ball", "Ball Stay Zone"}));
  MoveBall({5, 0, 0});
  // The step that finds the pair apart gives Exit in place of Stay, not after a last one.
  EXPECT_EQ(Step(), (Trace{"FixedUpdate", "Zone Exit Ball", "Ball Exit Zone"}));
  EXPECT_EQ(Step(), (Trace{"FixedUpdate"}));
  log.clear();
  // Half the 0.02 that gave one physics step per frame above, so no full step is due and
  // FixedUpdate stays silent too. Step() always advances by 0.02, hence the clear and the direct
  // call.
  d.Step(0.01);
  EXPECT_EQ(log, Trace{}) << "no physics step in this frame, no reports";
}

TEST_F(TriggersTest, DisableDeactivateAndDestroyEndTheOverlap) {
  MoveBall({0.5f, 0, 0});
  Step();
  // Only the collider goes idle. Its object stays active, so the ball's recorder still hears the
  // Exit, unlike with SetActive(false) below.
  ball->enabled = false;
  EXPECT_EQ(Step(), (Trace{"FixedUpdate", "Zone Exit Ball", "Ball Exit Zone"}));
  ball->enabled = true;
  EXPECT_EQ(Step(), (Trace{"FixedUpdate", "Zone Enter Ball", "Ball Enter Zone"}));
  ball->gameObject()->SetActive(false);
  EXPECT_EQ(Step(), (Trace{"FixedUpdate", "Zone Exit Ball"})) << "an inactive object hears nothing";
  ball->gameObject()->SetActive(true);
  // Takes the new Enter, so that the destroy below meets an overlap already under way.
  Step();
  // Destroy waits for the end of the frame: the step still gives Stay to both sides, and then the
  // zone alone hears the Exit, as the ball's recorder goes with its object.
  engine::Object::Destroy(ball->gameObject());
  EXPECT_EQ(Step(), (Trace{"FixedUpdate", "Zone Stay Ball", "Ball Stay Zone", "Zone Exit Ball"}))
      << "destroyed at the frame's end, the Exit naming it while it still resolves";
  EXPECT_EQ(Step(), (Trace{"FixedUpdate"}));
}

// Counts the candidate pairs Bullet holds, not the reports. A pair that is still searched but
// merely silent would show here and not in the trace.
int BroadphasePairs() {
  return engine::detail::PhysicsWorld::Current().bullet().getPairCache()->getNumOverlappingPairs();
}

// An idle collider (disabled, or on an object inactive in the hierarchy, its own or a
// parent's) leaves the pair search, and finds its pairs again once back, even against a
// collider that has rested all the while.
TEST_F(TriggersTest, IdleCollidersMakeNoPairsAndFindThemAgainWhenBack) {
  // A parent for the ball, so that it can be made inactive from above while its own active flag
  // stays set.
  engine::GameObject* holder = Object("Holder", {0, 0, 0});
  ball->transform()->SetParent(holder->transform(), false);
  MoveBall({0.5f, 0, 0});
  Step();
  ASSERT_EQ(BroadphasePairs(), 1);
  const Trace back{"FixedUpdate", "Zone Enter Ball", "Ball Enter Zone"};
  // The order matters: index 2 is the one that leaves the ball's object active, and the trace size
  // below depends on it.
  const std::vector<std::function<void(bool)>> idlers = {
      [&](bool idle) { ball->gameObject()->SetActive(!idle); },
      [&](bool idle) { holder->SetActive(!idle); },
      [&](bool idle) { ball->enabled = !idle; },
  };
  // While idle: nothing more, five steps at rest, or a move within the zone just before.
  const std::vector<std::pair<int, Vector3>> meanwhile = {{0, {0.5f, 0, 0}}, {5, {0.5f, 0, 0}}, {1, {0.4f, 0, 0}}};
  // Nine rounds, three ways to go idle by three things done meanwhile. Each round starts and ends
  // with the ball active inside the zone, so the next can begin with an Exit.
  for (std::size_t i = 0; i < idlers.size(); ++i)
    for (const auto& [rests, at] : meanwhile) {
      SCOPED_TRACE(std::to_string(i) + " idle, then " + std::to_string(rests) + " steps more");
      idlers[i](true);
      // FixedUpdate and both Exits make 3 when only the collider is disabled. An inactive ball
      // hears nothing, which leaves 2.
      EXPECT_EQ(Step().size(), i == 2 ? 3u : 2u) << "the Exit as before";
      EXPECT_EQ(BroadphasePairs(), 0);
      MoveBall(at);
      for (int rest = 0; rest < rests; ++rest) EXPECT_EQ(Step(), (Trace{"FixedUpdate"}));
      idlers[i](false);
      // The zone never moves, so the pair has to be found from the ball's return alone, in the
      // very next step.
      EXPECT_EQ(Step(), back);
      EXPECT_EQ(BroadphasePairs(), 1);
    }
  // No step runs between the two calls, so the overlap never counts as ended: the trace has Stay,
  // not Exit and Enter.
  ball->gameObject()->SetActive(false);
  ball->gameObject()->SetActive(true);
  EXPECT_EQ(Step(), (Trace{"FixedUpdate", "Zone Stay Ball", "Ball Stay Zone"})) << "off and on within a frame";
  MoveBall({5, 0, 0});
  Step();
}

TEST_F(TriggersTest, AnIgnoredPairEndsAndBeginsAgainWhenNoLongerIgnoredEvenAtRest) {
  MoveBall({0.5f, 0, 0});
  Step();
  ASSERT_EQ(BroadphasePairs(), 1);
  engine::Physics::IgnoreCollision(zone, ball);
  EXPECT_EQ(Step(), (Trace{"FixedUpdate", "Zone Exit Ball", "Ball Exit Zone"}));
  EXPECT_EQ(BroadphasePairs(), 0) << "an ignored pair is not walked";
  MoveBall({0.4f, 0, 0});
  EXPECT_EQ(Step(), (Trace{"FixedUpdate"}));
  EXPECT_EQ(BroadphasePairs(), 0) << "nor found again by a move";
  // The pair is named in the other order than when it was ignored, so the setting must not depend
  // on which collider comes first.
  engine::Physics::IgnoreCollision(ball, zone, false);
  EXPECT_EQ(Step(), (Trace{"FixedUpdate", "Zone Enter Ball", "Ball Enter Zone"})) << "though neither moves";

  // Ignored as it is made, before any step has seen it.
  engine::SphereCollider* twin = Sphere("Twin", {0.5f, 0, 0}, 0.5f);
  // The twin has no recorder, but the zone has: an ignore that came too late would show as "Zone
  // Enter Twin" and raise the pair count.
  twin->gameObject()->AddComponent<engine::Rigidbody>()->isKinematic = true;
  engine::Physics::IgnoreCollision(twin, zone);
  EXPECT_EQ(Step(), (Trace{"FixedUpdate", "Zone Stay Ball", "Ball Stay Zone"}));
  EXPECT_EQ(BroadphasePairs(), 1) << "the zone and the ball alone";
  MoveBall({5, 0, 0});
  Step();
}

// A handler that keeps the collider that entered and compares what exits with it (as a
// checkpoint does with the player) sees its own collider leave when that one is destroyed.
class Keeper : public engine::Behaviour, public engine::ITriggerHandler {
  KORVANE_TYPE(Keeper, engine::Behaviour, "PhysicsTest.Keeper")

 public:
  void OnTriggerEnter(engine::Collider* other) override {
    inside = true;
    entered = other;
  }
  void OnTriggerExit(engine::Collider* other) override {
    // Without the null test, a null other would match an entered whose Get() gives null.
    if (other && other == entered.Get()) inside = false;
  }
  bool inside = false;
  engine::Ref<engine::Collider> entered;
};

TEST_F(TriggersTest, AHandlerComparingCollidersSeesADestroyedOneLeave) {
  auto* keeper = zone->gameObject()->AddComponent<Keeper>();
  MoveBall({0.5f, 0, 0});
  Step();
  ASSERT_TRUE(keeper->inside);
  log.clear();
  // The Exit is sent within this call, not at the next step, which is why log is read directly and
  // was cleared of the Enter first.
  engine::Object::DestroyImmediate(ball);  // the collider alone: its object still hears
  EXPECT_FALSE(keeper->inside);
  EXPECT_EQ(log, (Trace{"Zone Exit Ball", "Ball Exit Zone"}));
  EXPECT_EQ(Step(), (Trace{"FixedUpdate"})) << "no second Exit";
  // The fixture's pointer would otherwise be left on a destroyed collider.
  ball = nullptr;
}

TEST_F(TriggersTest, APairNeedsABodyOrAControllerAndMeetingLayers) {
  engine::Object::DestroyImmediate(ball->GetComponent<engine::Rigidbody>());
  MoveBall({0.5f, 0, 0});
  EXPECT_EQ(Step(), (Trace{"FixedUpdate"})) << "two static colliders never report";

  // The walker has no Rigidbody, so its controller alone makes the pair count. The ball still lies
  // in the zone without a body and stays silent.
  auto* walker = Object("Walker", {0, 0, 0.5f})->AddComponent<engine::CharacterController>();
  walker->height = 1;
  walker->radius = 0.3f;
  walker->gameObject()->AddComponent<TriggerRecorder>();
  EXPECT_EQ(Step(), (Trace{"FixedUpdate", "Zone Enter Walker", "Walker Enter Zone"}));

  walker->gameObject()->SetLayer(9);
  // Both colliders stay where they are. The layer rule alone ends the pair, and it ends with an
  // Exit to both sides rather than in silence.
  engine::Physics::IgnoreLayerCollision(0, 9);
  EXPECT_EQ(Step(), (Trace{"FixedUpdate", "Zone Exit Walker", "Walker Exit Zone"}));
}

}  // namespace
