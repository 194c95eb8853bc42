#pragma once
// ZombieKeyframe: the zombie's part of its object's keyframes: whether it is dead, where it
// faces and, in the states whose body yaw is replicated, that yaw.
//
// Wire form (little-endian, no length prefix; "half" is an IEEE 754 half-precision number):
//   flags        u8: bit 0 dead, bit 1 a sync angle follows; the other bits zero
//   face yaw     half: degrees, 0..360, the heading of a rotation looking along faceDirection
//   [bit 1]      half: the body's yaw in degrees
// So a keyframe is 3 or 5 bytes. A received keyframe that is cut short, carries other flag
// bits or an angle that is not finite fails the reader: this keyframe keeps what it held, and
// the handler takes nothing of the whole message.

#include <cstdint>
#include <optional>

#include "engine/math/vector3.h"
#include "gameserver/replication/keyframe.h"

namespace Korvane {

class ZombieKeyframe final : public QeSynchronization::Keyframe {
 public:
  engine::Vector3 faceDirection{0, 0, 1};
  bool isDead = false;
  std::optional<float> syncAngle;  // degrees

  static std::uint8_t EncodeStates(bool isDead, bool forcedRotation);
  static void DecodeStates(std::uint8_t states, bool& isDead, bool& forcedRotation);
  // The heading of a horizontal direction in degrees, 0..360 (0 along +z, 90 along +x).
  static float YawOf(engine::Vector3 direction);

  void OnRelease() override;
  void Serialize(engine::NetworkWriter& writer) override;
  // Reads into locals and fills this keyframe only when everything read and is in range.
  void Deserialize(engine::NetworkReader& reader) override;
};

}  // namespace Korvane
