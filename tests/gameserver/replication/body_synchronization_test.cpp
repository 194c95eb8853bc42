// Body and transform synchronization on one world: the keyframe bytes, velocities and the
// continuity number on the authority side; playback, the decaying correction offset and
// the teleport jump on a copy fed through its handler's replicated-state reader; refused
// keyframes; the once-a-frame physics transform batching.

#include "gameserver/replication/body_synchronization.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/net/network_identity.h"
#include "engine/physics/physics.h"
#include "engine/testing/driver.h"
#include "gameserver/replication/body_support.h"
#include "gameserver/replication/hex.h"
#include "gameserver/replication/keyframe_synchronization_handler.h"

namespace {

using engine::Quaternion;
using engine::Vector3;
using Korvane::ActorSynchronization;
using Korvane::PoseSynchronization;
using Korvane::PoseSynchronizationKeyframe;
using Korvane::TransformSynchronization;
using QeSynchronization::KeyframeSynchronizationHandler;
using replication_test::WalkingBody;

using replication_test::Hex;

// Each object made here gets its own identity, part and handler, while body holds only the
// WalkingBody made last. A test with a sender and a copy therefore saves body after the first
// MakeObject call, before the second one replaces it. With withBody false the pointer keeps its
// earlier value, which is null in a fresh fixture.
class BodySync : public ::testing::Test {
 protected:
  template <class Part>
  Part* MakeObject(bool withBody = true) {
    auto* go = engine::GameObject::Create("Body");
    go->AddComponent<engine::NetworkIdentity>();
    if (withBody) body = go->AddComponent<WalkingBody>();
    // Parts first: the handler collects the parts of its object when it is created.
    auto* part = go->AddComponent<Part>();
    go->AddComponent<KeyframeSynchronizationHandler>();
    return part;
  }
  // The keyframe the part would send now.
  static std::vector<std::uint8_t> Sample(PoseSynchronization* part) {
    // Populating also makes this pose the base for the next velocity, so two calls in a row are
    // what produce one, and an extra call would shift that base. The keyframe is a raw pointer
    // held here until Dispose, so it has to be serialized first.
    auto* keyframe = part->CreateEmptyKeyframe();
    part->PopulateSyncKeyframe(keyframe);
    engine::NetworkWriter w;
    keyframe->Serialize(w);
    keyframe->Dispose();
    return w.ToArray();
  }
  // Feeds one keyframe to a copy as the server's replicated state would bring it.
  static bool Receive(PoseSynchronization* copy, const std::vector<std::uint8_t>& keyframe,
                      std::uint8_t interpolationByte = 10) {
    // The state has the form the handler reads when initial is true: one interpolation byte, then
    // the keyframe, with no dirty flag in front. The default 10 means 0.1 s in steps of 10 ms. A
    // refused keyframe shows as a failed reader, hence the returned bool.
    engine::NetworkWriter w;
    w.Write(interpolationByte);
    w.WriteBytes(keyframe);
    engine::NetworkReader r(w.AsSpan());
    copy->synchronizationHandler()->OnDeserialize(r, true);
    return !r.Failed();
  }

  engine::testing::Driver d;
  WalkingBody* body = nullptr;
};

// The size counts the whole keyframe: 1 flags byte, 12 for position with 6 for its velocity in
// halves, and 16 for rotation with 16 for angular velocity. Each setting brings its velocity
// along, so the full form is 1 + 18 + 32 = 51, position alone 19 and rotation alone 33.
struct LayoutCase {
  const char* name;
  bool body;
  bool position;
  bool rotation;
  std::size_t size;
};

class KeyframeLayout : public BodySync, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(KeyframeLayout, FlagsByteAndSizeFollowTheSettings) {
  const LayoutCase& c = GetParam();
  PoseSynchronization* part = c.body ? static_cast<PoseSynchronization*>(MakeObject<ActorSynchronization>())
                                     : MakeObject<TransformSynchronization>(false);
  part->synchronizePosition = c.position;
  part->synchronizeRotation = c.rotation;
  if (body) body->grounded = true;
  // Five teleports put 5 into the top three bits of the first byte, and 5 << 5 is 0xA0. A grounded
  // body adds bit 0 and makes it 0xA1; the transform variant has no body here and leaves that bit
  // clear.
  for (int i = 0; i < 5; ++i) part->Teleported();
  const auto bytes = Sample(part);
  ASSERT_EQ(bytes.size(), c.size);
  EXPECT_EQ(bytes[0], c.body ? 0xA1 : 0xA0);

  // A copy configured alike reads exactly these bytes and nothing past them.
  PoseSynchronization* copy = c.body ? static_cast<PoseSynchronization*>(MakeObject<ActorSynchronization>())
                                     : MakeObject<TransformSynchronization>(false);
  // The first byte is the same whichever fields follow, so a keyframe does not say what it holds.
  // Both ends need the same two settings, or the reader would take the wrong number of bytes.
  copy->synchronizePosition = c.position;
  copy->synchronizeRotation = c.rotation;
  auto* keyframe = copy->CreateEmptyKeyframe();
  engine::NetworkReader r(bytes);
  keyframe->Deserialize(r);
  EXPECT_FALSE(r.Failed());
  EXPECT_EQ(r.ReadBytes(0).size(), 0u);
  EXPECT_EQ(static_cast<PoseSynchronizationKeyframe*>(keyframe)->continuityID, 5);
  keyframe->Dispose();
}

INSTANTIATE_TEST_SUITE_P(Settings, KeyframeLayout,
                         ::testing::Values(LayoutCase{"BodyFull", true, true, true, 51},
                                           LayoutCase{"BodyPositionOnly", true, true, false, 19},
                                           LayoutCase{"BodyRotationOnly", true, false, true, 33},
                                           LayoutCase{"BodyFlagsOnly", true, false, false, 1},
                                           LayoutCase{"TransformFull", false, true, true, 51},
                                           LayoutCase{"TransformPositionOnly", false, true, false, 19}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BodySync, GoldenBytesOfABodyKeyframe) {
  auto* part = MakeObject<ActorSynchronization>();
  body->SetPosition({1, 2, 3});
  Sample(part);  // the previous sample
  body->SetPosition({1.5f, 2, 3});  // 0.5 m in one 0.1 s interval: 5 m/s along x
  body->grounded = true;
  // The velocity half can be worked out by hand: 5 is 1.25 x 2^2, so the stored exponent is 2 + 15
  // = 17 and the fraction 0x100, which gives 0x4500 and travels low byte first as 00 45.
  EXPECT_EQ(Hex(Sample(part)),
            "01 "                                   // continuity 0, grounded
            "00 00 C0 3F 00 00 00 40 00 00 40 40 "  // position 1.5 2 3
            "00 45 00 00 00 00 "                    // velocity 5 0 0 as halves
            "00 00 00 00 00 00 00 00 00 00 00 00 00 00 80 3F "   // rotation identity
            "00 00 00 00 00 00 00 00 00 00 00 00 00 00 80 3F");  // angular velocity identity
}

// A velocity is the change since the previous sample over the 0.1 s interval: 1 m gives 10 m/s,
// and a 9 degree turn gives 90 degrees per second, held as the quaternion of one second's turn.
// The same keyframe is populated repeatedly, so each call has to overwrite the earlier velocities.
TEST_F(BodySync, VelocitiesAreMeasuredOverTheSendIntervalAndTeleportsRestartThem) {
  auto* part = MakeObject<ActorSynchronization>();
  auto* keyframe = static_cast<PoseSynchronizationKeyframe*>(part->CreateEmptyKeyframe());
  part->PopulateSyncKeyframe(keyframe);
  EXPECT_EQ(keyframe->velocity, Vector3());
  body->SetPosition({0, 0, 1});
  body->SetRotation(Quaternion::Euler(0, 9, 0));
  part->PopulateSyncKeyframe(keyframe);
  EXPECT_EQ(keyframe->velocity, Vector3(0, 0, 10));
  EXPECT_NEAR(Quaternion::Angle(keyframe->angularVelocity, Quaternion::Euler(0, 90, 0)), 0, 0.01f);

  // The teleport is announced before the body moves, so the next sample takes the new place as a
  // fresh start for position. Rotation keeps its base: from 9 to 18 degrees is again 9 degrees,
  // hence 90 per second.
  part->Teleported();
  body->SetPosition({50, 0, 50});
  body->SetRotation(Quaternion::Euler(0, 18, 0));
  part->PopulateSyncKeyframe(keyframe);
  EXPECT_EQ(keyframe->velocity, Vector3()) << "the jump is no velocity";
  EXPECT_NEAR(Quaternion::Angle(keyframe->angularVelocity, Quaternion::Euler(0, 90, 0)), 0, 0.01f)
      << "the turn is still measured from before the teleport";
  EXPECT_EQ(keyframe->continuityID, 1);
  keyframe->Dispose();

  // One teleport is already counted, so six more reach 7, the largest number three bits hold, and
  // the next wraps to 0.
  for (int i = 1; i < 7; ++i) part->Teleported();
  EXPECT_EQ(part->continuityID, 7);
  part->Teleported();
  EXPECT_EQ(part->continuityID, 0);
}

TEST_F(BodySync, ACopyExtrapolatesAndKeepsWhatItShowsWhenCorrected) {
  auto* sender = MakeObject<ActorSynchronization>();
  WalkingBody* senderBody = body;
  auto* copy = MakeObject<ActorSynchronization>();
  WalkingBody* copyBody = body;

  senderBody->SetPosition({0, 0, 0});
  Sample(sender);
  senderBody->SetPosition({0, 0, 0.1f});  // 1 m/s
  copyBody->SetPosition({0, 0, 0.1f});    // where its spawn put it
  ASSERT_TRUE(Receive(copy, Sample(sender)));
  auto* handler = copy->synchronizationHandler();
  // Only one keyframe is buffered, so there is nothing to interpolate toward and the copy runs on
  // its velocity: 0.1 + 1 x 0.05 = 0.15.
  handler->UpdatePlayback(0.05f, false);
  copy->ApplyPositionSynchronization();
  EXPECT_NEAR(copyBody->position().z, 0.15f, 1e-5f) << "keyframe position + velocity x time";

  // The next keyframe comes 0.5 m away from where the copy shows the body.
  const float shown = copy->syncPosition().z;
  // With the copy showing 0.15, the sender goes from 0.1 to 0.65, so this keyframe also brings a
  // new speed of 5.5 m/s. The shown position is read beforehand because receiving the keyframe
  // changes the pose it is computed from.
  senderBody->SetPosition({0, 0, shown + 0.5f});
  ASSERT_TRUE(Receive(copy, Sample(sender)));
  EXPECT_NEAR(copy->syncPosition().z, shown, 1e-4f) << "no jump at the correction";
  // The offset is added to the corrected pose so that the sum stays where the body was shown. The
  // corrected pose lies farther along z, so the offset is negative.
  const float offset = copy->extrapolationPositionDrift.z;
  EXPECT_LT(offset, 0.0f);

  // The offset then keeps (1 - 10 dt) of itself per frame.
  float expected = offset;
  // At 60 frames per second each frame keeps 5/6 of the offset, so after three frames about 58
  // percent of it is left.
  for (int i = 0; i < 3; ++i) {
    handler->UpdatePlayback(1.0f / 60, false);
    expected *= 1 - 10.0f / 60;
    EXPECT_NEAR(copy->extrapolationPositionDrift.z, expected, 1e-5f);
  }
}

TEST_F(BodySync, ATeleportJumpsWithoutSliding) {
  auto* sender = MakeObject<ActorSynchronization>();
  WalkingBody* senderBody = body;
  auto* copy = MakeObject<ActorSynchronization>();
  WalkingBody* copyBody = body;
  // This first sample only sets the base. The one received next gives the copy an old place,
  // without which there would be nothing to slide from.
  Sample(sender);
  ASSERT_TRUE(Receive(copy, Sample(sender)));
  copy->synchronizationHandler()->UpdatePlayback(0.05f, false);

  sender->Teleported();
  senderBody->SetPosition({100, 0, 0});
  senderBody->grounded = true;
  ASSERT_TRUE(Receive(copy, Sample(sender)));
  copy->ApplyPositionSynchronization();
  EXPECT_EQ(copyBody->position(), Vector3(100, 0, 0)) << "at the new place at once";
  EXPECT_EQ(copy->extrapolationPositionDrift, Vector3());
  EXPECT_TRUE(copyBody->grounded);
  // Playing on into the new keyframe does not slide back toward the old place.
  for (int i = 0; i < 2; ++i) {
    // These steps carry playback past the 0.1 s interval, so both the stretch between the two
    // keyframes and the run past the newest one are covered. The jump must leave neither an offset
    // nor a velocity behind.
    copy->synchronizationHandler()->UpdatePlayback(0.05f, false);
    copy->ApplyPositionSynchronization();
    EXPECT_EQ(copyBody->position(), Vector3(100, 0, 0));
  }
  EXPECT_EQ(copy->continuityID, 1) << "the copy follows the new numbering";
}

TEST_F(BodySync, RefusedKeyframesLeaveTheCopyAsItWas) {
  auto* sender = MakeObject<ActorSynchronization>();
  auto* copy = MakeObject<ActorSynchronization>();
  const auto good = Sample(sender);
  ASSERT_TRUE(Receive(copy, good));
  const std::size_t buffered = copy->synchronizationHandler()->keyframeLists().size();

  // Each bad message is its own copy of the good one with a single field spoiled, so a refusal can
  // only come from that field. In the full layout position starts at byte 1, velocity at 13 and
  // rotation at 19.
  auto nanPosition = good;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::memcpy(&nanPosition[1], &nan, 4);
  auto infRotation = good;
  const float inf = std::numeric_limits<float>::infinity();
  std::memcpy(&infRotation[19], &inf, 4);
  auto nanVelocity = good;
  // With the low byte first this is 0x7FFF: all exponent bits set and a nonzero fraction, which
  // makes a NaN.
  nanVelocity[13] = 0xFF;
  nanVelocity[14] = 0x7F;  // a NaN half
  // Thirty bytes end inside the rotation, which takes bytes 19 to 34, so flags, position and
  // velocity still read well before the reader runs out.
  const std::vector<std::uint8_t> truncated(good.begin(), good.begin() + 30);
  auto infVelocity = good;
  infVelocity[13] = 0x00;
  infVelocity[14] = 0xFC;  // a half of minus infinity
  for (const auto& bad : {nanPosition, infRotation, nanVelocity, infVelocity, truncated}) {
    EXPECT_FALSE(Receive(copy, bad));
    EXPECT_EQ(copy->synchronizationHandler()->keyframeLists().size(), buffered);
  }
}

// A speed past the half's range goes out at its edge, never as an infinity; an infinite
// half from a peer is refused, and the copy plays on from its last good keyframe.
TEST_F(BodySync, AVelocityPastTheHalfsRangeIsSentAtItsEdgeAndAnInfiniteOneIsRefused) {
  auto* sender = MakeObject<ActorSynchronization>();
  auto* copy = MakeObject<ActorSynchronization>();
  WalkingBody* copyBody = body;
  auto* keyframe = static_cast<PoseSynchronizationKeyframe*>(sender->CreateEmptyKeyframe());
  sender->PopulateSyncKeyframe(keyframe);
  // The speed is set after populating, because populating would overwrite it, and before
  // Serialize, which does the clamping.
  keyframe->velocity = {1e6f, -1e6f, 3};
  engine::NetworkWriter w;
  keyframe->Serialize(w);
  keyframe->Dispose();
  const auto fast = w.ToArray();
  ASSERT_TRUE(Receive(copy, fast));
  copy->synchronizationHandler()->UpdatePlayback(0.05f, false);
  // The largest finite half is 65504. Both signs are held at that edge, while 3 fits exactly and
  // comes through unchanged.
  EXPECT_EQ(copy->syncVelocity(), Vector3(65504, -65504, 3));
  copy->ApplyPositionSynchronization();
  const Vector3 played = copyBody->position();
  ASSERT_TRUE(std::isfinite(played.x) && std::isfinite(played.y) && std::isfinite(played.z));

  auto infinite = fast;
  infinite[13] = 0x00;
  infinite[14] = 0x7C;  // a half of plus infinity
  EXPECT_FALSE(Receive(copy, infinite));
  EXPECT_EQ(copy->syncVelocity(), Vector3(65504, -65504, 3)) << "the last good keyframe plays on";
  copy->synchronizationHandler()->UpdatePlayback(0.05f, false);
  copy->ApplyPositionSynchronization();
  const Vector3 after = copyBody->position();
  EXPECT_TRUE(std::isfinite(after.x) && std::isfinite(after.y) && std::isfinite(after.z));
}

TEST_F(BodySync, InterpolatedTransformIsMovedOnlyWhereTheObjectHasAuthority) {
  auto* go = engine::GameObject::Create("Vehicle");
  auto* identity = go->AddComponent<engine::NetworkIdentity>();
  // Here the handler may come before the part, unlike in MakeObject, because the test calls the
  // part directly and sends no keyframes.
  go->AddComponent<KeyframeSynchronizationHandler>();
  auto* part = go->AddComponent<Korvane::InterpolatedTransformSynchronization>();
  auto* visual = engine::GameObject::Create("Visual");
  part->networkIdentity = engine::Ref<engine::NetworkIdentity>(identity);
  part->interpolatedTransform = engine::Ref<engine::Transform>(visual->transform());
  part->SetPosition({1, 0, 0});
  EXPECT_EQ(go->transform()->position(), Vector3(1, 0, 0));
  // Before this call SetPosition moved the object's own transform. With authority it moves the
  // visual instead, and the object stays at x = 1.
  identity->ForceAuthority(true);
  part->SetPosition({2, 0, 0});
  EXPECT_EQ(visual->transform()->position(), Vector3(2, 0, 0));
  EXPECT_EQ(go->transform()->position(), Vector3(1, 0, 0));
}

TEST_F(BodySync, PhysicsTransformsAreSynchronizedOncePerFrameWhileBatching) {
  auto* go = engine::GameObject::Create("Physics");
  // Adding the component switches the engine's automatic transform synchronization off, so from
  // here on moved transforms reach physics through the batch.
  auto* batch = go->AddComponent<Korvane::PhysicsSyncTransforms>();
  EXPECT_FALSE(engine::Physics::autoSyncTransforms());
  d.Step(0.02);
  // The frame's late update pended a synchronization, the next step's takes it.
  EXPECT_TRUE(batch->syncTransformsPended);
  d.Step(0.02);
  EXPECT_TRUE(batch->syncTransformsPended) << "pended again after this frame";
  // The switch is a static of Physics and not part of this object, so disabling the component has
  // to turn it back on.
  batch->SetEnabled(false);
  EXPECT_TRUE(engine::Physics::autoSyncTransforms());
}

}  // namespace
