// The computer-driven soldier's cover placement, its interpolation window, footstep volume and
// render-queue switching, its level-of-detail table and its time correction, each over the
// values the soldier's layers hand them.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ai/soldiers/soldier_cover_placement.h"
#include "ai/soldiers/soldier_interpolation.h"
#include "ai/soldiers/soldier_lod.h"
#include "character/animation/footsteps.h"
#include "character/animation/hash.h"
#include "character/player/unit_update_manager.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/math/mathf.h"
#include "engine/render/renderer.h"
#include "engine/testing/driver.h"
#include "foundation/audio_setting.h"

namespace soldier_presentation_test {

using engine::Quaternion;
using engine::Vector3;
using Korvane::CoverPlacementInput;
using Korvane::CoverPose;
using Korvane::SoldierCoverPlacementMath;
using Korvane::SoldierCoverPlacementSettings;

// For distances. Yaw checks use wider tolerances in degrees, because they pass through quaternions
// and back.
constexpr float kEps = 1e-3f;

float Yaw(Quaternion q) { return q.eulerAngles().y; }
// Compares around the circle, so -45 equals 315 and 450 equals 90. Expected yaws can therefore be
// written as the unwrapped sum of a turn.
float YawGap(float a, float b) { return std::abs(engine::Mathf::DeltaAngle(a, b)); }

engine::StateSnapshot Tagged(int32_t tag, float normalizedTime) {
  engine::StateSnapshot s;
  s.tagHash = tag;
  s.normalizedTime = normalizedTime;
  return s;
}

// A cover whose wall lies along +z from (4, 0, 10): in it the body looks along -z (yaw 180).
CoverPlacementInput InCover() {
  // The edge pose lies 0.65 to the side of the cover and 0.3 back from the wall. The animator
  // layer stays at its defaults, so each test has to choose the state it needs.
  CoverPlacementInput in;
  in.coveringPosition = {4, 0, 10};
  in.coveringForward = {0, 0, 1};
  in.coverEdgeAimingPosition = {4.65f, 0, 9.7f};
  in.coverEdgeAimingForward = {1, 0, 0};  // yaw 90
  in.coveringStartPos = {0, 0, 0};
  in.coveringStartRot = Quaternion::Euler(0, 90, 0);
  in.bodyRotation = in.coveringStartRot;
  return in;
}

TEST(SoldierCoverPlacement, InCoverTheBodySitsOnTheCoverLookingAwayFromTheWall) {
  SoldierCoverPlacementSettings s;
  CoverPlacementInput in = InCover();
  // A looping state's normalized time runs past 1; in the idle state the pose must not depend on
  // it.
  in.layer.current = Tagged(Korvane::Hash::coverIdleTag, 3.2f);
  const CoverPose pose = SoldierCoverPlacementMath::IntoCover(s, in);
  EXPECT_NEAR(Vector3::Distance(pose.position, in.coveringPosition), 0, kEps);
  EXPECT_NEAR(YawGap(Yaw(pose.rotation), 180), 0, 0.01f);
  EXPECT_NEAR(Vector3::Distance(pose.rotation * Vector3::forward, Vector3{0, 0, -1}), 0, kEps);
}

TEST(SoldierCoverPlacement, GoingToCoverMovesThroughItsWindowFromTheStartPose) {
  SoldierCoverPlacementSettings s;  // window 0 .. 0.3, linear rotation weight
  struct Case {
    float normalizedTime;
    bool asNextState;
    // The share is the time divided by the window's 0.3: 0.15 gives one half, and 0.9 is past the
    // end and stays at 1.
    float along;  // expected share of the way
  } cases[] = {{0.15f, false, 0.5f}, {0.15f, true, 0.5f}, {0, false, 0}, {0.3f, false, 1}, {0.9f, true, 1}};
  for (const Case& c : cases) {
    CoverPlacementInput in = InCover();
    if (c.asNextState) {
      in.layer.inTransition = true;
      // The outgoing state carries a time of its own to show that the incoming one is read: 0.5
      // over the 0.3 window would already put the body at the cover, while the incoming 0.15 puts
      // it half-way.
      in.layer.current = Tagged(Korvane::Hash::locomotionTag, 0.5f);
      in.layer.next = Tagged(Korvane::Hash::goingToCoverTag, c.normalizedTime);
    } else {
      in.layer.current = Tagged(Korvane::Hash::goingToCoverTag, c.normalizedTime);
    }
    const CoverPose pose = SoldierCoverPlacementMath::IntoCover(s, in);
    // Half of the way from (0, 0, 0) to (4, 0, 10) is (2, 0, 5).
    const Vector3 expected = Vector3::Lerp(in.coveringStartPos, in.coveringPosition, c.along);
    EXPECT_NEAR(Vector3::Distance(pose.position, expected), 0, kEps) << c.normalizedTime << " next " << c.asNextState;
  }
}

TEST(SoldierCoverPlacement, TheTurnIntoCoverIsWholeNearTheCoverDirectionAndYawOnlyTheForcedWayOtherwise) {
  SoldierCoverPlacementSettings s;
  // Half-way through the window: weight 0.5. The body faces yaw 90 and turns to 180.
  CoverPlacementInput in = InCover();
  in.layer.current = Tagged(Korvane::Hash::goingToCoverTag, 0.15f);
  in.rotateClockwisely = true;
  // Clockwise, 90 to 180 is a quarter turn, and half of it ends at 135.
  EXPECT_NEAR(YawGap(Yaw(SoldierCoverPlacementMath::IntoCover(s, in).rotation), 135), 0, 0.05f);
  in.rotateClockwisely = false;  // the long way round: 90 down to -180
  // The forced way covers 270 degrees, and half of that takes 90 down to -45.
  EXPECT_NEAR(YawGap(Yaw(SoldierCoverPlacementMath::IntoCover(s, in).rotation), -45), 0, 0.05f);
  // Already facing within 5 degrees of the cover direction: the whole rotation is blended, so
  // a start rotation with pitch keeps half of it.
  in.bodyRotation = Quaternion::Euler(0, 178, 0);
  // The body's yaw decides which blend is used, but the blend itself begins at the stored start
  // rotation, hence two different yaws here.
  in.coveringStartRot = Quaternion::Euler(20, 170, 0);
  const Quaternion whole = SoldierCoverPlacementMath::IntoCover(s, in).rotation;
  EXPECT_NEAR(Quaternion::Angle(whole, Quaternion::Slerp(in.coveringStartRot, Quaternion::Euler(0, 180, 0), 0.5f)), 0,
              0.05f);
  // The test compares yaws in 0..360 without wrapping: 358 against 2 is far apart.
  in.coveringForward = {0, 0, -1};  // in cover the body looks along +z, yaw 0
  // The true gap to yaw 0 is only 2 degrees, but the unwrapped difference is 358, so the yaw-only
  // turn is taken.
  in.bodyRotation = Quaternion::Euler(0, 358, 0);
  in.coveringStartRot = Quaternion::Euler(20, 300, 0);
  in.rotateClockwisely = true;
  const Quaternion yawOnly = SoldierCoverPlacementMath::IntoCover(s, in).rotation;
  // The start rotation's pitch of 20 is dropped entirely here, whereas the whole-rotation blend
  // above keeps half of it.
  EXPECT_NEAR(yawOnly.eulerAngles().x, 0, 0.05f);
  // Clockwise from 300 to 360 is 60 degrees, so half-way is 330.
  EXPECT_NEAR(YawGap(Yaw(yawOnly), 330), 0, 0.05f);
}

TEST(SoldierCoverPlacement, LeaningOutFollowsItsWindowsAndHoldsAtTheEdge) {
  SoldierCoverPlacementSettings s;  // going 0.1 .. 1, exiting 1 .. 0.1 reversed
  struct Case {
    int32_t tag;
    float normalizedTime;
    // Share of the way from the cover to the edge pose. Going out, (0.55 - 0.1) / 0.9 is 0.5 and
    // anything before 0.1 is 0; coming back the share falls from 1 at time 0.1 to 0 at time 1.
    float t;
  } cases[] = {{Korvane::Hash::goingToCoverEdgeAimTag, 0.55f, 0.5f},
               {Korvane::Hash::goingToCoverEdgeAimTag, 0.05f, 0},
               {Korvane::Hash::exitingCoverEdgeAimTag, 0.1f, 1},
               {Korvane::Hash::exitingCoverEdgeAimTag, 1, 0},
               {Korvane::Hash::coverEdgeAimTag, 0.4f, 1},
               {Korvane::Hash::coverIdleTag, 0.4f, 0}};
  for (const Case& c : cases) {
    CoverPlacementInput in = InCover();
    in.layer.current = Tagged(c.tag, c.normalizedTime);
    const CoverPose pose = SoldierCoverPlacementMath::CoverEdgeAiming(s, in);
    // The path is an arc and not a straight line: at half-way a plain Lerp would be about 0.006
    // off, well outside kEps.
    EXPECT_NEAR(Vector3::Distance(pose.position, Vector3::Slerp(in.coveringPosition, in.coverEdgeAimingPosition, c.t)), 0,
                kEps);
    // Clockwise from 180 to 90 + 360.
    EXPECT_NEAR(YawGap(Yaw(pose.rotation), 180 + 270 * c.t), 0, 0.05f) << c.normalizedTime;
  }
}

TEST(SoldierCoverPlacement, RisingToAimUpTurnsHalfRoundTheForcedWayAndLeavingItTurnsBack) {
  SoldierCoverPlacementSettings s;
  CoverPlacementInput in = InCover();
  // (0.7 - 0.4) / 0.6 is one half.
  in.layer.current = Tagged(Korvane::Hash::goingToCrouchCoverAimUpTag, 0.7f);  // window 0.4 .. 1: half
  in.rotateClockwisely = true;
  CoverPose pose = SoldierCoverPlacementMath::CrouchCoverAimingUp(s, in);
  EXPECT_NEAR(Vector3::Distance(pose.position, in.coveringPosition), 0, kEps);
  // Half a turn is equally long both ways, so only the flag separates them: clockwise from 180
  // passes 270, the other way passes 90.
  EXPECT_NEAR(YawGap(Yaw(pose.rotation), 270), 0, 0.05f);
  in.rotateClockwisely = false;
  EXPECT_NEAR(YawGap(Yaw(SoldierCoverPlacementMath::CrouchCoverAimingUp(s, in).rotation), 90), 0, 0.05f);
  // Leaving: at normalized time 0 still facing the aim-up direction (yaw 0), from 0.75 on the
  // cover direction again.
  in.rotateClockwisely = true;
  struct Case {
    int32_t tag;
    float normalizedTime;
    // Yaw 0 is aiming over the wall and 180 is back in cover. The alternate-direction exit has not
    // begun to turn at 0.1, the held aim ignores its looping time, and a state outside the aim-up
    // group keeps the cover direction.
    float yaw;
  } cases[] = {{Korvane::Hash::exitingCrouchCoverAimUpTag, 0, 0},
               {Korvane::Hash::exitingCrouchCoverAimUpTag, 0.75f, 180},
               {Korvane::Hash::exitingCrouchCoverAimUpTag, 0.9f, 180},
               {Korvane::Hash::exitingCrouchCoverAimUpInAlternateDirectionTag, 0.1f, 0},
               {Korvane::Hash::crouchCoverAimUpTag, 5.5f, 0},
               {Korvane::Hash::coverIdleTag, 0.5f, 180}};
  for (const Case& c : cases) {
    in.layer.current = Tagged(c.tag, c.normalizedTime);
    EXPECT_NEAR(YawGap(Yaw(SoldierCoverPlacementMath::CrouchCoverAimingUp(s, in).rotation), c.yaw), 0, 0.05f)
        << c.normalizedTime;
  }
}

// ---- interpolation

TEST(SoldierInterpolation, TheVisibleBodyIsHalfWayAtHalfTheWindowAndSnapsOnANewContinuityIdentifier) {
  Korvane::SoldierInterpolationWindow w;
  const float now = 10, frame = 0.02f;
  // First window: the start pose is the body's.
  w.Prepare(now, frame, 0.1f, {0, 0, 0}, Quaternion::identity, true);
  // BeginUpdate has to come before Prepare: it records the pose the blend starts from, and Prepare
  // then supplies the end.
  w.BeginUpdate({0, 0, 0}, Quaternion::identity);  // the next update starts from here ...
  w.Prepare(now, frame, 0.1f, {2, 0, 0}, Quaternion::Euler(0, 90, 0), true);  // ... and ends here
  // The window opens one frame back and closes one update interval ahead, here 9.98 to 10.1, so
  // its middle is 10.04.
  EXPECT_FLOAT_EQ(w.interpolationStartTime, now - frame);
  EXPECT_FLOAT_EQ(w.interpolationEndTime, now + 0.1f);
  const float half = (w.interpolationStartTime + w.interpolationEndTime) / 2;
  EXPECT_NEAR(w.Progress(half), 0.5f, 1e-5f);
  // The window keeps the start position, and the end is supplied here by the caller as the body's
  // own position.
  EXPECT_NEAR(Vector3::Lerp(w.interpolationStartPosition, Vector3{2, 0, 0}, w.Progress(half)).x, 1, 1e-5f);
  EXPECT_NEAR(YawGap(Yaw(w.VisibleRotation(w.Progress(half), true)), 45), 0, 0.05f);
  // Past the end the progress stays at 1, so a late update holds the body at its end pose and does
  // not overshoot.
  EXPECT_FLOAT_EQ(w.Progress(now + 1), 1);
  // A teleport: the blend starts at the body and at the end rotation.
  EXPECT_FALSE(w.NoteContinuity(0, {2, 0, 0}));
  EXPECT_TRUE(w.NoteContinuity(3, {2, 0, 0}));
  // Both ends of the position blend now coincide, so the visible body does not slide across the
  // teleported distance.
  EXPECT_EQ(w.interpolationStartPosition, (Vector3{2, 0, 0}));
  EXPECT_NEAR(YawGap(Yaw(w.VisibleRotation(0, true)), 90), 0, 0.05f);
  // Only a changed identifier counts: the position has moved by 3 here, yet the blend is left
  // alone.
  EXPECT_FALSE(w.NoteContinuity(3, {5, 0, 0}));
}

TEST(SoldierInterpolation, ABodyComingIntoViewTakesItsNewRotationAtOnce) {
  Korvane::SoldierInterpolationWindow w;
  // Prepared while out of view, which is what makes the next visible Prepare a coming into view.
  w.Prepare(1, 0.02f, 0.1f, {}, Quaternion::identity, false);
  w.BeginUpdate({}, Quaternion::identity);
  w.Prepare(1.1f, 0.02f, 0.1f, {}, Quaternion::Euler(0, 120, 0), true);  // it has just come into view
  // Progress 0 would show the start rotation of an ordinary blend, yaw 0. Getting 120 means the
  // start was moved to the end.
  EXPECT_NEAR(YawGap(Yaw(w.VisibleRotation(0, true)), 120), 0, 0.05f);
  // Out of sight the blend is dropped: the end rotation at once, and the next blend from there.
  w.BeginUpdate({}, Quaternion::Euler(0, 120, 0));
  w.Prepare(1.2f, 0.02f, 0.1f, {}, Quaternion::Euler(0, 160, 0), true);
  // An ordinary blend would be at 140 here, half-way from 120 to 160.
  EXPECT_NEAR(YawGap(Yaw(w.VisibleRotation(0.5f, false)), 160), 0, 0.05f);
  // The order of these two calls matters: the unseen call moved the blend's start, so the same
  // progress now gives 160 even when visible.
  EXPECT_NEAR(YawGap(Yaw(w.VisibleRotation(0.5f, true)), 160), 0, 0.05f);
  // Clears the end time as well as the flag, so nothing of the old window is left to blend from.
  w.Restart();
  EXPECT_FALSE(w.handledUpdateOnce);
  EXPECT_EQ(w.interpolationEndTime, 0);
}

// ---- footsteps and render queue

TEST(SoldierFootsteps, TheVolumeScaleGrowsWithSpeedFromItsFloorToTheSoundEffectVolume) {
  engine::testing::Driver d;
  Utilities::AudioSetting::SetSoundEffectVolume(0.8f);
  auto* foot = engine::GameObject::Create("Foot")->AddComponent<Korvane::FootstepTrigger>();
  Korvane::FootstepTriggerGroup g;
  g.footstepTriggers = {engine::Ref<Korvane::FootstepTrigger>(foot)};
  g.SwitchFootstepTriggers(true);
  struct Case {
    float metresInTenthOfASecond;
    // The scale rises from 0.3 at rest to 1 at 5 m/s, times the 0.8 volume. Moving 0.25 m in 0.1 s
    // is 2.5 m/s, giving 0.65, and 20 m/s stays at the top.
    float scale;
  } cases[] = {{0, 0.3f * 0.8f}, {0.25f, 0.65f * 0.8f}, {0.5f, 0.8f}, {2, 0.8f}};
  Vector3 at{};
  for (const Case& c : cases) {
    // Speed is the distance from this position divided by the time step, so it is set before the
    // actor moves.
    g.lastActorPosition = at;
    at = at + Vector3{c.metresInTenthOfASecond, 0, 0};
    g.UpdateFootstepVolume(0.1f, at, false);
    EXPECT_NEAR(foot->volumeScale(), c.scale, 1e-5f) << c.metresInTenthOfASecond;
    EXPECT_EQ(foot->priority, 100u);
  }
  // The actor has not moved since the last update. The floor volume checked at the end therefore
  // also shows that each update records the position itself; otherwise this one would still see 2
  // m of movement.
  g.UpdateFootstepVolume(0.1f, at, true);
  EXPECT_EQ(foot->priority, 50u);
  g.SwitchFootstepTriggers(false);
  EXPECT_FALSE(foot->footstepEnabled());
  g.UpdateFootstepVolume(0.1f, at + Vector3{5, 0, 0}, true);  // off: nothing changes
  EXPECT_NEAR(foot->volumeScale(), 0.3f * 0.8f, 1e-5f);
}

TEST(SoldierRenderQueue, TheQueueSwitchesInItsStatesAndADeadSoldierKeepsIt) {
  engine::testing::Driver d;
  auto skin = std::make_shared<engine::Material>();
  skin->name = "Skin";
  auto* r = engine::GameObject::Create("Body")->AddComponent<engine::MeshRenderer>();
  r->SetSharedMaterials({skin});
  Korvane::SoldierRenderQueueSwitch q;
  q.switchRenderQueueStates.fullPaths = {"Base Layer.Crawl"};
  q.RegisterRenderers({r});
  // Without an identifier the renderers are not registered for switching.
  EXPECT_EQ(q.renderQueueSwitchID, -1);  // switching is off by default
  q.enableRenderQueueSwitching = true;
  // Registration looks at the flag when it is called, so turning switching on takes effect only
  // after registering again.
  q.RegisterRenderers({r});
  ASSERT_GE(q.renderQueueSwitchID, 0);
  const int32_t crawl = engine::StringHash("Base Layer.Crawl"), idle = engine::StringHash("Base Layer.Idle");
  q.UpdateRenderQueue(false, idle);
  EXPECT_EQ(r->sharedMaterials()[0], skin);
  // Emptied here so that the exact comparison below sees only what the switch itself logs.
  d.ClearLogs();
  q.UpdateRenderQueue(false, crawl);
  EXPECT_TRUE(q.switchedRenderQueue);
  EXPECT_EQ(r->sharedMaterials()[0]->renderQueue, 1998);
  EXPECT_EQ(d.logs(), (std::vector<engine::LogLine>{{engine::LogSeverity::Info, "switchedRenderQueue"}}));
  // The idle state would normally switch back. The same call with dead false, just below, does so,
  // which leaves the flag as the only reason the queue is kept.
  q.UpdateRenderQueue(true, idle);  // dead: stays switched
  EXPECT_EQ(r->sharedMaterials()[0]->renderQueue, 1998);
  q.UpdateRenderQueue(false, idle);
  EXPECT_FALSE(q.switchedRenderQueue);
  // Compared by pointer: the renderer must hold the very material it started with, not one that
  // merely looks alike.
  EXPECT_EQ(r->sharedMaterials()[0], skin);
  q.UnregisterRenderers();
  EXPECT_EQ(q.renderQueueSwitchID, -1);
}

// ---- level of detail and time correction

TEST(SoldierLevelOfDetail, TheFrameTableGivesTheRegisteredLevel) {
  const Korvane::SoldierLodSettings s;  // low level 1 with the default three capped levels
  using V = Korvane::SoldierLodView;
  // Starts from a soldier seen both this frame and the last and already updated once, so each row
  // states only what differs from that.
  const auto view = [](auto edit) {
    V v;
    v.visible = v.inSight = v.wasVisible = v.wasInSight = v.updatedOnce = true;
    v.now = 10;
    edit(v);
    return v;
  };
  struct Case {
    const char* what;
    V v;
    // updateAtOnce and registers are independent: the first frame updates without registering,
    // while coming into view does both.
    bool atOnce, registers;
    int level;
    bool cancel, recordRig;
  } cases[] = {
      {"in sight and alive", view([](V&) {}), false, true, 0, false, false},
      {"in sight, dead 2.9 s", view([](V& v) { v.timeAfterDead = 2.9f; }), false, true, 0, false, false},
      {"in sight, dead 3 s", view([](V& v) { v.timeAfterDead = 3; }), false, true, 1, false, false},
      {"the local player's killer, unseen and dead", view([](V& v) {
         // Being unseen and being long dead would each lower the level; the killer flag outranks
         // both.
         v.killerOfLocalPlayer = true;
         v.visible = v.inSight = false;
         v.timeAfterDead = 10;
       }),
       false, true, 0, false, false},
      {"not visible", view([](V& v) { v.visible = v.inSight = false; }), false, true, 1, false, false},
      {"visible, not in sight", view([](V& v) { v.inSight = false; }), false, true, 1, false, false},
      {"first frame, visible", view([](V& v) { v.updatedOnce = false; }), true, false, 0, false, false},
      {"ragdolled in sight", view([](V& v) { v.ragdolled = true; v.wasVisible = false; }), false, true, 0, false, false},
      {"comes into sight, coarse update 0.05 s left", view([](V& v) {
         v.wasInSight = false;
         // With 0.05 s of the coarse update still to run, it is cancelled and the rig recorded,
         // and the level stays low for this frame.
         v.interpolationEndTime = 10.05f;
       }),
       false, true, 1, true, true},
      {"comes into sight, coarse update 0.02 s left", view([](V& v) {
         v.wasInSight = false;
         // With only 0.02 s left there is nothing worth cancelling, so the full level is
         // registered directly.
         v.interpolationEndTime = 10.02f;
       }),
       false, true, 0, false, false},
      {"comes into view", view([](V& v) { v.wasVisible = v.wasInSight = false; }), true, true, 0, false, false},
      {"comes into view, always animating", view([](V& v) {
         v.wasVisible = v.wasInSight = false;
         // Same expectations as the row above: this flag does not change the decision on coming
         // into view.
         v.animatorAlwaysAnimates = true;
       }),
       true, true, 0, false, false},
  };
  for (const Case& c : cases) {
    const Korvane::SoldierLodDecision d = Korvane::SoldierLodRules::Decide(s, c.v, 3);
    EXPECT_EQ(d.updateAtOnce, c.atOnce) << c.what;
    EXPECT_EQ(d.registers, c.registers) << c.what;
    // The level has no meaning without a registration, so the first-frame row's 0 is only a
    // filler.
    if (c.registers) {
      EXPECT_EQ(d.level, c.level) << c.what;
    }
    EXPECT_EQ(d.cancelExisting, c.cancel) << c.what;
    EXPECT_EQ(d.recordRig, c.recordRig) << c.what;
  }
  const Korvane::SoldierLodDecision server = Korvane::SoldierLodRules::DecideOnServer(s);
  EXPECT_TRUE(server.registers);
  EXPECT_EQ(server.level, 5);
}

TEST(SoldierTimeCorrection, LostTimeComesBackGraduallyAndNeverMoreThanFifteenStepsAtOnce) {
  struct Case {
    float deltaTime;
    int lod;
    // Lost time is this gap minus deltaTime: 0.3 - 0.1 leaves 0.2, of which a fifth, 0.04, is
    // returned in this update. In the fourth row nothing new is lost, and the 0.3 comes from the
    // stored 1.5.
    float sinceLast;
    float correctionBefore;
    float expectedDelta;
  } cases[] = {
      {0.1f, 0, 5, 0, 0.1f},     // level 0: never corrected
      {0.1f, 1, 0.3f, 0, 0.1f + 0.2f * 0.2f},
      {0.1f, 2, 100, 0, 0.1f + 1.5f * 0.2f},  // drift bounded by 15 x dt
      {0.1f, 1, 0.1f, 1.5f, 0.1f + 1.5f * 0.2f},
      {0.05f, 3, 0.01f, 0, 0.05f},  // running ahead: nothing
  };
  for (const Case& c : cases) {
    float correction = c.correctionBefore;
    const float corrected = Korvane::ApplyUpdateTimeCorrection(c.deltaTime, c.lod, 20, 20 - c.sinceLast, correction, 15, 2);
    EXPECT_NEAR(corrected, c.expectedDelta, 1e-5f) << c.sinceLast;
    EXPECT_LE(corrected - c.deltaTime, 15 * c.deltaTime + 1e-6f);
    // Running ahead must not store a negative debt, which would later shorten a step.
    EXPECT_GE(correction, 0);
  }
  float correction = 0;
  // With no previous update there is no gap to measure, so the step passes through unchanged.
  EXPECT_FLOAT_EQ(Korvane::ApplyUpdateTimeCorrection(0.1f, 1, 20, std::nullopt, correction, 15, 2), 0.1f);
  // A long stall is folded back over many updates, each within the bound.
  correction = 0;
  float last = 0, returned = 0;
  for (int i = 1; i <= 40; ++i) {
    // The first update comes 30 s after the last, far above the bound, so only 15 * 0.1 = 1.5 s is
    // kept. The later ones arrive exactly on time and lose nothing more.
    const float now = i == 1 ? 30.0f : last + 0.1f;
    const float dt = Korvane::ApplyUpdateTimeCorrection(0.1f, 1, now, last, correction, 15, 2);
    EXPECT_LE(dt, 0.1f + 1.5f + 1e-5f);
    returned += dt - 0.1f;
    last = now;
  }
  // Each update returns a fifth of what remains, 0.3, then 0.24, then 0.192, so after forty
  // updates the sum is very nearly the whole 1.5.
  EXPECT_GT(returned, 1.4f);
}

}  // namespace soldier_presentation_test
