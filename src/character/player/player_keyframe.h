#pragma once
// The player soldier's part of its keyframes: state bits, where it faces and aims, and the
// cover, vault or climb, melee and evade blocks while those last.
//
// Wire form (little-endian; "yaw" is a packed u32 of round(degrees / 1.45), so a full turn
// is 0..248; "angle" the same of the degrees themselves):
//   states                 u8: 1 shooting, 2 dead, 4 matching, 8 matching ended (only with
//                          4), 16 melee attacking, 32 evading, 64 aiming; bit 7 zero
//   faceAngle              yaw
//   localAimTheta          angle (0..180, from up)
//   localAimPhi            yaw (azimuth from right towards forward; negative travels as 0)
//   coveringState          u8 (None 0, InPlace 1, EdgeAiming 2)
//   [EdgeAiming]           coverEdgeAimingPosition 3 floats, coverEdgeAimingForwardAngle yaw
//   [covering]             coveringPosition 3 floats, coveringForwardAngle yaw,
//                          coverMovement half
//   [matching]             matchingState u8 (None 0, Vaulting 1, Climbing 2), matchingID u8,
//                          then for Climbing or Vaulting: forward angle float, roof and
//                          destination 3 floats each
//   [melee attacking]      meleeAttackRotationAngle yaw
//   [evading]              evadeAngle float
// A standing soldier sends 5 to 9 bytes. A received keyframe that is cut short, carries a
// state or block byte out of range, a yaw past a full turn or a number that is not finite
// fails the reader: the handler then takes nothing of the whole message and the sender's
// connection counts a bad message.

#include <cstdint>

#include "engine/math/vector3.h"
#include "gameserver/replication/keyframe.h"

namespace Korvane {

enum class CoveringState : std::uint8_t { None = 0, InPlace = 1, EdgeAiming = 2 };
enum class MatchingState : std::uint8_t { None = 0, Vaulting = 1, Climbing = 2 };

class PlayerKeyframe final : public QeSynchronization::Keyframe {
 public:
  // Yaw angles travel in steps of this many degrees.
  static constexpr float kYawStep = 1.45f;
  // The largest yaw step a full turn gives (360 / 1.45 rounded).
  static constexpr std::uint32_t kMaxYawSteps = 248;

  bool isShooitng = false;
  bool isDead = false;
  bool isMatching = false;
  bool isMatchingEnded = false;
  bool isMeleeAttacking = false;
  bool isEvading = false;
  bool isAiming = false;
  float faceAngle = 0;
  float localAimTheta = 0;
  float localAimPhi = 0;
  CoveringState coveringState = CoveringState::None;
  engine::Vector3 coverEdgeAimingPosition{};
  float coverEdgeAimingForwardAngle = 0;
  engine::Vector3 coveringPosition{};
  float coveringForwardAngle = 0;
  float coverMovement = 0;
  MatchingState matchingState = MatchingState::None;
  std::uint8_t matchingID = 0;
  float vaultingForwardAngle = 0;
  engine::Vector3 vaultingRoof{};
  engine::Vector3 vaultingDestination{};
  float climbingForwardAngle = 0;
  engine::Vector3 climbingRoof{};
  engine::Vector3 climbingDestination{};
  float meleeAttackRotationAngle = 0;
  float evadeAngle = 0;

  static std::uint8_t EncodeStates(bool isShooting, bool isDead, bool isMatching, bool isMatchingEnded,
                                   bool isMeleeAttacking, bool isEvading, bool isAiming);
  static void DecodeStates(std::uint8_t states, bool& isShooting, bool& isDead, bool& isMatching,
                           bool& isMatchingEnded, bool& isMeleeAttacking, bool& isEvading, bool& isAiming);

  void OnRelease() override;
  void Serialize(engine::NetworkWriter& writer) override;
  // Reads into locals and fills this keyframe only when everything read and is in range.
  void Deserialize(engine::NetworkReader& reader) override;
};

}  // namespace Korvane
