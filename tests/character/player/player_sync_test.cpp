// How an observer takes the owner's keyframes over: once each, as soon as one is next in
// playback; the cover block's edge facing kept by an in-place keyframe; the aim angles'
// trip through the wire; a soldier first seen dead stays hidden; face and aim snap on
// first sight and after hiding, and smooth in between.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "character/player/player_motor.h"
#include "engine/core/game_object.h"
#include "engine/net/network_identity.h"
#include "engine/net/network_writer.h"
#include "engine/testing/driver.h"
#include "gameserver/replication/keyframe_synchronization_handler.h"
#include "soldier_fixture.h"

namespace Korvane {
namespace {

using engine::Vector3;
using player_test::TestSoldier;
using QeSynchronization::KeyframeSynchronizationHandler;

// A soldier this process has no authority over, with a handler that sends every 0.08 s.
TestSoldier* MakeObservedSoldier(Vector3 at) {
  engine::GameObject* go = engine::GameObject::Create("Observed");
  go->SetActive(false);
  go->SetLayer(player_test::kSoldierLayer);
  go->transform()->SetPosition(at);
  go->AddComponent<engine::NetworkIdentity>();
  auto* handler = go->AddComponent<KeyframeSynchronizationHandler>();
  handler->useLocalSync = true;
  handler->localSyncInterval = 0.08f;
  go->AddComponent<player_test::TestProperties>();
  go->AddComponent<engine::CharacterController>()->center = {0, 1, 0};
  go->AddComponent<Actor>();
  auto* soldier = go->AddComponent<TestSoldier>();
  go->SetActive(true);
  return soldier;
}

// An observed soldier whose animated layer says it is in cover.
class CoveringObserved : public TestSoldier {
  KORVANE_TYPE(CoveringObserved, TestSoldier, "Test.CoveringObserved")

 public:
  bool covering = true;
  bool ShouldSynchronizeCoveringInfo() override { return covering; }
};

PlayerKeyframe Received(std::uint64_t id, float faceAngle) {
  PlayerKeyframe k;
  k.localKeyframeID = id;
  k.faceAngle = faceAngle;
  k.localAimTheta = 90;
  k.localAimPhi = 90;
  return k;
}

struct SyncFixture : ::testing::Test {
  engine::testing::Driver d;
};

TEST_F(SyncFixture, EachKeyframeIsTakenOverOnceAsSoonAsItIsNext) {
  TestSoldier* s = MakeObservedSoldier({0, 0, 0});
  PlayerKeyframe first = Received(1, 0), second = Received(2, 90);
  second.isAiming = true;
  s->ApplyKeyframePlayback(&first, &second, 0, 0);
  EXPECT_EQ(s->currentLocalKeyframeID, 2u);
  EXPECT_TRUE(s->syncIsAiming);
  EXPECT_NEAR(s->syncFaceDirection.x, 1, 1e-5f);

  // The same next keyframe again (a later frame of the same playback): nothing changes,
  // even what a local copy did to the state in between.
  s->syncIsAiming = false;
  s->ApplyKeyframePlayback(&first, &second, 0.05f, 0.016f);
  EXPECT_FALSE(s->syncIsAiming);
  // Playback reaches the second: it is current now, with no next, and still taken once.
  s->ApplyKeyframePlayback(&second, nullptr, 0, 0.016f);
  EXPECT_FALSE(s->syncIsAiming);

  // A newer one arriving before playback got to the second is taken over at once.
  PlayerKeyframe third = Received(3, 180);
  third.isShooitng = true;
  s->ApplyKeyframePlayback(&first, &second, 0.02f, 0.016f);
  s->ApplyKeyframePlayback(&second, &third, 0.03f, 0.016f);
  EXPECT_TRUE(s->syncIsShooting);
  EXPECT_NEAR(s->syncFaceDirection.z, -1, 1e-5f);
  EXPECT_EQ(s->currentLocalKeyframeID, 3u);
}

TEST_F(SyncFixture, AnInPlaceKeyframeMovesTheEdgePointToTheCoverButKeepsTheEdgeFacing) {
  TestSoldier* s = MakeObservedSoldier({0, 0, 0});
  PlayerKeyframe edge = Received(1, 0);
  edge.coveringState = CoveringState::EdgeAiming;
  edge.coverEdgeAimingPosition = {2.2f, 0, 4.4f};
  edge.coverEdgeAimingForwardAngle = 1.45f * 62;  // 89.9 degrees: about +x
  edge.coveringPosition = {1.5f, 0, 4.7f};
  edge.coverMovement = 0.5f;
  s->ApplyKeyframePlayback(&edge, nullptr, 0, 0);
  EXPECT_EQ(s->syncCoverEdgeAimingPosition, edge.coverEdgeAimingPosition);
  const Vector3 edgeForward = s->syncCoverEdgeAimingForward;
  EXPECT_NEAR(edgeForward.x, 1, 1e-4f);

  PlayerKeyframe inPlace = Received(2, 0);
  inPlace.coveringState = CoveringState::InPlace;
  inPlace.coveringPosition = {1.0f, 0, 4.7f};
  inPlace.coveringForwardAngle = 0;
  s->ApplyKeyframePlayback(&edge, &inPlace, 0, 0);
  EXPECT_EQ(s->syncCoveringPosition, inPlace.coveringPosition);
  EXPECT_EQ(s->syncCoverEdgeAimingPosition, inPlace.coveringPosition);
  EXPECT_EQ(s->syncCoverEdgeAimingForward, edgeForward);
  EXPECT_EQ(s->syncCoverMovement, 0);

  // Out of cover nothing of the block changes.
  PlayerKeyframe open = Received(3, 0);
  s->ApplyKeyframePlayback(&inPlace, &open, 0, 0);
  EXPECT_EQ(s->syncCoveringPosition, inPlace.coveringPosition);
}

TEST_F(SyncFixture, TheOwnersFaceAndAimArriveThroughTheWire) {
  TestSoldier* owner = player_test::MakeSoldier({3, 0, 3}, false, 0, "Owner");
  TestSoldier* observer = MakeObservedSoldier({3, 0, 3});
  struct Case {
    Vector3 face, aimOffset;  // the aim target relative to the body
    Vector3 arrives;          // syncLocalAimTarget in the face frame, 20 m out
  } cases[] = {
      {{0, 0, 1}, {0, 0, 20}, {0, 0, 20}},                     // straight ahead
      {{1, 0, 0}, {0, 20, 0}, {0, 20, 0}},                     // straight up
      {{0, 0, 1}, {-5, 0, -10}, {20, 0, 0}},                   // behind: azimuth 0, on the right
      {{0, 0, -1}, {0, -10, -10}, {0, -14.1421f, 14.1421f}},   // ahead and down 45 degrees
  };
  std::uint64_t id = 0;
  for (const Case& c : cases) {
    owner->faceDirection = c.face;
    owner->aimTarget = owner->actor()->position() + c.aimOffset;
    auto* keyframe = static_cast<PlayerKeyframe*>(owner->CreateEmptyKeyframe());
    owner->PopulateSyncKeyframe(keyframe);
    engine::NetworkWriter w;
    keyframe->Serialize(w);
    keyframe->Dispose();
    PlayerKeyframe received;
    engine::NetworkReader r(w.AsSpan());
    received.Deserialize(r);
    ASSERT_FALSE(r.Failed());
    received.localKeyframeID = ++id;
    observer->ApplyKeyframePlayback(&received, nullptr, 0, 0);
    EXPECT_NEAR((observer->syncFaceDirection - c.face).magnitude(), 0, 0.03f) << c.face.x << c.face.z;
    EXPECT_NEAR((observer->syncLocalAimTarget - c.arrives).magnitude(), 0, 0.5f)
        << observer->syncLocalAimTarget.x << " " << observer->syncLocalAimTarget.y << " "
        << observer->syncLocalAimTarget.z;
  }
}

TEST_F(SyncFixture, ASoldierFirstSeenDeadStaysHiddenUntilItsRespawn) {
  TestSoldier* s = MakeObservedSoldier({0, 0, 0});
  PlayerKeyframe dead = Received(1, 0);
  dead.isDead = true;
  s->ApplyKeyframePlayback(&dead, nullptr, 0, 0);
  EXPECT_TRUE(s->healthInvisible);
  EXPECT_TRUE(s->syncIsDead);
  PlayerKeyframe alive = Received(2, 0);
  s->ApplyKeyframePlayback(&dead, &alive, 0, 0);
  EXPECT_TRUE(s->healthInvisible);
  EXPECT_FALSE(s->ShouldBeVisible());

  // One that was alive when first seen is not hidden by a later death.
  TestSoldier* other = MakeObservedSoldier({5, 0, 0});
  other->ApplyKeyframePlayback(&alive, nullptr, 0, 0);
  other->ApplyKeyframePlayback(&alive, &dead, 0, 0);
  EXPECT_FALSE(other->healthInvisible);
}

TEST_F(SyncFixture, FaceAndAimSnapOnFirstSightAndAfterHidingAndSmoothInBetween) {
  TestSoldier* s = MakeObservedSoldier({0, 0, 0});
  const float dt = 1.0f / 60;

  // Before any keyframe: the body's forward, 1.5 m up and 20 m ahead.
  s->SyncUpdateFaceDirectionAndAimTarget(dt, true);
  EXPECT_EQ(s->aimTarget, (Vector3{0, 1.5f, 20}));
  EXPECT_FALSE(s->syncAimTargetInitialized);

  PlayerKeyframe right = Received(1, 1.45f * 62);  // facing +x, aiming ahead
  s->ApplyKeyframePlayback(&right, nullptr, 0, 0);
  s->SyncUpdateFaceDirectionAndAimTarget(dt, true);
  EXPECT_NEAR(s->faceDirection.x, 1, 1e-3f);
  EXPECT_NEAR(s->aimTarget.x, 20, 0.01f);
  EXPECT_TRUE(s->syncAimTargetInitialized);

  // Visible again next frame: a step of dt / (1.5 × 0.08 s), about 14 % of the turn to +z.
  PlayerKeyframe ahead = Received(2, 0);
  s->ApplyKeyframePlayback(&right, &ahead, 0, 0);
  s->SyncUpdateFaceDirectionAndAimTarget(dt, true);
  const float turned = std::atan2(s->faceDirection.z, s->faceDirection.x) * 180 / 3.14159265f;
  // It faced 89.9 degrees of yaw (62 steps), 0.1 degrees off +x.
  EXPECT_NEAR(turned, 0.1f + 89.9f * dt / (1.5f * 0.08f), 0.01f);

  // Hidden for a while, then seen: it snaps to the replicated values.
  s->SyncUpdateFaceDirectionAndAimTarget(dt, false);
  EXPECT_FALSE(s->wasVisibleForSyncUpdateFaceDirectionAndAimTarget);
  s->SyncUpdateFaceDirectionAndAimTarget(dt, true);
  EXPECT_NEAR(s->faceDirection.z, 1, 1e-4f);
  EXPECT_NEAR(s->aimTarget.z, 20, 0.01f);
}

TEST_F(SyncFixture, TheCoverPointSnapsOnceThenFollowsOverTheSendInterval) {
  engine::GameObject* go = engine::GameObject::Create("Covering");
  go->SetActive(false);
  go->AddComponent<engine::NetworkIdentity>();
  go->AddComponent<KeyframeSynchronizationHandler>()->useLocalSync = true;
  go->AddComponent<engine::CharacterController>()->center = {0, 1, 0};
  go->AddComponent<Actor>();
  auto* s = go->AddComponent<CoveringObserved>();
  go->SetActive(true);

  PlayerKeyframe cover = Received(1, 0);
  cover.coveringState = CoveringState::InPlace;
  cover.coveringPosition = {1, 0, 2};
  s->ApplyKeyframePlayback(&cover, nullptr, 0, 0);
  s->SynchronizeCoveringInfos(0.01f);
  EXPECT_EQ(s->coveringPosition, (Vector3{1, 0, 2}));  // the first snaps
  PlayerKeyframe moved = Received(2, 0);
  moved.coveringState = CoveringState::InPlace;
  moved.coveringPosition = {2, 0, 2};
  s->ApplyKeyframePlayback(&cover, &moved, 0, 0);
  s->SynchronizeCoveringInfos(0.02f);  // a quarter of the 0.08 s interval
  EXPECT_NEAR(s->coveringPosition.x, 1.25f, 1e-4f);
  EXPECT_EQ(s->coverEdgeAimingPosition, (Vector3{2, 0, 2}));

  s->covering = false;  // out of cover: the points follow the body
  s->SynchronizeCoveringInfos(0.02f);
  EXPECT_EQ(s->coveringPosition, Vector3::zero);
  EXPECT_EQ(s->coveringForward, (Vector3{0, 0, 1}));
}

TEST(PlayerMatchingID, RunsFromOneTo255AndRoundAgainNeverZero) {
  engine::testing::Driver d;
  TestSoldier* s = player_test::MakeSoldier({0, 0, 0}, false);
  EXPECT_EQ(s->matchingID(), 0);
  std::vector<int> seen;
  for (int i = 0; i < 257; ++i) {
    s->OnStartMatching();
    seen.push_back(s->matchingID());
  }
  EXPECT_EQ(seen.front(), 1);
  EXPECT_EQ(seen[254], 255);
  EXPECT_EQ(seen[255], 1);
  EXPECT_EQ(seen[256], 2);
}

}  // namespace
}  // namespace Korvane
