/*
 * Builds a rig, calls the pose handler on it and compares hand targets, hand goals, solver weights
 * and bone transforms with what the animated pose predicts. Reference positions are read before
 * UpdatePose, because that call may move the bones they come from. Solver weights of zero isolate
 * the choice of hand targets, while weights of one let the aim and the arms act on the skeleton.
 * Recoil, visibility and weapon drops enter through their own calls on the handler, and the Driver
 * supplies the clock and the log that the tests read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "character/animation/character_pose_handler.h"
#include "content/items/weapons.h"
#include "engine/core/application.h"
#include "engine/testing/driver.h"
#include "pose_support.h"

namespace Korvane {
namespace {

using engine::Quaternion;
using engine::Transform;
using engine::Vector3;
using namespace testing_support;

// Used where the aim direction is not the subject, and as the valid target in the missing-bone
// case, so that the incomplete rig is the sole cause of its warning.
constexpr Vector3 kAhead{0, 1.55f, 10};

// Adds one for each log entry of warning severity, whatever its source. A test that expects
// exactly one therefore also fails when something unrelated to the pose logs a warning.
int PoseWarnings(const engine::testing::Driver& d) {
  int n = 0;
  for (const auto& l : d.logs()) n += l.severity == engine::LogSeverity::Warning;
  return n;
}

TEST(PoseHandlerTest, HandednessAndGripWeightsChooseTheSecondaryHand) {
  // At left-handed weight 0 the left hand is the secondary one and its target goes to the grip; at
  // 1 the right hand takes that role. At 0.5 neither hand is secondary, and at full handling
  // weight the clip owns both hands, so in those rows both targets stay at the animated positions.
  struct Case {
    const char* name;
    float leftHandedLayer;  // weight of the left-handed state's layer: the left-handed weight
    bool reloading;         // a weapon-handling state at full weight
    bool leftOnGrip, rightOnGrip;
    float leftPoserWeight;
  } cases[] = {
      {"right-handed two-handed", 0, false, true, false, 1},
      {"halfway between the hands", 0.5f, false, false, false, 1},
      {"left-handed", 1, false, false, true, 1},
      {"weapon handling", 0, true, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::testing::Driver d;
    PoseRig rig;
    if (c.leftHandedLayer > 0) rig.SetLeftHanded(c.leftHandedLayer);
    if (c.reloading) rig.Play("Reload", 2, 0.25f);
    rig.leftPoser->weight = 1;
    // Taken after the layers are set up and before UpdatePose, so these are the purely animated
    // positions that a target must keep when its hand is not led to the grip.
    const Vector3 leftHand = Bone(rig.root, "LeftHand")->position();
    const Vector3 rightHand = Bone(rig.root, "RightHand")->position();
    const Vector3 leftGrip = rig.gun.leftGrip->position();
    // No aiming and no arm placement: only where the hand targets go.
    rig.pose->UpdatePose(kAhead, &rig.gun, PoseSetting(0, 0));
    EXPECT_NEAR(rig.pose->GetLeftHandedWeight(), c.leftHandedLayer, 1e-5f);
    ExpectNearV(rig.pose->leftHandTarget()->position(), c.leftOnGrip ? leftGrip : leftHand);
    if (c.leftOnGrip) {
      ExpectNearQ(rig.pose->leftHandTarget()->rotation(), rig.gun.leftGrip->rotation());
      // The finger copies of the grip reached the left hand's fingers through its bone map.
      ExpectNearQ(Bone(rig.root, "LeftHandIndex1")->localRotation(), Quaternion::Euler(0, 0, 60));
      ExpectNearQ(Bone(rig.root, "LeftHandThumb1")->localRotation(), Quaternion::Euler(0, 0, 60));
      EXPECT_FLOAT_EQ(rig.leftPoser->weight, c.leftPoserWeight);
    }
    if (c.rightOnGrip) {
      // For the right hand the test asks for a clear move of more than 0.05 away from the animated
      // position, not for an exact place as it does for the left grip.
      EXPECT_GT(Vector3::Distance(rig.pose->rightHandTarget()->position(), rightHand), 0.05f);
    } else {
      ExpectNearV(rig.pose->rightHandTarget()->position(), rightHand);
    }
    if (c.reloading) {
      EXPECT_NEAR(Vector3::Distance(rig.pose->leftHandTarget()->position(), leftHand), 0, 1e-4f);
    }
  }
}

// The grip's share of the target is one minus the handling weight. At 0.5 the target lies halfway
// between the animated hand and the grip, and the offset of 0.1 is scaled by the same weight to
// 0.05 before the holder's rotation turns it into world space.
TEST(PoseHandlerTest, AWeaponHandlingCorrectionMovesTheSecondaryHandAndMountsTheMagazine) {
  engine::testing::Driver d;
  PoseRig rig;
  rig.Play("Reload", 2, 0.25f);
  rig.animator->SetLayerWeight(2, 0.5f);
  // A tiny step brings the new layer weight into the bones while hardly advancing the clip.
  // Without it, the hand position read below would still belong to the pose at full layer weight.
  rig.animator->Update(0.0001f);
  rig.gun.hasCorrection = true;
  rig.gun.correction.secondaryHandPositionOffset = {0.1f, 0, 0};
  const Vector3 leftHand = Bone(rig.root, "LeftHand")->position();
  const Vector3 grip = rig.gun.leftGrip->position();
  rig.pose->UpdatePose(kAhead, &rig.gun, PoseSetting(0, 0));
  // Half a handling weight: half the grip blend, plus half the offset in the weapon's frame.
  const Vector3 expected = Vector3::Lerp(leftHand, grip, 0.5f) + rig.holder->rotation() * Vector3{0.05f, 0, 0};
  ExpectNearV(rig.pose->leftHandTarget()->position(), expected);
  // The update also reaches the gun: mounting is switched on and receives the left-handed weight,
  // 0 here because the rig was left right-handed.
  EXPECT_TRUE(rig.gun.mountingEnabled);
  EXPECT_FLOAT_EQ(rig.gun.mountingLeftHandedWeight, 0);
}

TEST(PoseHandlerTest, SolverWeightsOfZeroLeaveTheArmsSpineAndWeaponAsAnimated) {
  engine::testing::Driver d;
  PoseRig rig;
  Transform* chest = Bone(rig.root, "Chest");
  Transform* leftFore = Bone(rig.root, "LeftLowerArm");
  const Quaternion chestBefore = chest->rotation();
  const Vector3 foreBefore = leftFore->position();
  const Quaternion leftHandBefore = Bone(rig.root, "LeftHand")->rotation();
  const Vector3 holderBefore = rig.holder->position();
  const Quaternion holderRotation = rig.holder->rotation();
  // The target lies well to the side and above, so any remaining aim influence would visibly turn
  // the chest. The gun is passed as usual: hand targets may move, but with zero weights no bone
  // may follow them.
  rig.pose->UpdatePose({5, 3, 4}, &rig.gun, PoseSetting(0, 0));
  EXPECT_FLOAT_EQ(rig.aim->positionWeight, 0);
  ExpectNearQ(chest->rotation(), chestBefore);
  ExpectNearV(leftFore->position(), foreBefore);
  ExpectNearQ(Bone(rig.root, "LeftHand")->rotation(), leftHandBefore);
  ExpectNearV(rig.holder->position(), holderBefore);
  ExpectNearQ(rig.holder->rotation(), holderRotation);
  EXPECT_FLOAT_EQ(rig.leftArm->positionWeight, 0);
}

TEST(PoseHandlerTest, AimingTurnsTheAimAtTheTargetAndTheArmsCarryTheGrip) {
  engine::testing::Driver d;
  PoseRig rig;
  const Vector3 target{4, 2.5f, 6};
  rig.pose->UpdatePose(target, &rig.gun, PoseSetting(1, 1));
  // Read after the update, since turning the spine moves the aim transform as well. The wanted
  // direction has to start from its new position, not from the animated one.
  Transform* aim = rig.pose->aimTransform.Get();
  EXPECT_LT(Vector3::Angle(aim->forward(), target - aim->position()), 1.0f);
  EXPECT_FLOAT_EQ(rig.leftArm->positionWeight, 1);
  // The right hand keeps its place in the new aim frame; the left one, out of reach of the
  // grip in this rig's spread arms, lies straight toward its goal.
  EXPECT_LT(Vector3::Distance(Bone(rig.root, "RightHand")->position(), rig.pose->rightHandGoal()->position()), 1e-3f);
  // The aimed shoulder is the origin for both directions. An arm too short for its goal can still
  // point at it, so the angle is compared instead of the distance.
  const Vector3 shoulder = Bone(rig.root, "LeftUpperArm")->position();
  EXPECT_LT(Vector3::Angle(Bone(rig.root, "LeftHand")->position() - shoulder, rig.pose->leftHandGoal()->position() - shoulder),
            0.5f);
}

TEST(PoseHandlerTest, TheVerticalAimPicksTheLookingWeights) {
  struct Case {
    Vector3 direction;
    float expectedSolverWeight;
  } cases[] = {{{0, 0, 1}, 0.8f}, {{0, 1, 0.0001f}, 0.3f}, {{0, -1, 0.0001f}, 0.5f}, {{0, 1, 1}, 0.55f}};
  for (const Case& c : cases) {
    engine::testing::Driver d;
    PoseRig rig;
    CharacterStateGroupSetting s = PoseSetting(1, 0);
    s.characterAimPoseControl.aimIKWeightWhenLookingForward = 0.8f;
    s.characterAimPoseControl.aimIKWeightWhenLookingUp = 0.3f;
    s.characterAimPoseControl.aimIKWeightWhenLookingDown = 0.5f;
    // The target is built outward from the aim transform, so the tested direction is the one seen
    // from there and not from the character's origin.
    const Vector3 from = rig.pose->aimTransform.Get()->position();
    rig.pose->UpdatePose(from + c.direction * 5, &rig.gun, s);
    EXPECT_NEAR(rig.aim->positionWeight, c.expectedSolverWeight, 2e-3f) << c.direction.y;
  }
}

// A clamp weight of 0 returns the target unchanged. At 1 the target moves onto the aim's forward
// axis but keeps its distance, here the length of (6, 1, 2), about 6.4.
TEST(PoseHandlerTest, TheAimClampWeightKeepsOrMovesTheTarget) {
  engine::testing::Driver d;
  PoseRig rig;
  Transform* aim = rig.pose->aimTransform.Get();
  const Vector3 target = aim->position() + Vector3{6, 1, 2};
  ExpectNearV(rig.pose->GetClampedAimTarget(target, 0), target);
  const Vector3 ahead = rig.pose->GetClampedAimTarget(target, 1);
  ExpectNearV(ahead, aim->position() + aim->forward() * Vector3::Distance(target, aim->position()));
}

TEST(PoseHandlerTest, ALeftHandedPoseMakesTheLeftHandPrimaryAndAHalfwayPoseHasNoRecoil) {
  // A kick that only turns the primary hand: the primary hand's goal stays, the secondary
  // hand, carried rigidly, swings.
  struct Case {
    float leftHanded;
    bool leftMoves, rightMoves;
  } cases[] = {{1, false, true}, {0.5f, false, false}, {0, true, false}};
  for (const Case& c : cases) {
    engine::testing::Driver d;
    PoseRig rig;
    if (c.leftHanded > 0) rig.SetLeftHanded(c.leftHanded);
    Vector3 goals[2][2];
    // The first pass records the goals without recoil, the second those shortly after a shot.
    // Everything else is equal, so a difference between the two comes from the kick.
    for (int shot = 0; shot < 2; ++shot) {
      if (shot == 1) {
        RecoilControl control;
        // The weight stays at 1 from 0 to 0.5 seconds, so the reading 0.02 seconds after the shot
        // sees the full 30 degree turn.
        control.recoilWeight = engine::AnimationCurve({{0, 1, 0, 0}, {0.5f, 1, 0, 0}});
        control.handRotationOffset = {0, 30, 0};
        control.blendTimeBetweenShots = 0.1f;
        rig.pose->AddRecoil(1, control);
        d.Step(0.02);
      }
      rig.pose->UpdatePose(kAhead, &rig.gun, PoseSetting(0, 1, 0));
      goals[shot][0] = rig.pose->leftHandGoal()->position();
      goals[shot][1] = rig.pose->rightHandGoal()->position();
    }
    EXPECT_EQ(Vector3::Distance(goals[0][0], goals[1][0]) > 0.01f, c.leftMoves) << c.leftHanded;
    EXPECT_EQ(Vector3::Distance(goals[0][1], goals[1][1]) > 0.01f, c.rightMoves) << c.leftHanded;
  }
}

// The cut-off lies between the two magnitudes: 0.01 starts nothing, 0.02 does. Both shots use the
// same valid curve, so the magnitude alone decides.
TEST(PoseHandlerTest, ShotsOfTinyMagnitudeGiveNoRecoil) {
  engine::testing::Driver d;
  PoseRig rig;
  RecoilControl control;
  control.recoilWeight = engine::AnimationCurve({{0, 1, 0, 0}, {0.5f, 1, 0, 0}});
  rig.pose->AddRecoil(0.01f, control);
  EXPECT_TRUE(rig.pose->recoilHandler().isFinished());
  rig.pose->AddRecoil(0.02f, control);
  EXPECT_FALSE(rig.pose->recoilHandler().isFinished());
}

// A check whose answer the test can flip after registration, which shows that the handler asks
// again on each query instead of keeping the first answer.
struct Check : IVisibilityCheck {
  bool visible = false;
  bool IsVisible() override { return visible; }
};

// An empty renderer list counts as visible. Once renderers are listed, a disabled one hides the
// character, unless a registered check reports it as visible.
TEST(PoseHandlerTest, VisibilityComesFromTheRenderersAndTheRegisteredChecks) {
  engine::testing::Driver d;
  PoseRig rig;
  EXPECT_TRUE(rig.pose->IsVisible());  // no renderers listed
  auto* body = Bone(rig.root, "Hips")->gameObject()->AddComponent<engine::SkinnedMeshRenderer>();
  rig.pose->renderers = {body};
  EXPECT_TRUE(rig.pose->IsCharacterVisible());
  body->SetEnabled(false);
  EXPECT_FALSE(rig.pose->IsVisible());
  EXPECT_FALSE(rig.pose->IsCharacterVisible());
  // An unseen character is left as animated.
  const Quaternion chest = Bone(rig.root, "Chest")->rotation();
  rig.pose->UpdatePose({5, 3, 4}, &rig.gun, PoseSetting(1, 1));
  ExpectNearQ(Bone(rig.root, "Chest")->rotation(), chest);
  Check other;
  rig.pose->RegisterVisibilityCheck(&other);
  EXPECT_FALSE(rig.pose->IsCharacterVisible());
  other.visible = true;
  EXPECT_TRUE(rig.pose->IsCharacterVisible());
  // The handler was given the address of a local object that is destroyed before the rig, so it
  // has to be unregistered while it still exists.
  rig.pose->UnregisterVisibilityCheck(&other);
  EXPECT_FALSE(rig.pose->IsCharacterVisible());
}

TEST(PoseHandlerTest, NothingOfThePoseRunsInASpawnedGameServer) {
  engine::testing::Driver d;
  PoseRig rig;
  // The arguments are process-wide, so they are put back before the expectations. Visibility is
  // queried while they still apply; with no renderers listed it would otherwise be true.
  engine::Application::SetCommandLineArgs({"korvane", "-hrxSpawnCode", "abc"});
  const Quaternion chest = Bone(rig.root, "Chest")->rotation();
  const Vector3 target = rig.pose->leftHandTarget()->position();
  rig.pose->UpdatePose({5, 3, 4}, &rig.gun, PoseSetting(1, 1));
  const bool visible = rig.pose->IsVisible();
  engine::Application::SetCommandLineArgs({"korvane"});
  EXPECT_FALSE(visible);
  ExpectNearQ(Bone(rig.root, "Chest")->rotation(), chest);
  ExpectNearV(rig.pose->leftHandTarget()->position(), target);
  EXPECT_FLOAT_EQ(rig.aim->positionWeight, 0);
}

TEST(PoseHandlerTest, AMissingBoneOrANaNTargetSkipsTheStepWithOneWarning) {
  struct Case {
    bool completeRig;
    Vector3 target;
  } cases[] = {{false, kAhead}, {true, {std::numeric_limits<float>::quiet_NaN(), 0, 0}}};
  for (const Case& c : cases) {
    engine::testing::Driver d;
    PoseRig rig(c.completeRig);
    const Quaternion chest = Bone(rig.root, "Chest")->rotation();
    // Three updates with the same fault must leave a single warning, so the handler has to
    // remember that it has already reported it.
    for (int i = 0; i < 3; ++i) rig.pose->UpdatePose(c.target, &rig.gun, PoseSetting(1, 1));
    EXPECT_EQ(PoseWarnings(d), 1);
    ExpectNearQ(Bone(rig.root, "Chest")->rotation(), chest);
    const Vector3 hand = Bone(rig.root, "LeftHand")->position();
    EXPECT_TRUE(std::isfinite(hand.x) && std::isfinite(hand.y) && std::isfinite(hand.z));
  }
}

TEST(PoseHandlerTest, AZeroLengthArmIsLeftAloneAndNeverPosedIntoNaN) {
  engine::testing::Driver d;
  PoseRig rig;
  // Puts the elbow on the shoulder, so the upper arm has no length and no direction to normalise.
  // The second update starts from the bones the first one left, which would expose a NaN carried
  // over between frames, and it must not warn again.
  Bone(rig.root, "LeftLowerArm")->SetLocalPosition({0, 0, 0});
  rig.pose->UpdatePose({4, 2.5f, 6}, &rig.gun, PoseSetting(1, 1));
  rig.pose->UpdatePose({4, 2.5f, 6}, &rig.gun, PoseSetting(1, 1));
  EXPECT_EQ(PoseWarnings(d), 1);
  for (const char* bone : {"LeftHand", "RightHand", "Chest", "WeaponHolder"}) {
    const Vector3 p = Bone(rig.root, bone)->position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << bone;
  }
}

// A drop source under the test's control. While it reports no drop, HandleWeaponDrop takes the
// holder's current rotation as the held one.
struct Drop : IWeaponDropInfo {
  bool dropped = false;
  Vector3 at{0, 0, 0};
  bool weaponDropped() const override { return dropped; }
  Vector3 weaponDropPosition() const override { return at; }
};

TEST(PoseHandlerTest, ADroppedWeaponFallsFromItsLastHeldRotationAtMost360DegreesASecond) {
  engine::testing::Driver d;
  PoseRig rig;
  Drop drop;
  rig.holder->SetRotation(Quaternion::Euler(0, 0, -45));  // the up axis (x) 135 degrees from up
  // This call has to come before the drop is reported, since the fall starts from the rotation
  // recorded here.
  rig.pose->HandleWeaponDrop(drop);
  const Quaternion held = rig.holder->rotation();
  drop.dropped = true;
  drop.at = rig.holder->position() + Vector3{0, -1, 0};
  // 0.1 seconds at 360 degrees a second allow 36 of the 135 degrees. The other 99 need under 0.3
  // seconds, so the 3 seconds stepped below are ample for the holder to settle with its x axis up.
  d.Step(0.1);
  rig.pose->HandleWeaponDrop(drop);
  EXPECT_NEAR(Quaternion::Angle(held, rig.holder->rotation()), 36, 0.5f);
  for (int i = 0; i < 30; ++i) {
    d.Step(0.1);
    rig.pose->HandleWeaponDrop(drop);
  }
  EXPECT_LT(Vector3::Angle(rig.holder->rotation() * Vector3::right, Vector3::up), 0.5f);
  EXPECT_LT(Vector3::Distance(rig.holder->position(), drop.at), 0.01f);
}

}  // namespace
}  // namespace Korvane
