// The soldier motor: the cover points it heads for and holds and their occupation, the pose
// for aiming around an edge, the keyframes it writes with authority and how a copy applies and
// blends them, and the shooting step without a gun.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ai/environment_query_system.h"
#include "ai/soldiers/soldier_rig.h"
#include "engine/core/time.h"
#include "engine/math/mathf.h"

namespace soldier_motor_test {

using engine::Quaternion;
using engine::Vector3;
using Korvane::AISoldierKeyframe;
using Korvane::CoveringState;
using Korvane::CoverPointInfo;
using soldier_test::SoldierRig;

Korvane::EnvironmentQuerySystem* MakeCoverPoints() {
  auto* go = engine::GameObject::Create("EnvironmentQuerySystem");
  auto* system = go->AddComponent<Korvane::EnvironmentQuerySystem>();
  for (std::int16_t id = 0; id < 3; ++id) {
    CoverPointInfo p;
    p.id = id;
    p.coveringPosition = {static_cast<float>(id) * 3, 0, 5};
    p.coveringForward = {0, 0, 1};
    p.rightEdgeCovering = id == 1;
    p.leftEdgeCovering = id == 2;
    p.crouchCovering = id == 2;
    system->coverPointInfos.push_back(p);
  }
  system->Initialize();
  return system;
}

TEST(SoldierCoverPoints, TargetAndCurrentPointsAreHeldOccupiedAndReleased) {
  SoldierRig rig;
  Korvane::EnvironmentQuerySystem* system = MakeCoverPoints();
  CoverPointInfo* a = system->GetCoverPointInfo(0);
  CoverPointInfo* b = system->GetCoverPointInfo(1);
  CoverPointInfo* c = system->GetCoverPointInfo(2);
  Korvane::AISoldierMotor& motor = *rig.motor;

  EXPECT_FALSE(motor.EnterCoverPoint());  // no target
  motor.SetTargetCoverPoint(b);
  EXPECT_TRUE(b->isOccupied);
  EXPECT_FALSE(motor.CanEnterCover());  // 5 m away
  rig.go->transform()->SetPosition(b->coveringPosition + Vector3(0.5f, 0, 0));
  EXPECT_TRUE(motor.CanEnterCover());
  ASSERT_TRUE(motor.EnterCoverPoint());
  EXPECT_EQ(motor.currentCoverPointInfo(), b);
  EXPECT_EQ(motor.coveringPosition(), b->coveringPosition);
  EXPECT_TRUE(motor.reachedRightCoverEdge());
  EXPECT_FALSE(motor.reachedLeftCoverEdge());

  // Retargeting from the held point keeps it occupied; retargeting again frees only the target.
  motor.SetTargetCoverPoint(a);
  EXPECT_TRUE(a->isOccupied);
  EXPECT_TRUE(b->isOccupied);
  motor.SetTargetCoverPoint(c);
  EXPECT_FALSE(a->isOccupied);
  EXPECT_TRUE(b->isOccupied && c->isOccupied);

  motor.ExitCoverPoint();
  EXPECT_FALSE(b->isOccupied);
  EXPECT_FALSE(motor.reachedRightCoverEdge());
  EXPECT_EQ(motor.currentCoverPointInfo(), nullptr);
  // Going away frees what it still heads for.
  engine::Object::DestroyImmediate(rig.go);
  EXPECT_FALSE(c->isOccupied);
}

TEST(SoldierCoverPoints, EdgeAimingPoseIsTheSidesOffsetInTheCoversFrame) {
  SoldierRig rig;
  Korvane::AISoldierMotor& motor = *rig.motor;
  motor.coveringPositionValue = {10, 0, 10};
  motor.coveringForwardValue = {1, 0, 0};  // the wall to the east
  EXPECT_FALSE(motor.TryEnterCoverEdgeAiming(true));
  motor.reachedRightCoverEdgeValue = true;
  motor.rightCoverEdgeAimingRotationOffset = {0, 90, 0};
  ASSERT_TRUE(motor.TryEnterCoverEdgeAiming(true));
  // (0.65, 0, -0.3) in the frame looking east: x to the south, z toward the wall.
  EXPECT_NEAR(motor.coverEdgeAimingPosition().x, 10 - 0.3f, 1e-4f);
  EXPECT_NEAR(motor.coverEdgeAimingPosition().z, 10 - 0.65f, 1e-4f);
  EXPECT_NEAR(motor.coverEdgeAimingForward().z, -1, 1e-4f);
  EXPECT_FALSE(motor.TryEnterCoverEdgeAiming(false));
}

TEST(SoldierKeyframes, WrittenWithAuthorityAndAppliedInOrderOnACopy) {
  SoldierRig rig;
  Korvane::AISoldierMotor& motor = *rig.motor;
  motor.faceDirection = {1, 0, 0};
  motor.aimTarget = rig.go->transform()->position() + Vector3(4, 1.5f, 0);
  motor.shouldSyncShoot = true;
  std::unique_ptr<AISoldierKeyframe> k(static_cast<AISoldierKeyframe*>(motor.CreateEmptyKeyframe()));
  motor.PopulateSyncKeyframe(k.get());
  EXPECT_TRUE(k->isShooting);
  EXPECT_FALSE(motor.shouldSyncShoot);  // one shot, one keyframe
  EXPECT_EQ(k->coveringState, CoveringState::None);  // this layer never syncs cover
  EXPECT_NEAR(k->localAimTarget.z, 4, 1e-4f);  // in the face's frame: straight ahead
  EXPECT_NEAR(k->localAimTarget.y, 1.5f, 1e-4f);

  // A copy takes numbered keyframes in order; an older one changes nothing.
  AISoldierKeyframe inPlace;
  inPlace.localKeyframeID = 5;
  inPlace.faceRotation = Quaternion::Euler(0, 90, 0);
  inPlace.isDead = true;
  inPlace.coveringState = CoveringState::InPlace;
  inPlace.coveringPosition = {3, 0, 3};
  inPlace.coveringForwardAngle = 180;
  motor.ApplyKeyframePlayback(&inPlace, nullptr, 0, 0);
  EXPECT_TRUE(motor.syncIsDead);
  EXPECT_TRUE(motor.healthInvisible);  // first keyframe says dead: stays hidden
  EXPECT_TRUE(motor.syncInitialized);
  EXPECT_EQ(motor.syncCoverEdgeAimingPosition, Vector3(3, 0, 3));  // no edge fields: the covering position
  EXPECT_NEAR(motor.syncCoveringForward.z, -1, 1e-4f);
  EXPECT_NEAR(motor.syncFaceDirection.x, 1, 1e-4f);
  AISoldierKeyframe older;
  older.localKeyframeID = 4;
  older.faceRotation = Quaternion::Euler(0, 270, 0);
  motor.ApplyKeyframePlayback(&inPlace, &older, 0, 0);
  EXPECT_NEAR(motor.syncFaceDirection.x, 1, 1e-4f);
  EXPECT_EQ(motor.currentLocalKeyframeID, 5u);
}

TEST(SoldierKeyframes, ACopyBlendsTowardTheReceivedFaceAndAim) {
  SoldierRig rig;
  Korvane::AISoldierMotor& motor = *rig.motor;
  const Vector3 at = rig.go->transform()->position();
  AISoldierKeyframe k;
  k.localKeyframeID = 1;
  k.faceRotation = Quaternion::Euler(0, 90, 0);
  k.localAimTarget = {0, 0, 6};
  motor.ApplyKeyframePlayback(&k, nullptr, 0, 0);
  // Seen for the first time: at once.
  motor.SyncUpdateFaceDirectionAndAimTarget(0.01f, true);
  EXPECT_NEAR(motor.faceDirection.x, 1, 1e-4f);
  EXPECT_NEAR((motor.aimTarget - (at + Vector3(6, 0, 0))).magnitude(), 0, 1e-3f);
  // Then by deltaTime over 1.5 send intervals (0.1 s without a handler): a third of the way.
  k.localKeyframeID = 2;
  k.faceRotation = Quaternion::Euler(0, 180, 0);
  motor.ApplyKeyframePlayback(&k, nullptr, 0, 0);
  motor.SyncUpdateFaceDirectionAndAimTarget(0.05f, true);
  const float heading = std::atan2(motor.faceDirection.x, motor.faceDirection.z) * engine::Mathf::Rad2Deg;
  EXPECT_NEAR(heading, 120, 1);
  for (int i = 0; i < 10; ++i) motor.SyncUpdateFaceDirectionAndAimTarget(0.05f, true);
  EXPECT_NEAR(motor.faceDirection.z, -1, 1e-3f);
  // Unseen nothing moves; seen again, it snaps.
  k.localKeyframeID = 3;
  k.faceRotation = Quaternion::Euler(0, 0, 0);
  motor.ApplyKeyframePlayback(&k, nullptr, 0, 0);
  motor.SyncUpdateFaceDirectionAndAimTarget(0.05f, false);
  EXPECT_NEAR(motor.faceDirection.z, -1, 1e-3f);
  motor.SyncUpdateFaceDirectionAndAimTarget(0.05f, true);
  EXPECT_NEAR(motor.faceDirection.z, 1, 1e-3f);
}

TEST(SoldierShooting, WithoutAGunNothingShootsOrReloads) {
  SoldierRig rig;
  Korvane::AISoldierMotor& motor = *rig.motor;
  motor.tryingToShoot = true;
  motor.HandleAimingAndShooting(0.02f);
  EXPECT_FALSE(motor.shooting);
  EXPECT_FALSE(motor.CanShoot(false));
  motor.Reload();
  motor.BoltAction();
  motor.ThrowGrenade({0, 1.5f, 0.4f});  // no grenade: nothing
  EXPECT_FALSE(motor.CanThrowGrenade());
  EXPECT_TRUE(motor.CanEvade());
}

}  // namespace soldier_motor_test
