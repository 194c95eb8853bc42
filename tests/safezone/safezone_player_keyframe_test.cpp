// The hub avatar's keyframe byte for byte: the state bits, the move direction present only
// while moving, the piano's packed network identifier; and peers' keyframes that are cut
// short or carry values out of range, which fail the reader and leave the keyframe as it was.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/net/network_identity.h"
#include "engine/net/network_writer.h"
#include "engine/testing/driver.h"
#include "safezone/piano.h"
#include "safezone/safezone_player_keyframe.h"

namespace Korvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Write(SafeZonePlayerKeyframe& k) {
  engine::NetworkWriter w;
  k.Serialize(w);
  return w.ToArray();
}

// The id written to the stream comes from the NetworkIdentity on the piano's own object, so a test
// picks the packed bytes by picking netId.
Piano* MakePiano(std::uint32_t netId) {
  engine::GameObject* go = engine::GameObject::Create("Piano");
  go->AddComponent<engine::NetworkIdentity>()->SetNetId(netId);
  return go->AddComponent<Piano>();
}

TEST(SafeZonePlayerKeyframeStates, BitsFollowTheirFlags) {
  // Each flag has its own bit: moving adds 1, matching 2 and ended 4, so all three give 7.
  struct Case {
    bool moving, matching, ended;
    std::uint8_t states;
  } cases[] = {{false, false, false, 0}, {true, false, false, 1}, {false, true, false, 2},
               {false, false, true, 4},  {true, true, true, 7}};
  for (const Case& c : cases) {
    EXPECT_EQ(SafeZonePlayerKeyframe::SerializeStates(c.moving, c.matching, c.ended), c.states);
    // These start without values, so DeserializeStates has to write all three on every call, the
    // false ones included.
    bool m, ma, e;
    SafeZonePlayerKeyframe::DeserializeStates(c.states, m, ma, e);
    EXPECT_EQ(m, c.moving);
    EXPECT_EQ(ma, c.matching);
    EXPECT_EQ(e, c.ended);
  }
}

TEST(SafeZonePlayerKeyframeLayout, GoldenBytes) {
  engine::testing::Driver d;
  // The piano's id is packed by size. Up to 240 it is one byte. Up to 2287 it is 241 + (id - 240)
  // / 256 and then the remainder: 300 leaves 60, giving F1 3C. Up to 67823 it is F9 and two bytes
  // of id - 2288. Above that, FA or FB leads three or four bytes with the low byte first, so
  // 67824, which is 0x0108F0, becomes F0 08 01.
  struct Case {
    const char* what;
    bool moving, matching;
    float x, z;
    std::uint8_t matchingState;
    std::uint32_t pianoNetId;  // 0: no piano
    Bytes bytes;
  } cases[] = {
      {"standing: the state byte alone", false, false, 0, 0, 0, 0, {0x04}},
      {"a move direction written while not moving stays home", false, false, 1, 1, 0, 0, {0x04}},
      {"moving: x then z as floats", true, false, 1, -0.5f, 0, 0, {0x05, 0, 0, 0x80, 0x3F, 0, 0, 0, 0xBF}},
      {"matching without a piano", false, true, 0, 0, 1, 0, {0x06, 0x00}},
      {"matching state 0 names no piano", false, true, 0, 0, 0, 7, {0x06, 0x00}},
      {"piano 240: one byte", false, true, 0, 0, 1, 240, {0x06, 0x01, 0xF0}},
      {"piano 300: two bytes", false, true, 0, 0, 1, 300, {0x06, 0x01, 0xF1, 0x3C}},
      {"piano 2287: two bytes", false, true, 0, 0, 1, 2287, {0x06, 0x01, 0xF8, 0xFF}},
      {"piano 2288: three bytes", false, true, 0, 0, 1, 2288, {0x06, 0x01, 0xF9, 0x00, 0x00}},
      {"piano 67823: three bytes", false, true, 0, 0, 1, 67823, {0x06, 0x01, 0xF9, 0xFF, 0xFF}},
      {"piano 67824: four bytes", false, true, 0, 0, 1, 67824, {0x06, 0x01, 0xFA, 0xF0, 0x08, 0x01}},
      {"piano 2^24: five bytes", false, true, 0, 0, 1, 1u << 24, {0x06, 0x01, 0xFB, 0, 0, 0, 0x01}},
      {"moving and matching", true, true, 0, 2, 1, 5, {0x07, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x01, 0x05}},
  };
  for (const Case& c : cases) {
    SafeZonePlayerKeyframe k;
    k.isMoving = c.moving;
    k.isMatching = c.matching;
    k.isMatchingEnded = true;
    k.globalMoveVector = {c.x, c.z};
    k.matchingState = c.matchingState;
    // The piano is set whenever the case has an id, even with matching state 0. The byte after the
    // states becomes 1 only when the state is 1 and there is a piano; either one missing gives 06
    // 00.
    if (c.pianoNetId) k.pianoToUse = MakePiano(c.pianoNetId);
    EXPECT_EQ(Write(k), c.bytes) << c.what;

    SafeZonePlayerKeyframe back;
    // The reader gets the expected bytes rather than Write's output, so an error made alike on
    // both sides cannot cancel out.
    engine::NetworkReader r(c.bytes);
    back.Deserialize(r);
    ASSERT_FALSE(r.Failed()) << c.what;
    EXPECT_EQ(r.Remaining(), 0) << c.what;
    EXPECT_EQ(back.isMoving, c.moving) << c.what;
    EXPECT_EQ(back.isMatching, c.matching) << c.what;
    EXPECT_TRUE(back.isMatchingEnded) << c.what;
    if (c.moving) {
      EXPECT_EQ(back.globalMoveVector.x, c.x) << c.what;
      EXPECT_EQ(back.globalMoveVector.y, c.z) << c.what;
    } else {
      // Without the moving bit no floats are read, so the fresh keyframe keeps its zero vector
      // even where 1, 1 was set before writing.
      EXPECT_EQ(back.globalMoveVector.x, 0) << c.what;
      EXPECT_EQ(back.globalMoveVector.y, 0) << c.what;
    }
    // The state reads back as 1 only if a piano id follows it: 06 00 is two bytes and gives 0, 06
    // 01 F0 is three and gives 1. The matching test is needed because a moving keyframe is nine
    // bytes long without any matching state.
    EXPECT_EQ(back.matchingState, c.bytes.size() > 2 && c.matching ? 1 : 0) << c.what;
  }
}

TEST(SafeZonePlayerKeyframeLayout, BadInputIsRefusedWhole) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Bytes nanX = {0x01};
  {
    engine::NetworkWriter w;
    w.Write(nan);
    w.Write(0.0f);
    for (std::uint8_t b : w.ToArray()) nanX.push_back(b);
  }
  // Four zero bytes make x a valid 0, so only z can be the reason for the failure.
  Bytes infZ = {0x01, 0, 0, 0, 0};
  {
    engine::NetworkWriter w;
    w.Write(std::numeric_limits<float>::infinity());
    for (std::uint8_t b : w.ToArray()) infZ.push_back(b);
  }
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"moving, direction cut short", {0x05, 0, 0, 0x80, 0x3F, 0, 0}},
      {"moving, direction missing", {0x01}},
      {"a state bit above 2", {0x08}},
      {"the top state bit", {0x84}},
      {"x not a number", nanX},
      {"z infinite", infZ},
      {"matching, matching byte missing", {0x06}},
      {"matching byte 2", {0x06, 0x02}},
      {"matching byte 1, piano missing", {0x06, 0x01}},
      {"matching byte 1, piano cut short", {0x06, 0x01, 0xF9, 0x00}},
  };
  for (const Case& c : cases) {
    SafeZonePlayerKeyframe k;
    // Values that a half-finished read would disturb: a 0x06 case would clear isMoving and set
    // isMatching, and a first float would replace 0.25. So Deserialize must check the entire input
    // before it stores anything.
    k.isMoving = true;
    k.globalMoveVector = {0.25f, 0.75f};
    k.matchingState = 1;
    k.localKeyframeID = 9;
    engine::NetworkReader r(c.bytes);
    k.Deserialize(r);
    EXPECT_TRUE(r.Failed()) << c.what;
    EXPECT_TRUE(k.isMoving) << c.what;
    EXPECT_FALSE(k.isMatching) << c.what;
    EXPECT_EQ(k.globalMoveVector.x, 0.25f) << c.what;
    EXPECT_EQ(k.globalMoveVector.y, 0.75f) << c.what;
    EXPECT_EQ(k.matchingState, 1) << c.what;
    EXPECT_EQ(k.localKeyframeID, 9u) << c.what;
  }
}

}  // namespace
}  // namespace Korvane
