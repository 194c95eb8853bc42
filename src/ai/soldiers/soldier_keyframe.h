#pragma once
// AISoldierKeyframe: the computer-driven soldier's part of its object's keyframes: its life
// and shot bits, where it faces and aims, and where it covers while it does.
//
// Wire form (little-endian; "packed" is the networking layer's variable-length u32; a
// "scaled angle" is packed max(round(degrees / 1.45), 0), so a full turn is 0..248; a
// "whole" value is packed max(round(value), 0)):
//   states                       u8: bit 0 dead, bit 1 shooting; the other bits zero
//   face yaw                     scaled angle of the face rotation's yaw (0..360)
//   aim distance                 whole: length of localAimTarget
//   aim polar angle              whole: degrees from the up axis (0..180)
//   aim azimuth                  scaled angle of atan2(z, x) of localAimTarget; a negative
//                                azimuth travels as 0
//   coveringState                u8 (None 0, InPlace 1, EdgeAiming 2)
//   [EdgeAiming]                 coverEdgeAimingPosition 3 floats, its forward's yaw scaled
//   [InPlace or EdgeAiming]      coveringPosition 3 floats, its forward's yaw scaled
// A received keyframe that is cut short, carries a state byte or covering state out of
// range, a yaw past a full turn, a polar angle past 180 or a number that is not finite fails
// the reader: this keyframe keeps what it held, and the handler takes nothing of the whole
// message.

#include <cstdint>

#include "character/player/player_keyframe.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"
#include "gameserver/replication/keyframe.h"

namespace Korvane {

class AISoldierKeyframe final : public QeSynchronization::Keyframe {
 public:
  // Yaws and the aim azimuth travel in steps of this many degrees.
  static constexpr float kAngleStep = 1.45f;
  static constexpr std::uint32_t kMaxAngleSteps = 248;
  static constexpr std::uint32_t kMaxPolarAngle = 180;

  engine::Quaternion faceRotation = engine::Quaternion::identity;
  // The aim target relative to the soldier's position, in the frame of faceRotation.
  engine::Vector3 localAimTarget{};
  bool isDead = false;
  bool isShooting = false;
  CoveringState coveringState = CoveringState::None;
  engine::Vector3 coverEdgeAimingPosition{};
  float coverEdgeAimingForwardAngle = 0;
  engine::Vector3 coveringPosition{};
  float coveringForwardAngle = 0;

  static std::uint8_t EncodeStates(bool isDead, bool isShooting);
  static void DecodeStates(std::uint8_t states, bool& isDead, bool& isShooting);

  void OnRelease() override;
  void Serialize(engine::NetworkWriter& writer) override;
  // Reads into locals and fills this keyframe only when everything read and is in range.
  void Deserialize(engine::NetworkReader& reader) override;
};

}  // namespace Korvane
