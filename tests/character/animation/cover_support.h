#pragma once
// A soldier controller with cover states on both sides, standing and low, peeks, aim-ups,
// cover moves with root motion, vaults and a climb (cover_soldier.json beside this file;
// the test folder's KORVANE_DATA_DIR leads to it),
// and the state sets that name its cover states.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "character/animation/animator_info_manager.h"
#include "character/animation/animator_state_check.h"
#include "character/animation/soldier_animator.h"
#include "character/animation/soldier_cover.h"
#include "character/animation/soldier_support.h"
#include "engine/anim/animator.h"

namespace Korvane::testing_support {

inline std::shared_ptr<const engine::AnimatorController> CoverSoldierController() {
  std::ifstream in(KORVANE_DATA_DIR "/../tests/character/animation/cover_soldier.json");
  std::stringstream text;
  text << in.rdbuf();
  auto load = engine::AnimatorController::Load(text.str(), "cover_soldier.json");
  EXPECT_TRUE(load) << load.error;
  return load.asset;
}

// The cover state sets of that controller on a state check and a soldier animator.
inline void NameCoverStates(CharacterAnimatorStateCheck& check) {
  check.coveringStates = Set({"Base.GoingToCoverL", "Base.GoingToCoverR", "Base.GoingToCrouchCoverL",
                              "Base.GoingToCrouchCoverR", "Base.CoverIdleL", "Base.CoverIdleR", "Base.CoverMoveToRightL",
                              "Base.CoverMoveToLeftL", "Base.CoverMoveToRightR", "Base.CoverMoveToLeftR", "Base.CrouchCoverIdleL", "Base.CrouchCoverIdleR"});
  check.crouchCoveringStates =
      Set({"Base.GoingToCrouchCoverL", "Base.GoingToCrouchCoverR", "Base.CrouchCoverIdleL", "Base.CrouchCoverIdleR"});
  check.leftCoveringStates = Set({"Base.GoingToCoverL", "Base.GoingToCrouchCoverL", "Base.CoverIdleL", "Base.CoverMoveToRightL", "Base.CoverMoveToLeftL",
                                  "Base.CoverEdgeAimL", "Base.CrouchCoverIdleL", "Base.CrouchCoverAimUpL",
                                  "Base.ExitingCrouchCoverAimUpAltL"});
  check.coverEdgeAimingStates = Set({"Base.CoverEdgeAimL", "Base.CoverEdgeAimR"});
  check.crouchCoverAimingUpStates = Set({"Base.CrouchCoverAimUpL", "Base.CrouchCoverAimUpR",
                                         "Base.ExitingCrouchCoverAimUpAltL", "Base.ExitingCrouchCoverAimUpAltR"});
}

inline void NameCoverStates(SoldierAnimator& soldier) {
  NameCoverStates(soldier.animatorStateCheck);
  soldier.leftCoveringStates = soldier.animatorStateCheck.leftCoveringStates;
  soldier.rightCoveringStates = Set({"Base.GoingToCoverR", "Base.GoingToCrouchCoverR", "Base.CoverIdleR",
                                     "Base.CoverMoveToRightR", "Base.CoverMoveToLeftR", "Base.CoverEdgeAimR", "Base.CrouchCoverIdleR",
                                     "Base.CrouchCoverAimUpR", "Base.ExitingCrouchCoverAimUpAltR"});
  soldier.nonCoveringStates = Set({"Base.Locomotion", "Base.Sprint", "Base.Evade", "Base.Vault", "Base.LongVault",
                                   "Base.Climb", "Base.ExitingCover"});
}

// A vault or climb whose body rises onto the roof in the first half of the animation and
// lands in the second.
template <class Control>
Control Matching() {
  Control c;
  c.rotationMatchingNormalizedTime = 0.2f;
  c.goingToRoofStartNormalizedTime = 0;
  c.goingToRoofEndNormalizedTime = 0.3f;
  c.roofMatchingStartNormalizedTime = 0;
  c.roofMatchingEndNormalizedTime = 0.4f;
  c.destinationMatchingStartNormalizedTime = 0.5f;
  c.destinationMatchingEndNormalizedTime = 0.9f;
  return c;
}

// The cover as plain values.
struct FixedCover : ISoldierCoveringInfo {
  bool leftWall = false, rightWall = false, leftEdge = false, rightEdge = false, prefer = false, crouch = false;
  engine::Vector3 position{0, 0, 0}, forward{0, 0, -1}, edgePosition{0, 0, 0}, edgeForward{0, 0, 1};
  engine::Vector3 localFace{0, 0, 1};
  bool reachedLeftCoverWall() const override { return leftWall; }
  bool reachedRightCoverWall() const override { return rightWall; }
  bool reachedLeftCoverEdge() const override { return leftEdge; }
  bool reachedRightCoverEdge() const override { return rightEdge; }
  bool preferCrouchCoverEdgeAiming() const override { return prefer; }
  bool crouchCovering() const override { return crouch; }
  engine::Vector3 coveringPosition() const override { return position; }
  engine::Vector3 coveringForward() const override { return forward; }
  engine::Vector3 coverEdgeAimingPosition() const override { return edgePosition; }
  engine::Vector3 coverEdgeAimingForward() const override { return edgeForward; }
  engine::Vector3 coveringLocalFaceDirection() const override { return localFace; }
  // The face direction at `degrees` of yaw in the cover's frame.
  void Face(float degrees);
};

inline void FixedCover::Face(float degrees) {
  const float r = degrees * 3.14159265f / 180;
  localFace = {std::sin(r), 0, std::cos(r)};
}

}  // namespace Korvane::testing_support
