/*
 * Builds one soldier ready to run and gives a test the handles to drive and inspect it.
 * Construction is order-bound: the state sets are filled before the controller is loaded with
 * them, the layer infos are baked from the loaded asset, and a driver frame passes before the
 * agent animator is initialised on the motor and handed the cover. After that a test advances time
 * through Step, edits the cover's fields, reads animator parameters back and finds the performed
 * action ids in one list.
 */
#pragma once
// A computer-driven soldier for the animator tests: its motor on an object with a navigation
// agent on the navigation test mesh, an animator running the shipped soldier controller
// (data/character/animators/Soldier.controller), and the agent animator coupling them with
// the soldier's state sets. The animator is stepped by hand, after each driver frame, and the
// one-shot actions pull the animator trigger of their name, as the soldier's registry does.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ai/ai_unit_health.h"
#include "ai/soldiers/agent_soldier_animator.h"
#include "ai/soldiers/soldier_motor.h"
#include "character/animation/animator_info_manager.h"
#include "character/player/action_manager.h"
#include "engine/core/game_object.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_test_support.h"
#include "engine/testing/driver.h"

namespace soldier_test {

// A file that cannot be opened gives an empty string and no failure here; the check on the load in
// SoldierRig comes after it.
inline std::string ReadSoldierController() {
  std::ifstream in(KORVANE_DATA_DIR "/character/animators/Soldier.controller");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void SetStates(Korvane::AnimatorStates& set, std::vector<std::string> paths) {
  set.fullPaths = std::move(paths);
  set.layerNames.clear();
}

// The soldier's state sets over the shipped controller's states.
inline void FillStateSets(Korvane::AgentSoldierAnimator& a) {
  const std::string b = "Base Layer.";
  auto& c = a.animatorStateCheck;
  SetStates(c.coveringStates, {b + "GoingToCoverL", b + "GoingToCoverR", b + "GoingToCrouchCoverL",
                               b + "GoingToCrouchCoverR", b + "CoverIdleL", b + "CoverIdleR", b + "CoverMoveToRightL",
                               b + "CoverMoveToLeftL", b + "CoverMoveToRightR", b + "CoverMoveToLeftR",
                               b + "CrouchCoverIdleL", b + "CrouchCoverIdleR"});
  SetStates(c.crouchCoveringStates, {b + "GoingToCrouchCoverL", b + "GoingToCrouchCoverR", b + "CrouchCoverIdleL",
                                     b + "CrouchCoverIdleR"});
  // The side is the last letter of the name, not the direction of the move: CoverMoveToRightL
  // belongs to the left. These lists are wider than coveringStates, as they also hold the
  // edge-aiming, aiming-up and exiting states of their side.
  const std::vector<std::string> left = {b + "GoingToCoverL",    b + "GoingToCrouchCoverL", b + "CoverIdleL",
                                         b + "CoverMoveToRightL", b + "CoverMoveToLeftL",    b + "CoverEdgeAimL",
                                         b + "CrouchCoverIdleL",  b + "CrouchCoverAimUpL",   b + "ExitingCrouchCoverAimUpAltL"};
  const std::vector<std::string> right = {b + "GoingToCoverR",    b + "GoingToCrouchCoverR", b + "CoverIdleR",
                                          b + "CoverMoveToRightR", b + "CoverMoveToLeftR",    b + "CoverEdgeAimR",
                                          b + "CrouchCoverIdleR",  b + "CrouchCoverAimUpR",   b + "ExitingCrouchCoverAimUpAltR"};
  SetStates(c.leftCoveringStates, left);
  SetStates(c.coverEdgeAimingStates, {b + "CoverEdgeAimL", b + "CoverEdgeAimR"});
  SetStates(c.crouchCoverAimingUpStates, {b + "CrouchCoverAimUpL", b + "CrouchCoverAimUpR",
                                          b + "ExitingCrouchCoverAimUpAltL", b + "ExitingCrouchCoverAimUpAltR"});
  SetStates(a.leftCoveringStates, left);
  SetStates(a.rightCoveringStates, right);
  // The sets may overlap: Evade is both a non-covering state here and the one root motion state
  // below.
  SetStates(a.nonCoveringStates, {b + "Locomotion", b + "Sprint", b + "Evade", b + "Vault", b + "LongVault", b + "Climb",
                                  b + "ExitingCover"});
  SetStates(a.rootMotionStates, {b + "Evade"});
  a.reloadEmptyState.SetFullPath("Reloading.Empty");
  // Runs last, as after a real deserialisation, when the sets and reloadEmptyState already hold
  // their paths. A path changed later needs this call again.
  a.OnAfterDeserialize();
}

// The cover the soldier holds, set by the test.
struct TestCover final : Korvane::ISteadyCoveringInfo {
  engine::Vector3 localFace{0, 0, 1};
  bool leftEdge = false, rightEdge = false, crouch = false;
  engine::Vector3 coveringPosition() const override { return {}; }
  engine::Vector3 coveringForward() const override { return {0, 0, 1}; }
  engine::Vector3 coverEdgeAimingPosition() const override { return {}; }
  engine::Vector3 coverEdgeAimingForward() const override { return {0, 0, 1}; }
  engine::Vector3 coveringLocalFaceDirection() const override { return localFace; }
  bool reachedLeftCoverEdge() const override { return leftEdge; }
  bool reachedRightCoverEdge() const override { return rightEdge; }
  bool crouchCovering() const override { return crouch; }
};

// The raw pointers refer to objects made through GameObject::Create and are not deleted here. The
// registered actions capture this, and the agent animator is given the address of cover, so a rig
// has to stay where it was built and must not be copied.
struct SoldierRig {
  engine::testing::Driver d;
  engine::NavMeshDataInstance mesh = navtest::AddTestMesh();
  engine::GameObject* go = nullptr;
  Korvane::AISoldierMotor* motor = nullptr;
  engine::NavAgent* agent = nullptr;
  engine::Animator* animator = nullptr;
  Korvane::AgentSoldierAnimator agentAnimator;
  TestCover cover;
  // Ids of the performed actions in the order they ran; an action performed twice appears twice.
  std::vector<int> actions;

  SoldierRig() {
    go = engine::GameObject::Create("Soldier");
    // Placed before the agent is added, so the agent starts at this spot on the mesh and not at
    // the origin.
    go->transform()->SetPosition({2, 0, 2});
    agent = go->AddComponent<engine::NavAgent>();
    go->AddComponent<Korvane::AIUnitHealth>();
    motor = go->AddComponent<Korvane::AISoldierMotor>();
    engine::GameObject* model = engine::GameObject::Create("Model");
    // False keeps the model's local transform, so it sits right on the soldier and moves with it.
    model->transform()->SetParent(go->transform(), false);
    animator = model->AddComponent<engine::Animator>();
    animator->SetEnabled(false);  // stepped by Step
    FillStateSets(agentAnimator);
    auto load = Korvane::LoadAgentSoldierController(ReadSoldierController(), "Soldier.controller", agentAnimator);
    EXPECT_TRUE(load) << load.error;
    animator->SetController(load.asset);
    // The behaviour belongs to the controller, so it can be fetched only once SetController has
    // run.
    auto cache = animator->GetBehaviour<Korvane::AnimatorInfoManager>();
    cache->animatorLayerInfos = Korvane::AnimatorInfoManager::Bake(*load.asset);
    cache->Initialize(*animator);
    d.Step();
    agentAnimator.Initialize(*motor, animator);
    agentAnimator.SetupCoverAnimator(&cover, {}, {}, {});
    RegisterTriggerActions();
    // A step of zero time evaluates the controller without advancing it, so a test can read its
    // states before the first Step.
    animator->Update(0);
  }

  void RegisterTriggerActions() {
    Korvane::ActionManager* registry = motor->actionManager();
    const std::pair<int, const char*> triggers[] = {
        {9, "Reload"}, {10, "BoltAction"}, {11, "ThrowGrenade"}, {12, "ThrowGrenadeWhenCovering"},
        {13, "ThrowGrenadeFromCoverLeft"}, {14, "ThrowGrenadeFromCoverRight"}, {15, "ThrowGrenadeFromCoverUp"},
        {17, "Evade"}};
    for (auto [id, trigger] : triggers) {
      std::string name = trigger;
      // Performing an action notes its id and then sets the trigger: action 9 appends 9 and sets
      // Reload. The second callback withdraws the same trigger, and the third answers false
      // whatever the state. The name is captured as a string of its own because the loop variable
      // is gone when the callbacks run.
      registry->Register(
          id, [this, id, name] { actions.push_back(id), animator->SetTrigger(name); },
          [this, name] { animator->ResetTrigger(name); }, [] { return false; });
    }
  }

  // One driver frame, then the animator.
  void Step(float dt = 1.0f / 30) {
    // The driver goes first so that parameters set during its frame are seen by the animator in
    // the same step, and both advance by the same dt.
    d.Step(dt);
    animator->Update(dt);
  }
  float F(const char* name) const { return animator->GetFloat(name); }
  bool B(const char* name) const { return animator->GetBool(name); }
};

}  // namespace soldier_test
