// The agent soldier animator on the shipped soldier controller with a scripted agent: what it
// refuses at load, locomotion parameters that stay inside the unit circle, the in-place
// turning speed, the sprint cool-down, and the action states firing once per entry.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ai/soldiers/soldier_rig.h"
#include "character/animation/soldier_action_smb.h"
#include "engine/core/time.h"

namespace agent_animator_test {

using engine::Vector3;
using Korvane::AgentSoldierAnimator;
using soldier_test::SoldierRig;

TEST(AgentSoldierController, RefusedAtLoadWithTheMissingParameterOrLayerNamed) {
  engine::testing::Driver d;
  AgentSoldierAnimator settings;
  ASSERT_TRUE(Korvane::LoadAgentSoldierController(soldier_test::ReadSoldierController(), "Soldier.controller", settings));
  struct Case {
    const char* what;
    std::function<void(nlohmann::json&)> damage;
    std::vector<std::string> said;
  } cases[] = {
      {"no AimYaw",
       [](nlohmann::json& j) {
         for (auto& p : j["parameters"])
           if (p["name"] == "AimYaw") p["name"] = "AimPitch";
       },
       {"Soldier.controller: parameters:", "\"AimYaw\""}},
      {"CoverAim a float",
       [](nlohmann::json& j) {
         for (auto& p : j["parameters"])
           if (p["name"] == "CoverAim") p["type"] = "Float";
       },
       {"\"CoverAim\"", "Bool"}},
      {"no turning layer",
       [](nlohmann::json& j) {
         for (auto& l : j["layers"])
           if (l["name"] == "Turning") l["name"] = "Spinning";
       },
       {"layers:", "\"Turning\"", "turningLayer"}},
  };
  for (const Case& c : cases) {
    nlohmann::json doc = nlohmann::json::parse(soldier_test::ReadSoldierController());
    c.damage(doc);
    auto load = Korvane::LoadAgentSoldierController(doc.dump(), "Soldier.controller", settings);
    EXPECT_FALSE(load) << c.what;
    for (const std::string& s : c.said) EXPECT_NE(load.error.find(s), std::string::npos) << c.what << ": " << load.error;
  }
}

TEST(AgentSoldierLocomotion, MovementParametersStayInsideTheUnitCircle) {
  SoldierRig rig;
  // A slow locomotion speed makes the agent's motion several times the unit.
  rig.agentAnimator.locomotionSpeed = 0.5f;
  const Vector3 goals[] = {{8, 0, 2}, {8, 0, 8}, {2, 0, 8}, {2, 0, 2}};
  float largest = 0;
  for (Vector3 goal : goals) {
    rig.motor->NavigateToPosition(goal);
    for (int i = 0; i < 45; ++i) {
      rig.Step();
      rig.agentAnimator.HandleAgentSpeed(engine::Time::deltaTime());
      rig.agent->speed = 3.5f;
      rig.agentAnimator.HandleLocomotion(engine::Time::deltaTime());
      const float h = rig.F("MoveHorizontal"), v = rig.F("MoveVertical");
      const float m = std::hypot(h, v);
      largest = std::max(largest, m);
      EXPECT_LE(m, 1.0f + 1e-5f);
      EXPECT_NEAR(rig.F("MoveMagnitude"), std::min(m, 1.0f), 1e-5f);
      EXPECT_GE(rig.F("RunningWeight"), 0);
      EXPECT_LE(rig.F("RunningWeight"), 1);
    }
  }
  EXPECT_GT(largest, 0.99f);  // it did press against the edge
  EXPECT_GT(rig.F("RunningWeight"), 0.5f);
}

TEST(AgentSoldierTurning, AtRestWithTheFace90DegreesAwayTurningSpeedTendsTo3Point5) {
  SoldierRig rig;
  Korvane::CharacterBasicControl control;
  control.canRotate = 1;
  control.rotateSpeed = 5;
  control.maxAngleToForward = 30;
  control.maxAngleToForwardTriggeringTurning = 45;
  control.angleToStopTurning = 5;
  float rotateSpeed = -1, maxAngle = -1;
  // Not seen at the last step: it would snap, so maxAngleToForward is 0.
  rig.agentAnimator.HandleRotation(control, 90, false, rotateSpeed, maxAngle);
  EXPECT_EQ(maxAngle, 0);
  EXPECT_EQ(rotateSpeed, 5);
  EXPECT_TRUE(rig.agentAnimator.startedToRotate());
  for (int i = 0; i < 60; ++i) {
    rig.Step();
    rig.agentAnimator.HandleRotation(control, 90, true, rotateSpeed, maxAngle);
    rig.agentAnimator.HandleTurning(90, engine::Time::deltaTime());
  }
  EXPECT_EQ(maxAngle, 30);
  EXPECT_NEAR(rig.F("TurningSpeed"), 3.5f, 0.01f);
  EXPECT_NEAR(rig.animator->GetLayerWeight(rig.agentAnimator.turningLayerIndex()), 1, 1e-4f);
  // Facing the way it looks, the turn stops and the speed damps back to 0.
  for (int i = 0; i < 60; ++i) {
    rig.Step();
    rig.agentAnimator.HandleRotation(control, 2, true, rotateSpeed, maxAngle);
    rig.agentAnimator.HandleTurning(2, engine::Time::deltaTime());
  }
  EXPECT_FALSE(rig.agentAnimator.startedToRotate());
  EXPECT_EQ(rotateSpeed, 0);
  EXPECT_NEAR(rig.F("TurningSpeed"), 0, 0.01f);
}

TEST(AgentSoldierSprint, ASprintThatEndsStartsA0Point7SecondCooldown) {
  SoldierRig rig;
  const float dt = 0.05f;
  EXPECT_TRUE(rig.agentAnimator.HandleSprinting(true));
  for (int i = 0; i < 10; ++i) {
    rig.Step(dt);
    rig.agentAnimator.HandleSprinting(true);
  }
  ASSERT_TRUE(rig.agentAnimator.animatorStateCheck.Sprinting());
  // The sprint ends once its state has faded out.
  while (rig.agentAnimator.animatorStateCheck.Sprinting()) {
    EXPECT_FALSE(rig.agentAnimator.HandleSprinting(false));
    rig.Step(dt);
  }
  EXPECT_FALSE(rig.agentAnimator.HandleSprinting(false));
  const float ended = engine::Time::time();
  int refused = 0;
  while (engine::Time::time() - ended < 0.65f) {
    rig.Step(dt);
    EXPECT_FALSE(rig.agentAnimator.HandleSprinting(true)) << engine::Time::time() - ended;
    EXPECT_FALSE(rig.B("Sprint"));
    ++refused;
  }
  EXPECT_GE(refused, 12);
  while (engine::Time::time() - ended < 0.75f) rig.Step(dt);
  EXPECT_TRUE(rig.agentAnimator.HandleSprinting(true));
  EXPECT_TRUE(rig.B("Sprint"));
}

// Counts what the action states call.
struct RecordingSoldier final : Korvane::ISoldierAction {
  int reloads = 0, bolts = 0, throws = 0;
  Vector3 offset{};
  void Reload() override { ++reloads; }
  void BoltAction() override { ++bolts; }
  void ThrowGrenade(Vector3 originOffset) override {
    ++throws;
    offset = originOffset;
  }
};

void Bind(engine::Animator& animator, Korvane::ISoldierAction* receiver) {
  for (const auto& smb : animator.GetBehaviours<Korvane::SoldierActionSMB>()) smb->Setup(receiver);
}

TEST(SoldierActionStates, FireOncePerEntryOfTheirStateAndAgainOnReentry) {
  SoldierRig rig;
  RecordingSoldier soldier;
  Bind(*rig.animator, &soldier);
  const int reloading = rig.animator->GetLayerIndex("Reloading");
  const float dt = 0.05f;

  // Taken through the registry: the reload state fires once, at three quarters of its clip.
  Korvane::CharacterWeapon* none = nullptr;
  ASSERT_FALSE(rig.agentAnimator.HandleReloading(true, none));  // no weapon, no reload
  rig.motor->TakeAction(9);
  for (int i = 0; i < 60; ++i) rig.Step(dt);
  EXPECT_EQ(soldier.reloads, 1);

  // Re-entered, it fires again.
  rig.animator->Play("Reloading.Reload", reloading, 0);
  for (int i = 0; i < 60; ++i) rig.Step(dt);
  EXPECT_EQ(soldier.reloads, 2);

  // Entered past its trigger time (a cross-fade with an offset): it fires on its first update.
  rig.animator->CrossFade("Reloading.Reload", 0.05f, reloading, 0.9f);
  rig.Step(dt);
  rig.Step(dt);
  EXPECT_EQ(soldier.reloads, 3);

  // Bound only after the entry: the first update after binding fires.
  Bind(*rig.animator, nullptr);
  rig.animator->Play("Reloading.Reload", reloading, 0.8f);
  rig.Step(dt);
  EXPECT_EQ(soldier.reloads, 3);
  Bind(*rig.animator, &soldier);
  rig.Step(dt);
  EXPECT_EQ(soldier.reloads, 4);
  for (int i = 0; i < 40; ++i) rig.Step(dt);
  EXPECT_EQ(soldier.reloads, 4);

  // The throw carries the state's release offset.
  rig.motor->TakeAction(11);
  for (int i = 0; i < 40; ++i) rig.Step(dt);
  EXPECT_EQ(soldier.throws, 1);
  EXPECT_EQ(soldier.offset, Vector3(0.2f, 1.5f, 0.4f));
}

TEST(SoldierActionStates, ALoopingStateFiresOnlyInItsFirstLoop) {
  SoldierRig rig;
  RecordingSoldier soldier;
  std::shared_ptr<Korvane::SoldierActionSMB> bolt;
  for (const auto& smb : rig.animator->GetBehaviours<Korvane::SoldierActionSMB>())
    if (smb->action == Korvane::SoldierActionSMB::SoldierAction::BoltAction) bolt = smb;
  ASSERT_TRUE(bolt);
  bolt->Setup(&soldier);
  const engine::StateSnapshot entered{};
  bolt->OnStateEnter(*rig.animator, entered, 0);
  for (float t : {0.1f, 0.5f, 0.9f, 1.2f, 1.6f, 2.5f, 3.9f}) bolt->Fire(t);
  EXPECT_EQ(soldier.bolts, 1);
  bolt->OnStateEnter(*rig.animator, entered, 0);
  bolt->Fire(2.0f);
  EXPECT_EQ(soldier.bolts, 2);
}

}  // namespace agent_animator_test
