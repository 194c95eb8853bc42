// Agents (E38): paths resolve in the navigation pass, the distances and flags around it,
// simulation without moving the transform, sampling along the path, bad placement, and
// avoidance by priority, all on the driver's clock.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/nav/nav_agent.h"
#include "engine/testing/driver.h"
#include "engine/nav/nav_test_support.h"

namespace {

using engine::NavAgent;
using engine::NavMesh;
using engine::NavMeshHit;
using engine::Vector3;

using navtest::kInf;

// Reads the agent in Update (before the pass) and LateUpdate (after it).
class PassProbe : public engine::Behaviour {
  KORVANE_TYPE(PassProbe, engine::Behaviour, "Tests.PassProbe")
 public:
  std::function<void()> onUpdate, onLateUpdate;

 protected:
  void Update() override {
    // The hooks start empty and a test may clear them with nullptr; calling an empty std::function
    // throws, hence the check.
    if (onUpdate) onUpdate();
  }
  void LateUpdate() override {
    if (onLateUpdate) onLateUpdate();
  }
};

// Gives each test a driver, the shared test mesh and a way to place agents. Time moves forward
// only when a test steps the driver, so the state between two steps can be inspected at leisure.
class NavAgents : public ::testing::Test {
 protected:
  // Members initialise in declaration order, so the driver exists before the mesh is added. Tests
  // that build a second driver keep the same order.
  engine::testing::Driver d;
  engine::NavMeshDataInstance mesh = navtest::AddTestMesh();

  // The position is set before the component is added, so the agent already stands at its place
  // when it comes into being.
  NavAgent* Make(Vector3 at, const char* name = "Agent") {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->transform()->SetPosition(at);
    return go->AddComponent<NavAgent>();
  }
  // Searches the log of the fixture's own driver; a test that steps a local driver would have to
  // search that one instead.
  bool HasLog(const std::string& text) const {
    for (const auto& line : d.logs())
      if (line.text.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(NavAgents, PathsResolveInTheNavigationPass) {
  NavAgent* agent = Make({2, 0, 8});
  auto* probe = agent->gameObject()->AddComponent<PassProbe>();
  // One step with no destination shows the idle state: no path, and a distance of 0 rather than
  // infinity.
  d.Step();
  EXPECT_FALSE(agent->hasPath());
  EXPECT_EQ(agent->remainingDistance(), 0.0f);  // no path

  struct Seen {
    bool pending;
    float remaining;
  } inUpdate{}, afterPass{};
  // The destination is set during Update and read back at once, so the request cannot have been
  // worked on yet: it is pending and the distance is infinite. A failed ASSERT here leaves just
  // the lambda, not the test.
  probe->onUpdate = [&] {
    ASSERT_TRUE(agent->SetDestination({8, 0, 8}));
    inUpdate = {agent->pathPending(), agent->remainingDistance()};
  };
  probe->onLateUpdate = [&] { afterPass = {agent->pathPending(), agent->remainingDistance()}; };
  d.Step();
  EXPECT_TRUE(inUpdate.pending);
  EXPECT_EQ(inUpdate.remaining, kInf);
  EXPECT_FALSE(afterPass.pending);
  EXPECT_TRUE(agent->hasPath());
  // From x = 2 to x = 8 in a straight line is 6; the tolerance leaves room for movement in the
  // same step.
  EXPECT_NEAR(afterPass.remaining, 6.0f, 0.3f);
  EXPECT_EQ(agent->pathStatus(), engine::NavMeshPathStatus::PathComplete);
  EXPECT_NEAR(agent->pathEndPosition().x, 8, 0.1f);

  // Without this, Update would request the destination again in every frame, and the wait below
  // for the path to end could not be relied on.
  probe->onUpdate = probe->onLateUpdate = nullptr;
  ASSERT_TRUE(d.RunUntil([&] { return !agent->hasPath(); }, 300));
  EXPECT_NEAR(agent->transform()->position().x, 8, 0.05f);
  EXPECT_EQ(agent->remainingDistance(), 0.0f);
  EXPECT_LT(agent->velocity().magnitude(), 0.01f);
  // Walking along +x turned the agent to face +x.
  EXPECT_NEAR(agent->transform()->eulerAngles().y, 90, 1);

  // ResetPath drops a pending request too.
  agent->SetDestination({2, 0, 8});
  agent->ResetPath();
  EXPECT_FALSE(agent->pathPending());
  // A dropped request must not come back as a path in the next navigation pass.
  d.Step();
  EXPECT_FALSE(agent->hasPath());
}

TEST_F(NavAgents, StoppingDistanceAndIsStoppedHoldTheAgentWithItsPath) {
  NavAgent* agent = Make({2, 0, 8});
  agent->stoppingDistance = 2;
  agent->SetDestination({8, 0, 8});
  // With the goal at x = 8 and a stopping distance of 2, the agent halts near x = 6. It has not
  // arrived, so it keeps its path, unlike an agent that walks to the end.
  d.Steps(300);
  EXPECT_TRUE(agent->hasPath());
  EXPECT_NEAR(agent->remainingDistance(), 2.0f, 0.1f);
  EXPECT_NEAR(agent->transform()->position().x, 6, 0.1f);

  // A stopping distance of 0 would let the agent walk on, so from here isStopped alone holds it.
  agent->stoppingDistance = 0;
  agent->isStopped = true;
  d.Steps(60);
  EXPECT_NEAR(agent->transform()->position().x, 6, 0.1f);
  EXPECT_EQ(agent->desiredVelocity(), Vector3::zero);
  // No new destination is set: clearing the flag is enough, because the path was kept.
  agent->isStopped = false;
  d.Step();
  EXPECT_GT(agent->desiredVelocity().x, 0);
}

TEST_F(NavAgents, WithoutUpdatePositionOnlyNextPositionMoves) {
  NavAgent* agent = Make({2, 0, 8});
  agent->updatePosition = false;
  agent->updateRotation = false;
  agent->SetDestination({8, 0, 8});
  d.Steps(30);
  // The transform stays at the start while the simulated position runs ahead, so the two must be
  // read separately in this mode.
  EXPECT_EQ(agent->transform()->position(), Vector3(2, 0, 8));
  EXPECT_GT(agent->nextPosition().x, 2.5f);
  EXPECT_GT(agent->velocity().x, 0);
  EXPECT_GT(agent->desiredVelocity().x, 0);
  EXPECT_GT(agent->steeringTarget().x, agent->nextPosition().x);

  // Setting nextPosition moves the simulation, kept on the mesh: the gap stops it.
  agent->SetNextPosition({3, 0, 8});
  EXPECT_NEAR(agent->nextPosition().x, 3, 0.01f);
  agent->SetNextPosition({3, 0, 12});
  // The requested z of 12 lies across the gap, so the simulated position ends short of z = 10
  // instead of jumping over.
  EXPECT_LT(agent->nextPosition().z, 10.0f);
  EXPECT_EQ(agent->transform()->position(), Vector3(2, 0, 8));
}

TEST_F(NavAgents, SamplePathPositionStopsEarlyAtMaskedAreasAndThePathsEnd) {
  // From room B's floor up onto the cover ledge (area 31).
  NavAgent* agent = Make({16, 2, 8});
  agent->SetDestination({22, 2.3f, 8});
  d.Step();
  ASSERT_TRUE(agent->hasPath());
  // Taken before sampling, as the upper bound for the hit distances below.
  const float remaining = agent->remainingDistance();
  struct Case {
    const char* what;
    int mask;
    float maxDistance;
    bool early;
    float stopX;
  };
  // From x = 16, a distance of 1 ends at 17 with nothing in the way, so the result is false. A
  // distance of 100 runs out of path at 22, and clearing the ledge's bit in the mask stops the
  // sample at its edge near 20; both count as stopping early.
  const Case cases[] = {
      {"within the distance", NavMesh::AllAreas, 1.0f, false, 17.0f},
      {"past the path's end", NavMesh::AllAreas, 100.0f, true, 22.0f},
      {"ledge masked out", ~(1 << navtest::kCover), 100.0f, true, 20.0f},
  };
  for (const Case& c : cases) {
    NavMeshHit hit;
    EXPECT_EQ(agent->SamplePathPosition(c.mask, c.maxDistance, hit), c.early) << c.what;
    EXPECT_EQ(hit.hit, c.early) << c.what;
    EXPECT_NEAR(hit.position.x, c.stopX, 0.35f) << c.what;
    // The reported distance is what was really covered: for the request of 100 it may not exceed
    // the roughly 6 units of path.
    EXPECT_LE(hit.distance, std::min(c.maxDistance, remaining) + 0.01f) << c.what;
  }
}

TEST_F(NavAgents, AnAgentOffTheMeshSaysSoAndStaysPut) {
  NavAgent* agent = Make({50, 0, 50}, "Lost");
  d.Step();
  EXPECT_FALSE(agent->isOnNavMesh());
  EXPECT_TRUE(HasLog("NavAgent: \"Lost\" is not close enough to a navigation mesh"));
  // A destination is refused outright, not queued until the agent finds a mesh, so nothing is
  // pending afterwards.
  EXPECT_FALSE(agent->SetDestination({2, 0, 8}));
  EXPECT_TRUE(HasLog("NavAgent.SetDestination: \"Lost\" is not an active agent placed on a navigation mesh"));
  EXPECT_FALSE(agent->pathPending());
  EXPECT_EQ(agent->remainingDistance(), 0.0f);
  NavMeshHit hit;
  // With no path to follow, the sample counts as stopped early, as it does at a path's end.
  EXPECT_TRUE(agent->SamplePathPosition(NavMesh::AllAreas, 1, hit));
  // A warp to a point with no mesh nearby fails and leaves the agent where it was.
  EXPECT_FALSE(agent->Warp({60, 0, 60}));
  d.Step();
  EXPECT_EQ(agent->transform()->position(), Vector3(50, 0, 50));

  // A warp near the mesh puts the agent on it: the height of 0.3 drops to about 0.
  ASSERT_TRUE(agent->Warp({2, 0.3f, 8}));
  EXPECT_TRUE(agent->isOnNavMesh());
  EXPECT_NEAR(agent->transform()->position().y, 0, 0.15f);
  // The agent is placed by now, so the NaN coordinate alone causes this refusal; the next call
  // with real numbers succeeds.
  EXPECT_FALSE(agent->SetDestination({std::nanf(""), 0, 0}));
  EXPECT_TRUE(agent->SetDestination({8, 0, 8}));

  // The mesh going away takes the agent off it.
  NavMesh::RemoveNavMeshData(mesh);
  // Both getters change as soon as the data is removed, with no step in between. The step at the
  // end runs the pass with the mesh gone.
  EXPECT_FALSE(agent->isOnNavMesh());
  EXPECT_FALSE(agent->hasPath());
  d.Step();
}

TEST_F(NavAgents, SettingsThatAreNotNumbersStopTheAgentInsteadOfBreakingThePass) {
  NavAgent* broken = Make({2, 0, 8});
  // The healthy agent shares the pass with the broken one, and its arrival shows that bad numbers
  // do not spread.
  NavAgent* other = Make({2, 0, 6});
  broken->speed = std::nanf("");
  broken->acceleration = kInf;
  broken->radius = -1;
  broken->angularSpeed = std::nanf("");
  broken->SetDestination({8, 0, 8});
  other->SetDestination({8, 0, 6});
  d.Steps(200);
  // These compare floats exactly, so even a small drift fails, and so would a NaN position, since
  // NaN equals nothing.
  EXPECT_EQ(broken->transform()->position().x, 2.0f);
  EXPECT_EQ(broken->transform()->position().z, 8.0f);
  EXPECT_NEAR(other->transform()->position().x, 8, 0.05f);
}

TEST_F(NavAgents, ADisabledAgentForgetsItsPath) {
  NavAgent* agent = Make({2, 0, 8});
  agent->SetDestination({8, 0, 8});
  d.Step();
  ASSERT_TRUE(agent->hasPath());
  agent->SetEnabled(false);
  EXPECT_FALSE(agent->hasPath());
  EXPECT_FALSE(agent->isOnNavMesh());
  const Vector3 at = agent->transform()->position();
  d.Steps(10);
  EXPECT_EQ(agent->transform()->position(), at);
  agent->SetEnabled(true);
  // Enabling places the agent again at once, without waiting for a step.
  EXPECT_TRUE(agent->isOnNavMesh());
}

// Two agents meet head-on in the corridor (z 14..18, walkable 14.5..17.5): the one that
// must yield steps aside, the other keeps its line.
TEST_F(NavAgents, OnlyEqualOrLowerPrioritiesAreYieldedTo) {
  struct Case {
    int west, east;
    bool westSwerves, eastSwerves;
  };
  // The lower number has the right of way: with 10 against 60 only the east agent swerves, and
  // with equal numbers both do.
  const Case cases[] = {{10, 60, false, true}, {60, 10, true, false}, {40, 40, true, true}};
  for (const Case& c : cases) {
    // Each case builds its own driver, mesh and agents, and it is this driver, not the fixture's,
    // that has to be stepped.
    engine::testing::Driver world;
    navtest::AddTestMesh();
    NavAgent* west = Make({15, 0, 16}, "West");
    NavAgent* east = Make({23, 0, 16}, "East");
    west->avoidancePriority = c.west;
    east->avoidancePriority = c.east;
    for (NavAgent* a : {west, east}) a->acceleration = 20;
    west->SetDestination({23, 0, 16});
    east->SetDestination({15, 0, 16});
    float westSwerve = 0, eastSwerve = 0, closest = 100;
    for (int frame = 0; frame < 400; ++frame) {
      world.Step();
      const Vector3 w = west->transform()->position(), e = east->transform()->position();
      // Both walk along z = 16, so the greatest offset from it measures the swerve. The separation
      // is tracked per frame, since the end positions would not show a collision on the way.
      westSwerve = std::max(westSwerve, std::fabs(w.z - 16));
      eastSwerve = std::max(eastSwerve, std::fabs(e.z - 16));
      closest = std::min(closest, Vector3::Distance(Vector3(w.x, 0, w.z), Vector3(e.x, 0, e.z)));
    }
    const std::string what = std::to_string(c.west) + " vs " + std::to_string(c.east);
    EXPECT_NEAR(west->transform()->position().x, 23, 0.1f) << what;
    EXPECT_NEAR(east->transform()->position().x, 15, 0.1f) << what;
    EXPECT_GE(closest, 1.0f - 1e-3f) << what;
    EXPECT_EQ(westSwerve > 0.3f, c.westSwerves) << what << ": west swerved " << westSwerve;
    EXPECT_EQ(eastSwerve > 0.3f, c.eastSwerves) << what << ": east swerved " << eastSwerve;
    // Over 0.3 counts as a swerve, but an agent that should hold its line must stay under 0.05, so
    // an offset of 0.1 fails as well.
    if (!c.westSwerves) {
      EXPECT_LT(westSwerve, 0.05f) << what;
    }
    if (!c.eastSwerves) {
      EXPECT_LT(eastSwerve, 0.05f) << what;
    }
  }
}

// Agents that start on one point (a squad spawned together) part while they walk to the
// same goal or to goals close together: by the middle of the walk every pair is at least
// its radii apart. An agent with a lower number still never yields.
TEST_F(NavAgents, AgentsStartingOnOnePointPartByMidWalk) {
  struct Case {
    const char* what;
    int count;
    float goalSpread;  // between neighbouring goals, across the walk
    int priorities[4];
  };
  const Case cases[] = {
      {"two, one goal", 2, 0, {50, 50}},
      {"three, one goal", 3, 0, {50, 50, 50}},
      {"four, near goals", 4, 0.3f, {50, 50, 50, 50}},
      {"a leader and a follower", 2, 0, {10, 60}},
      {"three, mixed numbers, near goals", 3, 0.2f, {40, 40, 70}},
  };
  for (const Case& c : cases) {
    engine::testing::Driver world;
    navtest::AddTestMesh();
    std::vector<NavAgent*> agents;
    for (int i = 0; i < c.count; ++i) {
      NavAgent* a = Make({2, 0, 19});  // room C
      a->radius = 0.4f;
      a->acceleration = 20;
      a->avoidancePriority = c.priorities[i];
      // Goals fan out from z = 19: with a spread of 0.3, four agents head for 19, 19.3, 19.6 and
      // 19.9.
      ASSERT_TRUE(a->SetDestination({10, 0, 19 + c.goalSpread * static_cast<float>(i)})) << c.what;
      agents.push_back(a);
    }
    float leaderZ = 19;
    bool midWalk = false;
    for (int frame = 0; frame < 600 && !midWalk; ++frame) {
      world.Step();
      // x = 6 is halfway from 2 to 10; the first agent to reach it ends the walk, and the
      // positions of that frame are judged.
      for (NavAgent* a : agents) midWalk = midWalk || a->transform()->position().x >= 6;
      leaderZ = agents[0]->transform()->position().z;
    }
    ASSERT_TRUE(midWalk) << c.what << ": nobody reached the middle";
    for (size_t i = 0; i < agents.size(); ++i)
      for (size_t j = i + 1; j < agents.size(); ++j) {
        const Vector3 a = agents[i]->transform()->position(), b = agents[j]->transform()->position();
        // Two radii of 0.4 make 0.8. Height is left out, so the distance is measured on the floor.
        EXPECT_GE(Vector3::Distance({a.x, 0, a.z}, {b.x, 0, b.z}), 0.8f) << c.what << ": agents " << i << " and " << j;
      }
    // Applies where the first agent outranks the second, as with 10 and 60. With 40, 40, 70 the
    // first two are equal and may both give way.
    if (c.priorities[0] < c.priorities[1]) {
      EXPECT_NEAR(leaderZ, 19, 0.05f) << c.what << ": the lower number keeps its line";
    }
  }
}

// Twenty agents cross room C (x 0..12, z 13..25) in two opposing files.
TEST_F(NavAgents, TwentyAgentsCrossARoomWithoutOverlapping) {
  std::vector<NavAgent*> agents;
  std::vector<Vector3> goals;
  for (int i = 0; i < 10; ++i) {
    // Lines in one direction are 1 apart, but an opposing line runs 0.5 beside each, less than the
    // 0.8 that two agents need, so they cannot pass without steering.
    const float z = 14.0f + i * 1.0f;
    agents.push_back(Make({1.5f, 0, z}));
    goals.push_back({10.5f, 0, z + 0.5f});
    agents.push_back(Make({10.5f, 0, z + 0.5f}));
    goals.push_back({1.5f, 0, z});
  }
  for (size_t i = 0; i < agents.size(); ++i) {
    agents[i]->radius = 0.4f;
    agents[i]->acceleration = 20;
    agents[i]->avoidancePriority = 50;
    ASSERT_TRUE(agents[i]->SetDestination(goals[i]));
  }
  float worst = 100;
  const bool arrived = d.RunUntil(
      [&] {
        // The distances are measured before the arrival check can return false, so every frame in
        // which the condition runs counts towards the worst case.
        for (size_t i = 0; i < agents.size(); ++i)
          for (size_t j = i + 1; j < agents.size(); ++j) {
            const Vector3 a = agents[i]->transform()->position(), b = agents[j]->transform()->position();
            const float dd = Vector3::Distance({a.x, 0, a.z}, {b.x, 0, b.z});
            worst = std::min(worst, dd);
          }
        for (size_t i = 0; i < agents.size(); ++i)
          if (Vector3::Distance(agents[i]->transform()->position(), goals[i]) > 0.2f) return false;
        return true;
      },
      3000);
  EXPECT_TRUE(arrived);
  EXPECT_GE(worst, 0.8f - 1e-3f) << "two agents came closer than their radii";
}

}  // namespace

namespace {

// A speed of 0 removes the agent's own movement, so a change of position can only come from the
// velocity set by hand. The fixture is in reach because unnamed namespaces in one source file are
// the same namespace.
TEST_F(NavAgents, AVelocitySetByHandCarriesTheAgentOneStepPastItsSpeed) {
  NavAgent* a = Make({2, 0, 2});
  a->speed = 0;  // it would not move by itself
  d.Step();
  const Vector3 start = a->nextPosition();
  a->SetVelocity({3, 0, 0});
  d.Step();
  // Read after the step, so it is the length of the step that just moved the agent: 3 units a
  // second for dt seconds.
  const float dt = engine::Time::deltaTime();
  EXPECT_NEAR(a->nextPosition().x - start.x, 3 * dt, 1e-3f) << "the step moves by the set velocity";
  const Vector3 after = a->nextPosition();
  d.Step();
  // The set velocity lasts for one step and is then replaced by steering.
  EXPECT_NEAR(a->nextPosition().x, after.x, 1e-4f) << "the next step steers again (speed 0: it stands)";
}

}  // namespace
