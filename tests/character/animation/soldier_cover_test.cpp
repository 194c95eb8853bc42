// The soldier in cover on a controller with cover states: the cover-aim band and its hold,
// turning round, the throw chosen from cover, leaving an aim-up the other way, and the vault
// and climb matching that lands the body on its destination however the animation ends.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "character/animation/cover_support.h"
#include "character/animation/hash.h"
#include "character/animation/soldier_animator.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/testing/driver.h"

namespace Korvane {
namespace {

using engine::Quaternion;
using engine::Vector3;
using testing_support::FixedCover;

// Stands in for the moving body with a bare transform, so positions can be compared exactly. Move
// scales a velocity by the time step, while StrictlyMove adds a displacement as given, with no
// collision or smoothing between the call and the result. SetInertia just records the value and
// doesn't move the body.
class CoverBody : public ISoldierActor {
 public:
  engine::Transform* body = engine::GameObject::Create("Body")->transform();
  // Counts StrictlyMove calls apart from Move, which lets the climb test tell a single landing
  // from one repeated on later steps.
  int strictMoves = 0;
  Vector3 inertia{};
  engine::Transform* transform() const override { return body; }
  void Move(Vector3 velocity, float deltaTime) override { body->SetPosition(body->position() + velocity * deltaTime); }
  void StrictlyMove(Vector3 movement) override {
    ++strictMoves;
    body->SetPosition(body->position() + movement);
  }
  void SetInertia(Vector3 velocity) override { inertia = velocity; }
};

// Reports that no action is running and accepts each request, so a refused throw in these tests
// comes from the soldier's own conditions. The requested ids pile up in taken until a test clears
// them.
class CoverActions : public ISoldierActions {
 public:
  std::vector<int> taken;
  bool IsTakingAction() const override { return false; }
  bool IsTakingAction(int) const override { return false; }
  bool TakeAction(int action) override {
    taken.push_back(action);
    return true;
  }
  void StopAction(int) override {}
};

class CoverGun : public ISoldierWeapon {
 public:
  int weaponAnimationID() const override { return 1; }
};

class CoverInventory : public ISoldierInventory {
 public:
  CoverGun gun;
  // The interface hands out a mutable weapon from a const method, hence the cast on the member.
  ISoldierWeapon* currentWeapon() const override { return const_cast<CoverGun*>(&gun); }
  bool ShouldSwitchWeapon(int&) const override { return false; }
  void ApplyWeaponSwitch(bool) override {}
  void ForceApplyingWeaponSwitch() override {}
  void EnableCurrentWeapon() override {}
  void DisableAllWeapons(bool) override {}
};

// One object answers for both vaulting and climbing, and the rig passes it twice to
// SetupMatchingAnimator. Tests fill in the target before setting the trigger.
struct Targets : ISoldierVaultingInfo, ISoldierClimbingInfo {
  InteractionTarget vault, climb;
  InteractionTarget vaultingTarget() const override { return vault; }
  InteractionTarget climbingTarget() const override { return climb; }
};

struct CoverRig {
  engine::testing::Driver driver;
  engine::Animator* animator = nullptr;
  CoverBody actor;
  CoverActions actions;
  CoverInventory inventory;
  FixedCover cover;
  Targets targets;
  SoldierAnimator soldier;

  // Builds the soldier in dependency order: the controller goes on the animator before its
  // behaviour is fetched, the layer infos are baked before the cache is initialized, and state
  // names and matching controls are set before Initialize. The closing Update(0) and driver step
  // let the first states settle before a test starts.
  CoverRig() {
    auto controller = testing_support::CoverSoldierController();
    auto* go = engine::GameObject::Create("Soldier");
    animator = go->AddComponent<engine::Animator>();
    animator->SetEnabled(false);
    animator->SetController(controller);
    auto cache = animator->GetBehaviour<AnimatorInfoManager>();
    cache->animatorLayerInfos = AnimatorInfoManager::Bake(*controller);
    cache->Initialize(*animator);
    testing_support::NameCoverStates(soldier);
    soldier.climbControl = testing_support::Matching<ClimbControl>();
    soldier.vaultControl = testing_support::Matching<VaultControl>();
    soldier.longVaultControl = testing_support::Matching<VaultControl>();
    soldier.Initialize(animator, &actor, &actions, nullptr);
    soldier.SetupCoverAnimator(&cover, nullptr, nullptr, [](bool) { return true; }, nullptr);
    soldier.SetupMatchingAnimator(nullptr, &targets, &targets);
    animator->Update(0);
    driver.Step(0.02);
  }

  // Playing at time zero and then updating by zero makes the state current without using up
  // simulated time, so a handler called next already sees it.
  void Hold(const char* state) {
    animator->Play(state, 0, 0);
    animator->Update(0);
  }
  // One simulation step: the animator, then the root-motion step.
  void Step(float dt) {
    // The animator goes first so that the motion step works from this frame's state; the driver
    // then advances the clock.
    animator->Update(dt);
    soldier.OnAnimatorMotion(dt, Vector3{}, Vector3{0, 0, 1}, false);
    driver.Step(dt);
  }
  // Measured from +z towards +x and wrapped to positive: facing +x gives 90, and a turn of -60
  // reads as 300.
  float Yaw() const {
    const Vector3 f = actor.body->forward();
    float y = std::atan2(f.x, f.z) * 57.2957795f;
    return y < 0 ? y + 360 : y;
  }
};

// The band excludes 30 itself, as the -30 row shows. The side flips past 185 in the direction the
// soldier faces: from CoverIdleR, 184 is still right, but -174, which is 186, is left. CoverIdleL
// mirrors this, so -184 stays left and 174, which is -186, becomes right. The Locomotion row
// refuses the aim yet still expects the side to change, since the row before left it at false.
TEST(SoldierCoverAim, TheBandRefusesTheEndsAndTheAimSideFlipsAt185) {
  CoverRig rig;
  struct Case {
    const char* state;
    float face;
    bool coverAim, aimingRight;
  } cases[] = {
      {"Base.CoverIdleR", 29.9f, false, true},    {"Base.CoverIdleR", 30.1f, true, true},
      {"Base.CoverIdleR", -29.9f, false, false},  {"Base.CoverIdleR", -30.1f, true, false},
      {"Base.CoverIdleR", 184, true, true},    {"Base.CoverIdleR", -174, true, false},
      {"Base.CoverIdleL", -184, true, false},  {"Base.CoverIdleL", 174, true, true},
      {"Base.CoverIdleL", -30, false, false},  {"Base.Locomotion", 90, false, true},
  };
  for (const Case& c : cases) {
    rig.Hold(c.state);
    // Animator bools outlive a row, and a call made while already aiming returns false, so each
    // row has to start with the aim cleared.
    rig.animator->SetBool(Hash::coverAimBool, false);
    rig.cover.Face(c.face);
    const bool started = rig.soldier.HandleCoverAiming(0.02f, true);
    EXPECT_EQ(rig.animator->GetBool(Hash::coverAimBool), c.coverAim) << c.state << " " << c.face;
    EXPECT_EQ(started, c.coverAim) << c.state << " " << c.face;
    EXPECT_EQ(rig.animator->GetBool(Hash::isCoverAimingRightBool), c.aimingRight) << c.state << " " << c.face;
  }

  // Once granted, the aim holds for its minimum time after the button is let go.
  rig.Hold("Base.CoverIdleR");
  rig.animator->SetBool(Hash::coverAimBool, false);
  rig.cover.Face(90);
  ASSERT_TRUE(rig.soldier.HandleCoverAiming(0.02f, true));
  EXPECT_FALSE(rig.soldier.HandleCoverAiming(0.02f, true)) << "already aiming";
  // The button is released 0.1 s after the grant and the aim must remain; at 0.2 s it must be
  // gone. The two checks bracket the minimum time without naming it.
  rig.driver.Step(0.1);
  rig.soldier.HandleCoverAiming(0.02f, false);
  EXPECT_TRUE(rig.animator->GetBool(Hash::coverAimBool));
  rig.driver.Step(0.1);
  rig.soldier.HandleCoverAiming(0.02f, false);
  EXPECT_FALSE(rig.animator->GetBool(Hash::coverAimBool));
}

// Both limits are excluded: 85 and 125 leave the flag off, 86 and 124 set it. The state is held
// once, because the handler is called without updating the animator and so the flag can't move it
// on.
TEST(SoldierCoverAim, TurningRoundInCoverHappensBetween85And125Degrees) {
  CoverRig rig;
  struct Case {
    float face;
    bool force, right;
  } cases[] = {{85, false, true}, {86, true, true}, {124, true, true}, {125, false, true},
               {-100, true, false}, {0, false, false}, {180, false, true}};
  rig.Hold("Base.CoverIdleR");
  for (const Case& c : cases) {
    rig.cover.Face(c.face);
    rig.soldier.HandleCoverFaceDirection();
    EXPECT_EQ(rig.animator->GetBool(Hash::forceChangingFaceDirectionBool), c.force) << c.face;
    // The forced side is compared just for rows that force a turn; in the others the right column
    // is not checked.
    if (c.force) {
      EXPECT_EQ(rig.animator->GetBool(Hash::isForcedFacingRightBool), c.right) << c.face;
    }
  }
}

// The first two rows differ only in prefer, which decides between the edge throw and the aim-up
// when both are possible. An edge counts on the side the soldier faces, so a left edge while
// facing right at 90 falls back to the plain throw. Facing 30 gives no throw at all.
TEST(SoldierCoverAim, AThrowFromCoverPrefersTheEdgeThenTheAimUpThenThePlainThrow) {
  CoverRig rig;
  struct Case {
    const char* what;
    const char* state;
    bool crouch, prefer, leftEdge, rightEdge;
    float face;
    int action;  // -1: no throw
  } cases[] = {
      {"edge beats aim-up", "Base.CrouchCoverIdleR", true, true, false, true, 20,
       SoldierActionId::ThrowGrenadeFromCoverRight},
      {"aim-up", "Base.CrouchCoverIdleR", true, false, false, true, 20, SoldierActionId::ThrowGrenadeFromCoverUp},
      {"left edge facing left", "Base.CoverIdleL", false, false, true, false, 0,
       SoldierActionId::ThrowGrenadeFromCoverLeft},
      {"edge on the other side", "Base.CoverIdleR", false, false, true, false, 90,
       SoldierActionId::ThrowGrenadeWhenCovering},
      {"outside the throwing band", "Base.CoverIdleR", false, false, false, false, 30, -1},
      {"not in cover", "Base.Locomotion", false, false, false, true, 0, -1},
  };
  for (const Case& c : cases) {
    // Set ahead of Hold so that the zero-length update inside it already runs with this row's
    // crouch value.
    rig.animator->SetBool(Hash::crouchCoveringBool, c.crouch);
    rig.Hold(c.state);
    rig.cover.crouch = c.crouch;
    rig.cover.prefer = c.prefer;
    rig.cover.leftEdge = c.leftEdge;
    rig.cover.rightEdge = c.rightEdge;
    rig.cover.Face(c.face);
    rig.actions.taken.clear();
    const bool thrown = rig.soldier.HandleThrowingGrenadeWhenCovering(true, rig.inventory);
    EXPECT_EQ(thrown, c.action >= 0) << c.what;
    if (c.action >= 0) {
      // Comparing the whole list also catches a second action requested on top of the expected
      // one.
      EXPECT_EQ(rig.actions.taken, std::vector<int>{c.action}) << c.what;
    }
    EXPECT_FALSE(rig.soldier.HandleThrowingGrenadeWhenCovering(false, rig.inventory)) << c.what;
  }
}

TEST(SoldierCoverAim, LeavingAnAimUpPastNinetyDegreesGoesTheOtherWay) {
  CoverRig rig;
  rig.cover.crouch = true;
  struct Case {
    float face;
    bool alternate;
  } cases[] = {{-100, true}, {-50, false}, {-91, true}, {-89, false}};
  // Neighbouring rows expect opposite answers, so a flag left over from the previous row would
  // fail the next. Both crouch bools are set again each time because the handler clears the
  // aim-up.
  for (const Case& c : cases) {
    rig.animator->SetBool(Hash::crouchCoveringBool, true);
    rig.animator->SetBool(Hash::crouchCoverAimUpBool, true);
    rig.Hold("Base.CrouchCoverAimUpR");
    rig.cover.Face(c.face);
    EXPECT_FALSE(rig.soldier.HandleCrouchCoverAimingUp(false));
    EXPECT_FALSE(rig.animator->GetBool(Hash::crouchCoverAimUpBool)) << c.face;
    EXPECT_EQ(rig.animator->GetBool(Hash::exitCrouchCoverAimingUpInAlternateDirectionBool), c.alternate) << c.face;
  }
  // Still wanted and still possible: it stays up.
  rig.animator->SetBool(Hash::crouchCoverAimUpBool, true);
  rig.Hold("Base.CrouchCoverAimUpR");
  rig.cover.Face(20);
  rig.soldier.HandleCrouchCoverAimingUp(true);
  EXPECT_TRUE(rig.animator->GetBool(Hash::crouchCoverAimUpBool));
}

TEST(SoldierCoverAim, AThrowFromCoverKeepsTheAimOnTheCoversSide) {
  CoverRig rig;
  rig.Hold("Base.ThrowFromCoverR");
  rig.cover.forward = {0, 0, -1};
  struct Case {
    // With the cover facing -z, an aim at (10, 2, 0) is 10 away horizontally. It keeps that
    // distance and its height of 2 but swings to about (-0.87, 2, -9.96), just over on the open,
    // negative x side.
    Vector3 aim, corrected;
  } cases[] = {
      // Past the cover's side: turned back to 5 degrees off the cover's direction, height kept.
      {{10, 2, 0}, {-10 * std::sin(5 * 0.0174533f), 2, -10 * std::cos(5 * 0.0174533f)}},
      {{-10, 2, -1}, {-10, 2, -1}},  // on the open side: left alone
  };
  for (const Case& c : cases) {
    Vector3 aim = c.aim;
    rig.soldier.CorrectAimTarget(0.02f, aim);
    EXPECT_NEAR(Vector3::Distance(aim, c.corrected), 0, 1e-3f) << c.aim.x << "," << c.aim.z;
  }
  // Outside the throw and the peeks nothing is corrected.
  rig.Hold("Base.CoverIdleR");
  Vector3 aim{10, 2, 0};
  rig.soldier.CorrectAimTarget(0.02f, aim);
  EXPECT_EQ(aim, (Vector3{10, 2, 0}));
}

TEST(SoldierMatching, AClimbLandsExactlyOnItsDestinationHoweverItEnds) {
  struct Case {
    const char* what;
    // The roof check samples times between 0.4 and 0.5, so an interruption at 0.3 comes too early
    // to see it, while 0.7 and 2 both pass through it.
    float interruptAt;  // normalized time; past 1: never
  } cases[] = {{"interrupted going to the roof", 0.3f},
               {"interrupted onto the destination", 0.7f},
               {"played out", 2}};
  for (const Case& c : cases) {
    CoverRig rig;
    // The three vectors are the facing direction, the roof point and the destination. With the
    // offset of -0.3 along z, the roof pose expected below is (0, 1, 1.7).
    rig.targets.climb = {Vector3{0, 0, 1}, Vector3{0, 1, 2}, Vector3{0, 1, 3}};
    rig.soldier.climbControl.roofMatchingOffset = {0, 0, -0.3f};
    rig.animator->SetTrigger(Hash::climbTrigger);
    bool sawRoof = false;
    for (int frame = 0; frame < 150; ++frame) {
      rig.Step(0.02f);
      const auto& state = rig.soldier.animatorStateCheck.cAnimatorInfoManager()->GetCurrentStateSnapshot(0);
      if (state.tagHash == Hash::climbTag && state.normalizedTime > 0.4f && state.normalizedTime < 0.5f) {
        EXPECT_NEAR(Vector3::Distance(rig.actor.body->position(), {0, 1, 1.7f}), 0, 1e-3f) << c.what;
        sawRoof = true;
      }
      if (state.tagHash == Hash::climbTag && state.normalizedTime >= c.interruptAt) {
        // Play cuts straight out of the climb with no blend, so the remaining distance has to be
        // made up when the soldier notices the state has gone.
        rig.animator->Play("Base.Locomotion", 0, 0);
        rig.Step(0.02f);
        break;
      }
    }
    EXPECT_EQ(sawRoof, c.interruptAt > 0.5f) << c.what;
    // One more step after the end shows that the landing is not applied again.
    rig.Step(0.02f);
    EXPECT_FALSE(rig.soldier.animatorStateCheck.Climbing()) << c.what;
    EXPECT_NEAR(Vector3::Distance(rig.actor.body->position(), {0, 1, 3}), 0, 1e-4f) << c.what;
    EXPECT_NEAR(rig.Yaw(), 0, 1e-2f) << c.what;
    EXPECT_EQ(rig.actor.strictMoves, 1) << c.what << ": the landing happens once";
  }
}

// Turning from 90 to 150 is 60 degrees the short way, half of it reaching 120. Anticlockwise it is
// 300 degrees, and half of that is 90 - 150 = -60, which Yaw reports as 300.
TEST(SoldierMatching, AClimbFromCoverTurnsAnticlockwiseThroughout) {
  for (const bool fromCover : {true, false}) {
    CoverRig rig;
    rig.Hold(fromCover ? "Base.CoverIdleR" : "Base.Locomotion");
    rig.actor.body->SetRotation(Quaternion::Euler(0, 90, 0));
    const float target = 150;
    rig.targets.climb = {Quaternion::Euler(0, target, 0) * Vector3::forward, Vector3{0, 1, 1}, Vector3{0, 1, 2}};
    rig.Step(0.02f);  // the matching starts from the pose of the step before
    rig.animator->SetTrigger(Hash::climbTrigger);
    // Yaw gives no negative values, so -1 means not sampled yet; it keeps the loop going and fails
    // the assertion if the moment was missed.
    float yawAtHalfTurn = -1;
    for (int frame = 0; frame < 40 && yawAtHalfTurn < 0; ++frame) {
      rig.Step(0.02f);
      const auto& cache = *rig.soldier.animatorStateCheck.cAnimatorInfoManager();
      // While blending into the climb, the climb is still the next state, so its time has to be
      // read from there.
      const auto& state = cache.IsInTransition(0) ? cache.GetNextStateSnapshot(0) : cache.GetCurrentStateSnapshot(0);
      if (state.tagHash == Hash::climbTag && std::abs(state.normalizedTime - 0.1f) < 0.006f) yawAtHalfTurn = rig.Yaw();
    }
    ASSERT_GE(yawAtHalfTurn, 0);
    // Half way through the turn: anticlockwise from 90 to 150 passes 300; the short way 120.
    EXPECT_NEAR(yawAtHalfTurn, fromCover ? 300 : 120, 4) << fromCover;
  }
}

TEST(SoldierMatching, ALongVaultStaysMatchingUntilItsOwnWindowEnds) {
  CoverRig rig;
  // The two windows end far apart on purpose of the check: between 0.5 and 0.85 the short vault's
  // window is over and the long one's is open, so using the wrong control would show.
  rig.soldier.vaultControl.destinationMatchingEndNormalizedTime = 0.3f;
  rig.soldier.longVaultControl.destinationMatchingEndNormalizedTime = 0.9f;
  rig.soldier.longVaultControl.interiaVelocityAfterVaulting = {0, 0, 2};
  rig.targets.vault = {Vector3{1, 0, 0}, Vector3{1, 1, 0}, Vector3{2, 0, 0}};
  rig.animator->SetTrigger(Hash::longVaultTrigger);
  // The checks inside the loop are skipped if the state is not reached, so this flag proves that
  // they ran.
  bool checkedMiddle = false;
  for (int frame = 0; frame < 120; ++frame) {
    rig.Step(0.02f);
    const auto& state = rig.soldier.animatorStateCheck.cAnimatorInfoManager()->GetCurrentStateSnapshot(0);
    if (state.tagHash != Hash::longVaultTag) continue;
    if (state.normalizedTime > 0.5f && state.normalizedTime < 0.85f) {
      EXPECT_TRUE(rig.soldier.IsLongVaultingMatching());
      EXPECT_FALSE(rig.soldier.IsVaultingMatching());
      checkedMiddle = true;
    }
    if (state.normalizedTime > 0.95f) {
      EXPECT_FALSE(rig.soldier.IsLongVaultingMatching());
    }
  }
  EXPECT_TRUE(checkedMiddle);
  EXPECT_NEAR(Vector3::Distance(rig.actor.body->position(), {2, 0, 0}), 0, 1e-4f);
  // The configured speed (0, 0, 2) is local to the vault; facing +x turns it into (2, 0, 0).
  EXPECT_EQ(rig.actor.inertia, (Vector3{2, 0, 0})) << "the long vault's own carry-on speed, along its forward";
}

}  // namespace
}  // namespace Korvane
