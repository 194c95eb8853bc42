// The hub avatar's motor: the stick relative to where the camera looks, the facing angle and
// its dead zone, the keyframe the owner writes, and a remote copy that takes over only
// keyframes newer than the last it applied and is shown only after its first one.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/net/network_identity.h"
#include "engine/testing/driver.h"
#include "safezone/safezone_player_motor.h"

namespace Korvane {
namespace {

using engine::Vector3;

class SafeZonePlayerMotorTest : public ::testing::Test {
 protected:
  engine::testing::Driver d;

  // The local and the remote avatar differ, apart from the name, in the NetworkIdentity, which
  // goes on before the motor. The object stays inactive until both are there, so the motor is
  // activated on a complete avatar, and one step passes before a test touches it.
  SafeZonePlayerMotor* MakeAvatar(bool remote) {
    engine::GameObject* go = engine::GameObject::Create(remote ? "Remote" : "Mine");
    go->SetActive(false);
    if (remote) go->AddComponent<engine::NetworkIdentity>();
    auto* motor = go->AddComponent<SafeZonePlayerMotor>();
    go->SetActive(true);
    d.Step();
    return motor;
  }

  // Packs x and world z into the two-component vector's x and y. Any nonzero part counts as moving
  // here; the dead zone is applied on the writing side, in PopulateSyncKeyframe.
  static SafeZonePlayerKeyframe Received(std::uint64_t id, float x, float z) {
    SafeZonePlayerKeyframe k;
    k.localKeyframeID = id;
    k.isMoving = x != 0 || z != 0;
    k.globalMoveVector = {x, z};
    k.isMatchingEnded = true;
    return k;
  }
};

TEST_F(SafeZonePlayerMotorTest, TheLocalAvatarIsThePlayerInstanceAndARemoteOneIsNot) {
  SafeZonePlayerMotor* mine = MakeAvatar(false);
  // Made second, so a motor that claimed playerInstance without looking at its identity would
  // replace the first.
  MakeAvatar(true);
  EXPECT_EQ(SafeZonePlayerMotor::playerInstance(), mine);
}

TEST_F(SafeZonePlayerMotorTest, TheStickMovesRelativeToTheFaceDirection) {
  SafeZonePlayerMotor* m = MakeAvatar(false);
  auto* receiver = engine::GameObject::Create("Input")->AddComponent<PlayerInputReceiver>();
  d.Step();
  // Dropping y from (3, 5, 0) leaves (3, 0, 0), which is scaled to length 1, so the camera's tilt
  // does not slow the avatar.
  m->UpdateFaceDirectionAndAimTarget({3, 5, 0}, {1, 2, 3});  // looking along +x, tilted
  EXPECT_EQ(m->faceDirection, Vector3(1, 0, 0));
  receiver->playerInput.moveVector = {0, 1};  // forward
  m->UpdateMovement();
  EXPECT_EQ(m->globalMoveVector, Vector3(1, 0, 0));
  receiver->playerInput.moveVector = {1, 0};  // right of +x is -z
  m->UpdateMovement();
  EXPECT_EQ(m->globalMoveVector, Vector3(0, 0, -1));
  EXPECT_EQ(m->localMoveVector, Vector3(0, 0, -1));  // the body still faces +z
  EXPECT_NEAR(m->GetAngleToForward(), 180, 1e-3);
}

TEST_F(SafeZonePlayerMotorTest, FacingIgnoresSmallDeflectionsAndTurnsByTheStep) {
  SafeZonePlayerMotor* m = MakeAvatar(false);
  struct Case {
    Vector3 local;
    float angle;
  } cases[] = {{{0.2236f, 0, 0}, 0},  // squared length 0.05 or a hair less
               {{0.3f, 0, 0}, 90},
               {{-1, 0, 1}, -45},
               {{0, 0, 0}, 0}};
  // Angles grow from +z towards +x. The dead zone works on the squared length, with its limit at
  // 0.05: 0.2236 gives just under that and turns nothing, while 0.3 gives 0.09 and turns a full
  // 90.
  for (const Case& c : cases) {
    m->localMoveVector = c.local;
    EXPECT_NEAR(m->GetAngleToForward(), c.angle, 1e-3) << c.local.x;
  }
  m->UpdateRotation(90, 2, 0.25f);  // a step of 45 degrees
  EXPECT_NEAR(m->transform()->eulerAngles().y, 45, 1e-3);
  // 30 * 10 * 1 would be 300, so the turn is cut to the 30 asked for; the body goes from 45 to 75.
  m->UpdateRotation(30, 10, 1);  // never past the wanted direction
  EXPECT_NEAR(m->transform()->eulerAngles().y, 75, 1e-3);
  m->UpdateRotation(-30, 2, 0.25f);
  EXPECT_NEAR(m->transform()->eulerAngles().y, 60, 1e-3);
}

TEST_F(SafeZonePlayerMotorTest, TheOwnerWritesMovingOnlyAboveTheDeadZoneAndAlwaysMatchingEnded) {
  SafeZonePlayerMotor* m = MakeAvatar(false);
  struct Case {
    Vector3 move;
    bool moving;
  } cases[] = {{{0.2236f, 0, 0}, false}, {{0.3f, 0, 0.1f}, true}, {{0, 0, 0}, false}};
  for (const Case& c : cases) {
    SafeZonePlayerKeyframe k;
    // The same dead zone as for the facing angle, on the global vector: (0.3, 0, 0.1) has squared
    // length 0.1 and counts as moving.
    m->globalMoveVector = c.move;
    m->PopulateSyncKeyframe(&k);
    EXPECT_EQ(k.isMoving, c.moving) << c.move.x;
    EXPECT_FALSE(k.isMatching);
    EXPECT_TRUE(k.isMatchingEnded);
    EXPECT_EQ(k.matchingState, 0);
    if (c.moving) {
      EXPECT_EQ(k.globalMoveVector.x, c.move.x);
      EXPECT_EQ(k.globalMoveVector.y, c.move.z);
    }
  }
}

TEST_F(SafeZonePlayerMotorTest, ARemoteCopyAppliesOnlyNewerKeyframesAndShowsAfterTheFirst) {
  SafeZonePlayerMotor* m = MakeAvatar(true);
  EXPECT_FALSE(m->ShouldBeVisible());
  SafeZonePlayerKeyframe first = Received(5, 1, 0), older = Received(4, 0, 1), same = Received(5, 0, -1),
                         newer = Received(6, -1, 0), standing = Received(7, 0, 0);
  m->ApplyKeyframePlayback(&first, nullptr, 0, 0);
  EXPECT_TRUE(m->ShouldBeVisible());
  EXPECT_EQ(m->syncGlobalMoveVector.x, 1);
  EXPECT_NEAR(m->GetAngleToForward(), 90, 1e-3);
  m->ApplyKeyframePlayback(&older, nullptr, 0, 0);
  // The first keyframe is skipped because id 5 is already applied, and the other one carries 5
  // too; taking it would turn y to -1.
  m->ApplyKeyframePlayback(&first, &same, 0, 0);  // not newer, also as the next keyframe
  EXPECT_EQ(m->syncGlobalMoveVector.x, 1);
  EXPECT_EQ(m->syncGlobalMoveVector.y, 0);
  // 6 is newer than 5, so the next keyframe is applied at once although the current one was
  // already used.
  m->ApplyKeyframePlayback(&first, &newer, 0, 0);  // the next keyframe is the one applied
  EXPECT_EQ(m->syncGlobalMoveVector.x, -1);
  EXPECT_EQ(m->currentLocalKeyframeID, 6u);
  m->ApplyKeyframePlayback(&standing, nullptr, 0, 0);
  EXPECT_EQ(m->syncGlobalMoveVector.x, 0);
  EXPECT_EQ(m->GetAngleToForward(), 0);
}

TEST_F(SafeZonePlayerMotorTest, AMatchingKeyframeWithoutAPianoKeepsTheLastPiano) {
  SafeZonePlayerMotor* m = MakeAvatar(true);
  engine::GameObject* go = engine::GameObject::Create("Piano");
  auto* piano = go->AddComponent<Piano>();
  SafeZonePlayerKeyframe seated = Received(1, 0, 0), noPiano = Received(2, 0, 0);
  seated.isMatching = true;
  seated.matchingState = 1;
  seated.pianoToUse = piano;
  noPiano.isMatching = true;
  noPiano.matchingState = 0;
  m->ApplyKeyframePlayback(&seated, nullptr, 0, 0);
  EXPECT_EQ(m->syncPianoToUse.Get(), piano);
  m->ApplyKeyframePlayback(&noPiano, nullptr, 0, 0);
  // Matching state 0 means that this keyframe names no piano, not that the player left one, so the
  // earlier reference has to survive a null pianoToUse while syncIsMatching stays true.
  EXPECT_EQ(m->syncPianoToUse.Get(), piano);
  EXPECT_TRUE(m->syncIsMatching);
}

TEST_F(SafeZonePlayerMotorTest, TheTwoLocksAreIndependent) {
  SafeZonePlayerMotor* m = MakeAvatar(false);
  m->SetUsingPianoLock(true);
  m->SetConversationLock(true);
  // Releasing one lock must leave the other alone. With only the piano lock left, locked() is
  // still true and CanConverse() false; the second half releases them in the other order.
  m->SetConversationLock(false);
  EXPECT_TRUE(m->usingPianoLocked);
  EXPECT_TRUE(m->locked());
  EXPECT_FALSE(m->CanConverse());
  m->SetConversationLock(true);
  m->SetUsingPianoLock(false);
  EXPECT_TRUE(m->usingConversationLocked);
  m->SetConversationLock(false);
  EXPECT_TRUE(m->CanConverse());
}

}  // namespace
}  // namespace Korvane
