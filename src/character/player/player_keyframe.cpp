/*
 * Packs a player soldier's state into a compact message and rebuilds it on receipt. Serialize
 * writes a states byte and the facing and aiming angles, then appends cover, matching, melee and
 * evade blocks only while their state is on, so the earlier bytes tell the reader which blocks
 * follow. Deserialize must therefore read in exactly the order Serialize writes. It fills a
 * scratch keyframe and copies it over this one only if the reader is still good at the end, so a
 * refused message leaves the old contents untouched.
 */
#include "character/player/player_keyframe.h"

#include <cmath>
#include <string>

#include "gameserver/replication/keyframe_reading.h"
#include "gameserver/replication/network_writer_reader_extensions.h"

namespace Korvane {
namespace {

using engine::NetworkReader;
using engine::NetworkWriter;
using engine::Vector3;
using Ext = NetworkWriterReaderExtensions;

// The bits add up to 127, which leaves bit 7 unused; Deserialize refuses a byte that has it set.
constexpr std::uint8_t kShooting = 1, kDead = 2, kMatching = 4, kMatchingEnded = 8, kMelee = 16, kEvading = 32,
                       kAiming = 64;
constexpr std::uint32_t kMaxThetaSteps = 180;

// Dividing by the step first makes one packed unit worth 1.45 degrees: 90 degrees gives 62.07,
// travels as 62 and reads back as 89.9.
void WriteYaw(NetworkWriter& w, float degrees) { Ext::WriteImpreciseFloat(w, degrees / PlayerKeyframe::kYawStep, 0, 1); }


constexpr const char* kPastATurn = "is past a full turn";
// The inverse of WriteYaw. The step limit of 248 corresponds to 359.6 degrees.
float Yaw(KeyframeReading& in, const char* what) {
  return in.Steps(PlayerKeyframe::kMaxYawSteps, what, kPastATurn) * PlayerKeyframe::kYawStep;
}

}  // namespace

// The ended bit is set only inside the matching case, because Deserialize refuses 8 without 4.
// Matching, ended and aiming together give 4 + 8 + 64 = 76; ended and aiming without matching give
// just 64.
std::uint8_t PlayerKeyframe::EncodeStates(bool isShooting, bool isDead, bool isMatching, bool isMatchingEnded,
                                          bool isMeleeAttacking, bool isEvading, bool isAiming) {
  std::uint8_t states = 0;
  if (isShooting) states |= kShooting;
  if (isDead) states |= kDead;
  if (isMatching) {
    states |= kMatching;
    if (isMatchingEnded) states |= kMatchingEnded;
  }
  if (isMeleeAttacking) states |= kMelee;
  if (isEvading) states |= kEvading;
  if (isAiming) states |= kAiming;
  return states;
}

void PlayerKeyframe::DecodeStates(std::uint8_t states, bool& isShooting, bool& isDead, bool& isMatching,
                                  bool& isMatchingEnded, bool& isMeleeAttacking, bool& isEvading, bool& isAiming) {
  isShooting = states & kShooting;
  isDead = states & kDead;
  isMatching = states & kMatching;
  isMatchingEnded = states & kMatchingEnded;
  isMeleeAttacking = states & kMelee;
  isEvading = states & kEvading;
  isAiming = states & kAiming;
}

// Assigning a fresh keyframe resets the base part as well, including localKeyframeID, so nothing
// of the old state shows up when the object is used again.
void PlayerKeyframe::OnRelease() {
  *this = PlayerKeyframe();
  Keyframe::OnRelease();
}

void PlayerKeyframe::Serialize(NetworkWriter& w) {
  w.Write(EncodeStates(isShooitng, isDead, isMatching, isMatchingEnded, isMeleeAttacking, isEvading, isAiming));
  WriteYaw(w, faceAngle);
  Ext::WriteImpreciseFloat(w, localAimTheta, 0, 1);
  WriteYaw(w, localAimPhi);
  w.Write(static_cast<std::uint8_t>(coveringState));
  if (coveringState == CoveringState::EdgeAiming) {
    w.Write(coverEdgeAimingPosition);
    WriteYaw(w, coverEdgeAimingForwardAngle);
  }
  // EdgeAiming passes this test too, so an edge-aiming soldier sends both blocks, the edge block
  // first.
  if (coveringState != CoveringState::None) {
    w.Write(coveringPosition);
    WriteYaw(w, coveringForwardAngle);
    Ext::WriteHalf(w, engine::Half::FromSingle(coverMovement));
  }
  if (isMatching) {
    w.Write(static_cast<std::uint8_t>(matchingState));
    w.Write(matchingID);
    if (matchingState == MatchingState::Climbing) {
      // Forward angles of a climb or vault, like evadeAngle, travel as whole floats, so they keep
      // their sign and are not rounded to yaw steps.
      w.Write(climbingForwardAngle);
      w.Write(climbingRoof);
      w.Write(climbingDestination);
    } else if (matchingState == MatchingState::Vaulting) {
      w.Write(vaultingForwardAngle);
      w.Write(vaultingRoof);
      w.Write(vaultingDestination);
    }
  }
  if (isMeleeAttacking) WriteYaw(w, meleeAttackRotationAngle);
  if (isEvading) w.Write(evadeAngle);
}

void PlayerKeyframe::Deserialize(NetworkReader& reader) {
  KeyframeReading in{reader, "player keyframe"};
  PlayerKeyframe k;
  const std::uint8_t states = reader.ReadByte();
  // The reader's state is tested first so that a message already cut short keeps its first error.
  // A byte of 8 is refused, while 12 passes.
  if (in.ok() && ((states & 0x80) || ((states & kMatchingEnded) && !(states & kMatching))))
    in.Refuse("states byte " + std::to_string(states) + " is out of range");
  DecodeStates(states, k.isShooitng, k.isDead, k.isMatching, k.isMatchingEnded, k.isMeleeAttacking, k.isEvading,
               k.isAiming);
  k.faceAngle = Yaw(in, "faceAngle");
  k.localAimTheta = in.Steps(kMaxThetaSteps, "localAimTheta", kPastATurn);
  k.localAimPhi = Yaw(in, "localAimPhi");
  const std::uint8_t covering = reader.ReadByte();
  if (in.ok() && covering > static_cast<std::uint8_t>(CoveringState::EdgeAiming))
    in.Refuse("coveringState " + std::to_string(covering) + " is out of range");
  // The cast may hold a refused value, but the blocks below are read only while the reader is
  // good, and a refused scratch keyframe is dropped.
  k.coveringState = static_cast<CoveringState>(covering);
  if (in.ok() && k.coveringState == CoveringState::EdgeAiming) {
    k.coverEdgeAimingPosition = in.Point("coverEdgeAimingPosition");
    k.coverEdgeAimingForwardAngle = Yaw(in, "coverEdgeAimingForwardAngle");
  }
  if (in.ok() && k.coveringState != CoveringState::None) {
    k.coveringPosition = in.Point("coveringPosition");
    k.coveringForwardAngle = Yaw(in, "coveringForwardAngle");
    k.coverMovement = Ext::ReadHalf(reader).ToSingle();
    // A half can encode infinity and NaN, so the bits alone do not guarantee a usable number.
    if (in.ok() && !std::isfinite(k.coverMovement)) in.Refuse("coverMovement is not a finite number");
  }
  if (in.ok() && k.isMatching) {
    const std::uint8_t matching = reader.ReadByte();
    if (in.ok() && matching > static_cast<std::uint8_t>(MatchingState::Climbing))
      in.Refuse("matchingState " + std::to_string(matching) + " is out of range");
    k.matchingState = static_cast<MatchingState>(matching);
    k.matchingID = reader.ReadByte();
    if (in.ok() && k.matchingState == MatchingState::Climbing) {
      k.climbingForwardAngle = in.Single("climbingForwardAngle");
      k.climbingRoof = in.Point("climbingRoof");
      k.climbingDestination = in.Point("climbingDestination");
    } else if (in.ok() && k.matchingState == MatchingState::Vaulting) {
      k.vaultingForwardAngle = in.Single("vaultingForwardAngle");
      k.vaultingRoof = in.Point("vaultingRoof");
      k.vaultingDestination = in.Point("vaultingDestination");
    }
  }
  if (in.ok() && k.isMeleeAttacking) k.meleeAttackRotationAngle = Yaw(in, "meleeAttackRotationAngle");
  if (in.ok() && k.isEvading) k.evadeAngle = in.Single("evadeAngle");
  if (!in.ok()) return;
  // The id is not part of the message. Without this line the assignment below would overwrite it
  // with the scratch keyframe's default.
  k.localKeyframeID = localKeyframeID;
  *this = k;
}

}  // namespace Korvane
