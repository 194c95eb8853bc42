// The zombie's keyframe on the wire: the flags byte, the face yaw and the optional body yaw in
// half precision, golden bytes both ways, and a keyframe cut short or with stray flag bits
// refused whole.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ai/monsters/zombie_keyframe.h"
#include "engine/math/half.h"
#include "engine/math/quaternion.h"
#include "engine/net/network_writer.h"

namespace zombie_keyframe_test {

using engine::Vector3;
using Korvane::ZombieKeyframe;

std::vector<std::uint8_t> Bytes(ZombieKeyframe& k) {
  engine::NetworkWriter w;
  k.Serialize(w);
  return w.ToArray();
}

std::uint16_t HalfBits(float v) { return engine::Half::FromSingle(v).bits; }

TEST(ZombieKeyframeWire, TheFlagsByteSaysWhetherTheKeyframeIsThreeOrFiveBytes) {
  // 90 degrees is 0x55A0 in half precision, 180 is 0x59A0.
  ASSERT_EQ(HalfBits(90), 0x55A0);
  ASSERT_EQ(HalfBits(180), 0x59A0);
  ZombieKeyframe alive;
  alive.faceDirection = {1, 0, 0};
  EXPECT_EQ(Bytes(alive), (std::vector<std::uint8_t>{0x00, 0xA0, 0x55}));
  ZombieKeyframe dead;
  dead.faceDirection = {1, 0, 0};
  dead.isDead = true;
  dead.syncAngle = 180;
  EXPECT_EQ(Bytes(dead), (std::vector<std::uint8_t>{0x03, 0xA0, 0x55, 0xA0, 0x59}));

  struct Case {
    std::vector<std::uint8_t> bytes;
    bool dead, hasAngle;
    float yaw;
  };
  const Case cases[] = {{{0x00, 0xA0, 0x55}, false, false, 90}, {{0x03, 0xA0, 0x55, 0xA0, 0x59}, true, true, 90}};
  for (const Case& c : cases) {
    engine::NetworkReader r(c.bytes);
    ZombieKeyframe k;
    k.Deserialize(r);
    ASSERT_FALSE(r.Failed()) << r.Failure();
    EXPECT_EQ(r.Remaining(), 0) << "the keyframe reads exactly its bytes";
    EXPECT_EQ(k.isDead, c.dead);
    EXPECT_EQ(k.syncAngle.has_value(), c.hasAngle);
    if (c.hasAngle) {
      EXPECT_FLOAT_EQ(*k.syncAngle, 180);
    }
    EXPECT_NEAR(Vector3::Distance(k.faceDirection, engine::Quaternion::AngleAxis(c.yaw, Vector3::up) * Vector3::forward), 0,
                1e-5f);
  }
  bool isDead = false, forced = false;
  ZombieKeyframe::DecodeStates(ZombieKeyframe::EncodeStates(true, false), isDead, forced);
  EXPECT_TRUE(isDead);
  EXPECT_FALSE(forced);
}

TEST(ZombieKeyframeWire, AFaceYawTravelsInHalfPrecisionAllRoundTheCircle) {
  for (float yaw : {0.0f, 12.5f, 135.0f, 270.0f, 359.0f}) {
    ZombieKeyframe k;
    k.faceDirection = engine::Quaternion::AngleAxis(yaw, Vector3::up) * Vector3::forward;
    const std::vector<std::uint8_t> bytes = Bytes(k);
    engine::NetworkReader r(bytes);
    ZombieKeyframe back;
    back.Deserialize(r);
    ASSERT_FALSE(r.Failed());
    // Half precision keeps 11 bits: at 359 degrees a step is 0.25.
    EXPECT_LT(Vector3::Angle(back.faceDirection, k.faceDirection), 0.3f) << yaw;
  }
}

TEST(ZombieKeyframeWire, AKeyframeShorterThanItsFlagsSayOrWithStrayFlagsIsRefusedWhole) {
  const std::vector<std::vector<std::uint8_t>> bad = {
      {},                        // nothing
      {0x00, 0xA0},              // the face yaw cut short
      {0x02, 0xA0, 0x55},        // a sync angle announced but missing
      {0x03, 0xA0, 0x55, 0xA0},  // the sync angle cut short
      {0x04, 0xA0, 0x55},        // a flag bit that means nothing
      {0x00, 0x00, 0x7C},        // an infinite yaw
  };
  for (const auto& bytes : bad) {
    engine::NetworkReader r(bytes);
    ZombieKeyframe k;
    k.faceDirection = {0, 0, -1};
    k.isDead = true;
    k.Deserialize(r);
    EXPECT_TRUE(r.Failed()) << bytes.size();
    EXPECT_TRUE(k.isDead) << "the keyframe keeps what it held";
    EXPECT_EQ(k.faceDirection, (Vector3{0, 0, -1}));
    EXPECT_FALSE(k.syncAngle.has_value());
  }
}

}  // namespace zombie_keyframe_test
