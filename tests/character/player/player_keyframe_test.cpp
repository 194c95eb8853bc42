// The player keyframe through the real writer and reader: the state bits, the yaw steps and
// their rounding, every optional block, and keyframes from a peer that are cut short or
// carry bytes out of range, which fail the reader and leave the keyframe as it was.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "character/player/player_keyframe.h"
#include "engine/net/network_writer.h"
#include "gameserver/replication/network_writer_reader_extensions.h"

namespace Korvane {
namespace {

using engine::NetworkReader;
using engine::NetworkWriter;
using engine::Vector3;

// Takes a non-const reference because Serialize is called on the caller's own keyframe, so a
// temporary cannot be passed and each test names a local one.
std::vector<std::uint8_t> Bytes(PlayerKeyframe& k) {
  NetworkWriter w;
  k.Serialize(w);
  return w.ToArray();
}

// Reads `bytes` into a fresh keyframe; whether the reader stayed clean and read them all.
bool Read(const std::vector<std::uint8_t>& bytes, PlayerKeyframe& into) {
  // Both conditions matter: a cut keyframe fails the reader, while one with bytes left over would
  // parse without a failure and only show up in Remaining().
  NetworkReader r(bytes);
  into.Deserialize(r);
  return !r.Failed() && r.Remaining() == 0;
}

// The bits from lowest to highest are shooting 1, dead 2, matching 4, matching ended 8, melee 16,
// evading 32 and aiming 64. The first case sets shooting, dead, ended and aiming, yet gives 1 + 2
// + 64 = 67, because the 8 is dropped when matching is off.
TEST(PlayerKeyframeStates, BitsFollowTheirFlagsAndMatchingEndedNeedsMatching) {
  struct Case {
    bool shoot, dead, matching, ended, melee, evade, aim;
    std::uint8_t states;
  } cases[] = {
      {true, true, false, true, false, false, true, 67},  // ended without matching is not written
      {false, false, true, true, false, false, false, 12},
      {false, false, true, false, false, false, false, 4},
      {false, false, false, false, true, true, false, 48},
      {true, true, true, true, true, true, true, 127},
      {false, false, false, false, false, false, false, 0},
  };
  for (const Case& c : cases) {
    const std::uint8_t states =
        PlayerKeyframe::EncodeStates(c.shoot, c.dead, c.matching, c.ended, c.melee, c.evade, c.aim);
    EXPECT_EQ(states, c.states);
    bool s, d, m, e, me, ev, a;
    PlayerKeyframe::DecodeStates(states, s, d, m, e, me, ev, a);
    EXPECT_EQ(s, c.shoot);
    EXPECT_EQ(d, c.dead);
    EXPECT_EQ(m, c.matching);
    // The flag that was put in is not the one that comes back when matching is off, so the
    // expectation repeats the encoder's rule instead of comparing with c.ended.
    EXPECT_EQ(e, c.matching && c.ended);
    EXPECT_EQ(me, c.melee);
    EXPECT_EQ(ev, c.evade);
    EXPECT_EQ(a, c.aim);
  }
}

// A yaw is divided by 1.45 and rounded to the nearest step: 2.2 / 1.45 is about 1.52, so step 2
// travels and 2.9 comes back. Step 248 is the last one inside a turn, 359.6 degrees, since 249
// would be 361.05. A negative yaw is sent as step 0 and is not wrapped, so -30 arrives as 0 and
// not as 330.
TEST(PlayerKeyframeAngles, YawTravelsInStepsOfOneAndFortyFiveHundredths) {
  struct Case {
    float sent;
    std::uint32_t step;
    float received;
  } cases[] = {
      {359.9f, 248, 359.6f}, {0, 0, 0}, {1.45f * 100, 100, 145.0f}, {2.2f, 2, 2.9f}, {-30, 0, 0},
  };
  for (const Case& c : cases) {
    PlayerKeyframe k;
    k.faceAngle = c.sent;
    const std::vector<std::uint8_t> bytes = Bytes(k);
    // states, three packed angles (one byte up to 240, two above), cover state
    ASSERT_EQ(bytes.size(), c.step > 240 ? 6u : 5u) << c.sent;
    NetworkReader r(bytes);
    // Skips the state byte, so that the next packed number is the face yaw.
    r.ReadByte();
    EXPECT_EQ(r.ReadPackedUInt32(), c.step) << c.sent;
    PlayerKeyframe back;
    ASSERT_TRUE(Read(bytes, back));
    EXPECT_NEAR(back.faceAngle, c.received, 1e-3f) << c.sent;
  }
  // The polar angle travels as whole degrees, the azimuth in yaw steps.
  PlayerKeyframe k;
  // 91.6 rounds up to 92 whole degrees. 88 / 1.45 is about 60.7, so the azimuth travels as step 61
  // and comes back as 88.45, within half a step of what was sent.
  k.localAimTheta = 91.6f;
  k.localAimPhi = 88;
  PlayerKeyframe back;
  ASSERT_TRUE(Read(Bytes(k), back));
  EXPECT_EQ(back.localAimTheta, 92);
  EXPECT_NEAR(back.localAimPhi, 61 * 1.45f, 1e-3f);
}

// Every block filled, so each can be told from the others after the trip.
PlayerKeyframe Full(CoveringState covering, MatchingState matching) {
  // The yaws that travel in steps are whole multiples of 1.45, so rounding does not move them, and
  // no step is above 240, so each packs in one byte and the sizes expected below hold. isDead
  // stays false, which lets the tests notice a reader that sets every flag.
  PlayerKeyframe k;
  k.isShooitng = k.isAiming = k.isMeleeAttacking = k.isEvading = true;
  // The flag has to agree with the matching state, because the flag is what tells the reader that
  // a matching block follows.
  k.isMatching = matching != MatchingState::None;
  k.isMatchingEnded = k.isMatching;
  k.faceAngle = 1.45f * 10;
  k.localAimTheta = 80;
  k.localAimPhi = 1.45f * 60;
  k.coveringState = covering;
  k.coverEdgeAimingPosition = {1.5f, 0, -2};
  k.coverEdgeAimingForwardAngle = 1.45f * 62;
  k.coveringPosition = {1, 0.25f, -2};
  k.coveringForwardAngle = 1.45f * 124;
  k.coverMovement = 0.75f;
  k.matchingState = matching;
  k.matchingID = 7;
  // The vaulting, climbing and evade angles travel as full floats and not in yaw steps, so values
  // off the 1.45 grid, and a negative one, must come back exactly.
  k.vaultingForwardAngle = 33.3f;
  k.vaultingRoof = {0, 1, 1.25f};
  k.vaultingDestination = {0, 0, 2.25f};
  k.climbingForwardAngle = 44.4f;
  k.climbingRoof = {0, 1.6f, 1.25f};
  k.climbingDestination = {0, 1.3f, 2.05f};
  k.meleeAttackRotationAngle = 1.45f * 200;
  k.evadeAngle = -135.5f;
  return k;
}

TEST(PlayerKeyframeBlocks, EachBlockTravelsOnlyWhileItsStateLasts) {
  // A cover block is 12 bytes of point, 1 of yaw and 2 of half-precision movement; edge aiming
  // adds another 12 + 1. A matching block is 2 bytes for state and number, then 28 for a float
  // angle and two points. Edge aiming while climbing is therefore 5 + 13 + 15 + 2 + 28 + 1 + 4 =
  // 68 bytes.
  struct Case {
    CoveringState covering;
    MatchingState matching;
    std::size_t size;
  } cases[] = {
      // 5 always-bytes (all angles below 241 pack in one byte), melee 1 (200 is one byte), evade 4
      {CoveringState::None, MatchingState::None, 5 + 1 + 4},
      {CoveringState::InPlace, MatchingState::None, 5 + 12 + 1 + 2 + 1 + 4},
      {CoveringState::EdgeAiming, MatchingState::None, 5 + 12 + 1 + 12 + 1 + 2 + 1 + 4},
      {CoveringState::None, MatchingState::Vaulting, 5 + 2 + 28 + 1 + 4},
      {CoveringState::EdgeAiming, MatchingState::Climbing, 5 + 13 + 15 + 2 + 28 + 1 + 4},
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(int(c.covering)) + "/" + std::to_string(int(c.matching));
    PlayerKeyframe k = Full(c.covering, c.matching);
    const std::vector<std::uint8_t> bytes = Bytes(k);
    EXPECT_EQ(bytes.size(), c.size) << what;
    PlayerKeyframe b;
    ASSERT_TRUE(Read(bytes, b)) << what;
    EXPECT_EQ(b.coveringState, c.covering) << what;
    EXPECT_EQ(b.isMatching, c.matching != MatchingState::None) << what;
    EXPECT_EQ(b.isMatchingEnded, b.isMatching) << what;
    EXPECT_TRUE(b.isShooitng && b.isAiming && b.isMeleeAttacking && b.isEvading) << what;
    EXPECT_FALSE(b.isDead) << what;
    EXPECT_NEAR(b.faceAngle, 14.5f, 1e-3f) << what;
    EXPECT_NEAR(b.meleeAttackRotationAngle, 290, 1e-3f) << what;
    EXPECT_EQ(b.evadeAngle, -135.5f) << what;
    const bool edge = c.covering == CoveringState::EdgeAiming;
    // The sender filled every block, whatever the state, so a default value here shows that the
    // block was left out. Fields without a block keep what the fresh keyframe held.
    EXPECT_EQ(b.coverEdgeAimingPosition, edge ? k.coverEdgeAimingPosition : Vector3{}) << what;
    EXPECT_NEAR(b.coverEdgeAimingForwardAngle, edge ? 1.45f * 62 : 0, 1e-3f) << what;
    const bool covering = c.covering != CoveringState::None;
    EXPECT_EQ(b.coveringPosition, covering ? k.coveringPosition : Vector3{}) << what;
    EXPECT_NEAR(b.coveringForwardAngle, covering ? 1.45f * 124 : 0, 1e-3f) << what;
    // 0.75 has an exact half-precision form, which is why plain equality works after the
    // narrowing.
    EXPECT_EQ(b.coverMovement, covering ? 0.75f : 0) << what;
    EXPECT_EQ(b.matchingState, c.matching) << what;
    EXPECT_EQ(b.matchingID, c.matching != MatchingState::None ? 7 : 0) << what;
    const bool vault = c.matching == MatchingState::Vaulting, climb = c.matching == MatchingState::Climbing;
    EXPECT_EQ(b.vaultingForwardAngle, vault ? 33.3f : 0) << what;
    EXPECT_EQ(b.vaultingDestination, vault ? k.vaultingDestination : Vector3{}) << what;
    EXPECT_EQ(b.climbingRoof, climb ? k.climbingRoof : Vector3{}) << what;
    EXPECT_EQ(b.climbingDestination, climb ? k.climbingDestination : Vector3{}) << what;
  }
}

// A keyframe is taken whole or not at all. The good one is 68 bytes long, so the loop tries every
// length from 0 to 67.
TEST(PlayerKeyframeBadInput, CutOrOutOfRangeKeyframesFailTheReaderAndChangeNothing) {
  const std::vector<std::uint8_t> good = [] {
    PlayerKeyframe k = Full(CoveringState::EdgeAiming, MatchingState::Vaulting);
    return Bytes(k);
  }();
  // Cut anywhere short of the end: inside each block in turn.
  for (std::size_t size = 0; size < good.size(); ++size) {
    // The face yaw is among the first bytes and is 14.5 in the good keyframe. If Deserialize
    // stored fields as it read them, a cut in a later block would already have replaced this 7.
    // The local keyframe number has no bytes in the layout and must survive too.
    PlayerKeyframe k;
    k.faceAngle = 7;
    k.localKeyframeID = 3;
    EXPECT_FALSE(Read({good.begin(), good.begin() + static_cast<long>(size)}, k)) << size;
    EXPECT_EQ(k.faceAngle, 7) << size;
    EXPECT_EQ(k.coveringState, CoveringState::None) << size;
    EXPECT_EQ(k.localKeyframeID, 3u) << size;
  }

  // A standing soldier: states, face, polar angle, azimuth, cover state.
  auto standing = [](std::uint8_t states, std::uint32_t face, std::uint32_t theta, std::uint32_t phi,
                     std::uint8_t covering) {
    // With no matching, melee or evade bit and cover state 0, these five fields are a complete
    // keyframe, so such a case can only be refused for its value, not for its length.
    NetworkWriter w;
    w.Write(states);
    w.WritePackedUInt32(face);
    w.WritePackedUInt32(theta);
    w.WritePackedUInt32(phi);
    w.Write(covering);
    return w.ToArray();
  };
  // States, three angles and cover state 1, then a full cover block of point, yaw and movement.
  // Only the y of the point is bad.
  NetworkWriter nanPoint;
  nanPoint.Write(std::uint8_t{0});
  nanPoint.Write(std::uint8_t{0});
  nanPoint.Write(std::uint8_t{0});
  nanPoint.Write(std::uint8_t{0});
  nanPoint.Write(std::uint8_t{1});
  nanPoint.Write(Vector3{0, std::numeric_limits<float>::quiet_NaN(), 0});
  nanPoint.Write(std::uint8_t{0});
  nanPoint.Write(engine::Half::FromSingle(0));
  // The same layout with a good point; infinity stays infinity in half precision, so the reader
  // meets it as such.
  NetworkWriter infiniteMovement;
  infiniteMovement.Write(std::uint8_t{0});
  for (int i = 0; i < 3; ++i) infiniteMovement.Write(std::uint8_t{0});
  infiniteMovement.Write(std::uint8_t{1});
  infiniteMovement.Write(Vector3{});
  infiniteMovement.Write(std::uint8_t{0});
  infiniteMovement.Write(engine::Half::FromSingle(std::numeric_limits<float>::infinity()));
  // State bit 4 announces a matching block; its state byte is 3, one past the highest valid value,
  // followed by a matching number.
  NetworkWriter badMatching;
  badMatching.Write(std::uint8_t{4});
  for (int i = 0; i < 4; ++i) badMatching.Write(std::uint8_t{0});
  badMatching.Write(std::uint8_t{3});
  badMatching.Write(std::uint8_t{1});
  // State bit 32 announces the evade angle, which comes straight after the cover state here
  // because no other block is present.
  NetworkWriter infiniteEvade;
  infiniteEvade.Write(std::uint8_t{32});
  for (int i = 0; i < 4; ++i) infiniteEvade.Write(std::uint8_t{0});
  infiniteEvade.Write(std::numeric_limits<float>::infinity());

  // The numeric limits are each missed by one: 181 whole degrees for the polar angle and step 249
  // for the yaws.
  const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> refused = {
      {"bit 7 of the states", standing(128, 0, 0, 0, 0)},
      {"matching ended without matching", standing(8, 0, 0, 0, 0)},
      {"cover state 3", standing(0, 0, 0, 0, 3)},
      {"polar angle past 180", standing(0, 0, 181, 0, 0)},
      {"azimuth past a turn", standing(0, 0, 0, 249, 0)},
      {"face yaw past a turn", standing(0, 249, 0, 0, 0)},
      {"cover point not finite", nanPoint.ToArray()},
      {"cover movement not finite", infiniteMovement.ToArray()},
      {"matching state 3", badMatching.ToArray()},
      {"evade angle not finite", infiniteEvade.ToArray()},
  };
  for (const auto& [what, bytes] : refused) {
    PlayerKeyframe k;
    k.faceAngle = 7;
    // Uses its own reader instead of Read(), since the failure text is checked as well: it must
    // name the player keyframe, so that a refusal can be traced to its message type.
    NetworkReader r(bytes);
    k.Deserialize(r);
    EXPECT_TRUE(r.Failed()) << what;
    EXPECT_NE(r.Failure().find("player keyframe"), std::string::npos) << what << ": " << r.Failure();
    EXPECT_EQ(k.faceAngle, 7) << what;
  }
  // The largest values in range still read.
  PlayerKeyframe k;
  // Together with the refused 181 and 249 this pins both limits from either side. 67 is shooting,
  // dead and aiming, none of which brings a block with it.
  EXPECT_TRUE(Read(standing(67, 248, 180, 248, 0), k));
  EXPECT_TRUE(k.isShooitng && k.isDead && k.isAiming);
  EXPECT_NEAR(k.faceAngle, 359.6f, 1e-3f);
}

}  // namespace
}  // namespace Korvane
