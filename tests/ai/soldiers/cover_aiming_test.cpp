// The agent soldier's cover aiming on the shipped controller: the window of aiming over the
// cover and the time a raised aim holds, the aim-up limits of a crouching cover at and away
// from the facing-side edge, the lean-out limits, turning the back, the throw each cover
// position takes, and when the soldier may shoot or leave.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/soldiers/soldier_rig.h"
#include "engine/core/time.h"
#include "engine/math/mathf.h"

namespace cover_aiming_test {

using engine::Vector3;
using soldier_test::SoldierRig;

// Turns a yaw into a unit vector on the ground plane, measured from +z toward +x: 0 gives (0, 0,
// 1), 90 gives (1, 0, 0) and -90 gives (-1, 0, 0). Angles wrap, so 331 is the same direction as
// -29.
Vector3 Heading(float degrees) {
  const float r = degrees * engine::Mathf::Deg2Rad;
  return {std::sin(r), 0, std::cos(r)};
}

// Puts the animator into a base-layer state and runs one step, so the checks that follow start a
// frame into it. The low-cover flag comes from the state's name: "CrouchCoverIdleR" sets it,
// "CoverIdleR" and "Sprint" clear it.
void Enter(SoldierRig& rig, const char* state) {
  // A crouching cover state holds only while the animator knows the cover is low.
  rig.animator->SetBool("CrouchCovering", std::string(state).find("Crouch") != std::string::npos);
  rig.animator->Play(std::string("Base Layer.") + state, 0, 0);
  rig.Step();
}

TEST(AgentCoverAim, AimingOverTheCoverOnlyInsideItsWindow) {
  struct Case {
    float a;
    bool raised;
  } cases[] = {{20, false}, {29.5f, false}, {31, true}, {180, true}, {329, true}, {331, false}};
  // Each case gets a new rig, because a raised aim holds for a while after it is asked for and
  // would carry over into the next case. The refused pair, 29.5 and 331 (that is, -29), shows that
  // the window closes on both sides of straight ahead.
  for (const Case& c : cases) {
    SoldierRig rig;
    Enter(rig, "CoverIdleR");
    rig.cover.localFace = Heading(c.a);
    // Aiming is requested in every case, so a refusal can come only from the angle.
    EXPECT_EQ(rig.agentAnimator.HandleCoverAiming(engine::Time::deltaTime(), true), c.raised) << c.a;
    EXPECT_EQ(rig.B("CoverAim"), c.raised) << c.a;
  }
}

TEST(AgentCoverAim, ARaisedAimHoldsForAtLeast0Point15Seconds) {
  SoldierRig rig;
  Enter(rig, "CoverIdleR");
  rig.cover.localFace = Heading(90);
  const float dt = 0.02f;
  ASSERT_TRUE(rig.agentAnimator.HandleCoverAiming(dt, true));
  const float raised = engine::Time::time();
  float weight = 0;
  // The request is already withdrawn here, so only the hold keeps CoverAim true. The weight may
  // stay level or climb during the hold but must not drop.
  while (engine::Time::time() - raised < 0.14f) {
    rig.Step(dt);
    rig.agentAnimator.HandleCoverAiming(dt, false);
    EXPECT_TRUE(rig.B("CoverAim")) << engine::Time::time() - raised;
    EXPECT_GE(rig.agentAnimator.coverAimWeight, weight);
    weight = rig.agentAnimator.coverAimWeight;
  }
  // Steps past the end of the hold without checking in between, so the test does not fix the exact
  // frame of the release.
  while (engine::Time::time() - raised < 0.17f) {
    rig.Step(dt);
    rig.agentAnimator.HandleCoverAiming(dt, false);
  }
  EXPECT_FALSE(rig.B("CoverAim"));
  // The layers follow the weight on a client: only the right-facing one is raised.
  rig.agentAnimator.UpdateCoverAimingState();
  // CoverAim has just dropped, yet the right layer still has weight and CoverAiming is still set:
  // the request ends before the pose has blended out.
  const int right = rig.agentAnimator.coverAimingRightLayerIndex(), left = rig.agentAnimator.coverAimingLeftLayerIndex();
  EXPECT_GT(rig.animator->GetLayerWeight(right), 0);
  EXPECT_EQ(rig.animator->GetLayerWeight(left), 0);
  EXPECT_TRUE(rig.B("CoverAiming"));
}

TEST(AgentCoverAim, AimingUpFromACrouchingCoverStopsAt60AtTheFacingSideEdgeElse80) {
  struct Case {
    const char* what;
    bool rightEdge, leftEdge;
    float d;
    bool allowed;
  } cases[] = {
      {"at the facing-side edge, 60", true, false, 59.99f, true},
      {"at the facing-side edge, 60.1", true, false, 60.1f, false},
      {"at the other edge, 80", false, true, 79.99f, true},
      {"at the other edge, 80.1", false, true, 80.1f, false},
      {"mid-cover, 80", false, false, 79.99f, true},
      {"mid-cover, 80.1", false, false, 80.1f, false},
      {"mid-cover, -80", false, false, -79.99f, true},
      {"mid-cover, -80.1", false, false, -80.1f, false},
  };
  // The state's R suffix makes right the facing side, so rightEdge is the facing-side edge and
  // leftEdge the other one. The limit applies to the size of the angle: -79.99 passes and -80.1
  // fails, just as 79.99 and 80.1 do.
  for (const Case& c : cases) {
    SoldierRig rig;
    Enter(rig, "CrouchCoverIdleR");
    rig.cover.crouch = true;
    rig.cover.rightEdge = c.rightEdge;
    rig.cover.leftEdge = c.leftEdge;
    rig.cover.localFace = Heading(c.d);
    // The query runs before the handler, so its answer cannot depend on an aim the handler has
    // already raised.
    EXPECT_EQ(rig.agentAnimator.CanCrouchCoverAimingUp(), c.allowed) << c.what;
    EXPECT_EQ(rig.agentAnimator.HandleCrouchCoverAimingUp(true), c.allowed) << c.what;
    EXPECT_EQ(rig.B("CrouchCoverAimUp"), c.allowed) << c.what;
    // A crouching cover leaves no lean-out.
    EXPECT_FALSE(rig.agentAnimator.CanCoverEdgeAiming()) << c.what;
  }
}

TEST(AgentCoverAim, LeaningOutAtAnEdgeWithinItsLimit) {
  struct Case {
    bool atEdge;
    float theta;
    bool allowed;
  } cases[] = {{true, 59.99f, true}, {true, -59.99f, true}, {true, 60.1f, false}, {false, 10, false}};
  // The last case is well inside the angle limit at 10 degrees and fails only because the soldier
  // is at no edge. At -59.99 the right lean-out is still the one taken, so the sign of the angle
  // does not choose the side.
  for (const Case& c : cases) {
    SoldierRig rig;
    Enter(rig, "CoverIdleR");
    rig.cover.rightEdge = c.atEdge;
    rig.cover.localFace = Heading(c.theta);
    EXPECT_EQ(rig.agentAnimator.HandleCoverEdgeAiming(true, true), c.allowed) << c.theta;
    EXPECT_EQ(rig.B("RightCoverEdgeAim"), c.allowed) << c.theta;
    EXPECT_FALSE(rig.B("LeftCoverEdgeAim"));
  }
}

TEST(AgentCoverAim, TurningTheBackBetween85And125Degrees) {
  struct Case {
    float theta;
    bool turns, right;
  } cases[] = {{100, true, true}, {-100, true, false}, {130, false, false}, {80, false, false}, {124, true, true}};
  // The sign of the angle picks the new side: 100 turns to the right, -100 to the left. 80 and 130
  // fall on either side of the range and leave the back as it is.
  for (const Case& c : cases) {
    SoldierRig rig;
    Enter(rig, "CoverIdleR");
    rig.cover.localFace = Heading(c.theta);
    rig.agentAnimator.HandleCoverFaceDirection();
    EXPECT_EQ(rig.B("ForceChangingFaceDirection"), c.turns) << c.theta;
    // Without a turn the side flag has no expected value, so it is compared only when one is
    // forced.
    if (c.turns) {
      EXPECT_EQ(rig.B("IsForcedFacingRight"), c.right) << c.theta;
    }
  }
}

TEST(AgentCoverThrow, EachCoverPositionTakesItsThrow) {
  struct Case {
    const char* what;
    const char* state;
    bool rightEdge, leftEdge, crouch;
    float theta;
    int action;  // -1: none
  } cases[] = {
      {"right edge facing right", "CoverIdleR", true, false, false, 10, 14},
      {"left edge facing left", "CoverIdleL", false, true, false, -10, 13},
      {"left edge facing right: over the cover", "CoverIdleR", false, true, false, 90, 12},
      {"crouching: up", "CrouchCoverIdleR", false, false, true, 30, 15},
      {"toward the wall: none", "CoverIdleR", false, false, false, 10, -1},
  };
  // The edge counts only on the facing side: at the left edge facing right, 90 degrees gives the
  // throw over the cover, 12, not the left edge's 13. With no edge and 10 degrees, neither way is
  // open.
  for (const Case& c : cases) {
    SoldierRig rig;
    Enter(rig, c.state);
    rig.cover.rightEdge = c.rightEdge;
    rig.cover.leftEdge = c.leftEdge;
    rig.cover.crouch = c.crouch;
    rig.cover.localFace = Heading(c.theta);
    EXPECT_EQ(rig.agentAnimator.HandleThrowingGrenadeWhenCovering(true), c.action >= 0) << c.what;
    // Comparing the whole list also catches a second action or one taken despite a refusal.
    EXPECT_EQ(rig.actions, c.action >= 0 ? std::vector<int>{c.action} : std::vector<int>{}) << c.what;
  }
}

TEST(AgentCoverShooting, ShootingAndLeavingFollowTheAnimation) {
  SoldierRig rig;
  // In the open it may shoot at once and not leave a cover it is not in.
  EXPECT_TRUE(rig.agentAnimator.CanShoot(false, false));
  EXPECT_FALSE(rig.agentAnimator.CanExitCover());
  Enter(rig, "CoverIdleR");
  rig.cover.localFace = Heading(90);
  EXPECT_FALSE(rig.agentAnimator.CanShoot(false, false));  // the aim is not up yet
  EXPECT_TRUE(rig.agentAnimator.CanExitCover());
  // The request is repeated every frame, and the layers are updated after it, until the aim is up
  // and shooting is allowed.
  for (int i = 0; i < 30; ++i) {
    rig.Step();
    rig.agentAnimator.HandleCoverAiming(engine::Time::deltaTime(), true);
    rig.agentAnimator.UpdateCoverAimingState();
  }
  EXPECT_TRUE(rig.agentAnimator.CanShoot(false, false));
  // Sprinting blocks the shot unless the second argument is true; the two calls differ in nothing
  // else.
  Enter(rig, "Sprint");
  EXPECT_FALSE(rig.agentAnimator.CanShoot(false, false));
  EXPECT_TRUE(rig.agentAnimator.CanShoot(false, true));
}

}  // namespace cover_aiming_test
