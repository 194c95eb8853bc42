// The soldier's keyframe through the real writer and reader: the golden values of its angle
// and distance steps, the covering blocks, and keyframes from a peer that are cut short or
// carry values out of range or numbers that are not finite, which fail the reader and leave
// the keyframe as it was.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "ai/soldiers/soldier_keyframe.h"
#include "engine/math/mathf.h"
#include "engine/net/network_writer.h"

namespace soldier_keyframe_test {

using engine::NetworkReader;
using engine::NetworkWriter;
using engine::Quaternion;
using engine::Vector3;
using Korvane::AISoldierKeyframe;
using Korvane::CoveringState;

// Writes the keyframe through the production writer, so the size and offset checks below measure
// the actual wire layout.
std::vector<std::uint8_t> Bytes(AISoldierKeyframe& k) {
  NetworkWriter w;
  k.Serialize(w);
  return w.ToArray();
}

// True only when the reader has not failed and every byte was consumed; leftover bytes count as a
// mismatch between writer and reader.
bool Read(const std::vector<std::uint8_t>& bytes, AISoldierKeyframe& into) {
  NetworkReader r(bytes);
  into.Deserialize(r);
  return !r.Failed() && r.Remaining() == 0;
}

// Measures the heading clockwise from +z. atan2 answers in -180..180, so a decoded 359.6 arrives
// as -0.4 and needs the 360 added before it can be compared.
float YawOf(Quaternion q) {
  const Vector3 f = q * Vector3::forward;
  float yaw = std::atan2(f.x, f.z) * engine::Mathf::Rad2Deg;
  return yaw < 0 ? yaw + 360 : yaw;
}

TEST(SoldierKeyframeWire, GoldenAnglesAndDistances) {
  // A face yaw of 359 travels as step 248 and comes back as 359.6.
  AISoldierKeyframe k;
  // One step is 1.45 degrees: 359 / 1.45 is 247.6, which rounds to 248, and 248 * 1.45 is 359.6.
  k.faceRotation = Quaternion::Euler(0, 359, 0);
  const std::vector<std::uint8_t> bytes = Bytes(k);
  {
    NetworkReader r(bytes);
    // The states byte comes before the face yaw and has to be consumed first.
    r.ReadByte();
    EXPECT_EQ(r.ReadPackedUInt32(), 248u);
  }
  AISoldierKeyframe back;
  ASSERT_TRUE(Read(bytes, back));
  EXPECT_NEAR(YawOf(back.faceRotation), 359.6f, 1e-3f);

  struct Case {
    const char* what;
    Vector3 sent, received;
  } cases[] = {
      {"0.4 away: at the soldier", {0, 0.4f, 0}, {0, 0, 0}},
      {"ahead", {0, 0, 10}, {0, 0, 10}},
      {"above", {0, 3, 0}, {0, 3, 0}},
      // Behind the side plane the azimuth is negative: it travels as 0, on the right-hand axis.
      {"behind", {0, 0, -5}, {5, 0, 0}},
      {"right", {7, 0, 0}, {7, 0, 0}},
  };
  for (const Case& c : cases) {
    AISoldierKeyframe sent;
    sent.localAimTarget = c.sent;
    AISoldierKeyframe got;
    ASSERT_TRUE(Read(Bytes(sent), got)) << c.what;
    // The tolerance covers the angle steps. Straight ahead is azimuth 90, which comes back as 62 *
    // 1.45 = 89.9, so at distance 10 the target lands about 0.02 to the side.
    EXPECT_NEAR(got.localAimTarget.x, c.received.x, 0.15f) << c.what;
    EXPECT_NEAR(got.localAimTarget.y, c.received.y, 0.15f) << c.what;
    EXPECT_NEAR(got.localAimTarget.z, c.received.z, 0.15f) << c.what;
  }
}

TEST(SoldierKeyframeWire, CoveringBlocksFollowTheState) {
  struct Case {
    CoveringState state;
    // Six is one byte per leading field, which holds because the packed steps here are small. Each
    // block adds three floats and one angle byte, so EdgeAiming comes to 32.
    std::size_t size;  // states, face, r, polar, azimuth, covering, then the blocks
  } cases[] = {
      {CoveringState::None, 6},
      {CoveringState::InPlace, 6 + 12 + 1},
      {CoveringState::EdgeAiming, 6 + 12 + 1 + 12 + 1},
  };
  for (const Case& c : cases) {
    AISoldierKeyframe k;
    k.isDead = true;
    k.isShooting = true;
    k.coveringState = c.state;
    // Both blocks are filled in whatever the state, so the size and the edge check below show that
    // the state alone decides what is sent.
    k.coveringPosition = {1, 2, 3};
    k.coveringForwardAngle = 90;
    k.coverEdgeAimingPosition = {4, 5, 6};
    k.coverEdgeAimingForwardAngle = 180;
    const std::vector<std::uint8_t> bytes = Bytes(k);
    EXPECT_EQ(bytes.size(), c.size);
    // The two flags set above occupy the two lowest bits, 1 + 2.
    EXPECT_EQ(bytes[0], 3);
    AISoldierKeyframe back;
    ASSERT_TRUE(Read(bytes, back));
    EXPECT_TRUE(back.isDead && back.isShooting);
    EXPECT_EQ(back.coveringState, c.state);
    if (c.state != CoveringState::None) {
      EXPECT_EQ(back.coveringPosition, Vector3(1, 2, 3));
      // 90 / 1.45 rounds to 62, so the angle comes back as 89.9; the edge angle of 180 below comes
      // back as 124 steps, 179.8.
      EXPECT_NEAR(back.coveringForwardAngle, 62 * 1.45f, 1e-3f);
    }
    if (c.state == CoveringState::EdgeAiming) {
      EXPECT_EQ(back.coverEdgeAimingPosition, Vector3(4, 5, 6));
      EXPECT_NEAR(back.coverEdgeAimingForwardAngle, 124 * 1.45f, 1e-3f);
    } else {
      EXPECT_EQ(back.coverEdgeAimingPosition, Vector3());
    }
  }
}

TEST(SoldierKeyframeWire, BadKeyframesAreRefusedWholeAndTheCopyKeepsItsState) {
  AISoldierKeyframe good;
  good.coveringState = CoveringState::EdgeAiming;
  good.coveringPosition = {1, 0, 1};
  good.coverEdgeAimingPosition = {2, 0, 2};
  // A valid 32-byte keyframe with both blocks. Most bad inputs are made from it by a single
  // change, so that change alone can cause the refusal.
  const std::vector<std::uint8_t> edge = Bytes(good);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Overwrites four bytes in place and keeps the length. Offsets 6 and 19 used below are the first
  // floats of the two 13-byte blocks.
  auto withFloat = [&](std::size_t at, float value) {
    std::vector<std::uint8_t> b = edge;
    std::memcpy(b.data() + at, &value, sizeof value);
    return b;
  };
  auto withByte = [&](std::size_t at, std::uint8_t value) {
    std::vector<std::uint8_t> b = edge;
    b[at] = value;
    return b;
  };
  // states, face yaw, aim distance, polar angle, azimuth (packed steps), covering byte.
  auto raw = [](std::uint8_t states, std::uint32_t face, std::uint32_t polar, std::uint32_t azimuth,
                std::uint8_t covering) {
    // Builds the six leading bytes by hand, since these steps must not depend on what the writer
    // would produce. A face step of 249 means 361.05 degrees and an azimuth step of 125 means
    // 181.25.
    NetworkWriter w;
    w.Write(states);
    w.WritePackedUInt32(face);
    w.WritePackedUInt32(3);
    w.WritePackedUInt32(polar);
    w.WritePackedUInt32(azimuth);
    w.Write(covering);
    return w.ToArray();
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"shorter than its covering state says", std::vector<std::uint8_t>(edge.begin(), edge.end() - 3)},
      {"no covering byte", std::vector<std::uint8_t>(edge.begin(), edge.begin() + 5)},
      {"empty", {}},
      {"states byte with unknown bits", withByte(0, 4)},
      {"face yaw past a full turn", raw(0, 249, 90, 0, 0)},
      {"polar angle past 180", raw(0, 10, 181, 0, 0)},
      {"azimuth past 180 degrees", raw(0, 10, 90, 125, 0)},
      {"covering state 3", raw(0, 10, 90, 10, 3)},
      {"edge position not finite", withFloat(6, nan)},
      {"covering position infinite", withFloat(19, std::numeric_limits<float>::infinity())},
  };
  for (const Case& c : cases) {
    // Every held value differs from what the buffers carry, so a reader that stored fields while
    // still parsing would show. The buffer cut by three bytes, for instance, fails only inside its
    // last block.
    AISoldierKeyframe held;
    held.coveringState = CoveringState::InPlace;
    held.coveringPosition = {9, 9, 9};
    held.isDead = true;
    NetworkReader r(c.bytes);
    held.Deserialize(r);
    // Asks the reader directly instead of using Read, which would also return false for mere
    // leftover bytes.
    EXPECT_TRUE(r.Failed()) << c.what;
    EXPECT_EQ(held.coveringState, CoveringState::InPlace) << c.what;
    EXPECT_EQ(held.coveringPosition, Vector3(9, 9, 9)) << c.what;
    EXPECT_TRUE(held.isDead) << c.what;
  }
}

}  // namespace soldier_keyframe_test
