#pragma once
// GiantBossKeyframe: the giant boss's part of its object's keyframes: whether it is dead and
// where its upper body aims, as a direction in the boss's own frame (the distance is dropped;
// the receiver rebuilds the point 20 units out).
//
// Wire form (no length prefix; "packed" is the networking layer's packed u32, one byte up to
// 240):
//   flags   u8: bit 0 dead; the reader takes bit 0 only
//   theta   packed: polar angle from local up, whole degrees (0..180)
//   phi     packed: azimuth from local right toward local forward, in steps of 1.45 degrees
//           (0..124, that is 0..180 degrees)
// So a keyframe is three bytes. Negative angles travel as 0, so an aim behind the boss's
// left-right axis arrives pointing to its right. A keyframe cut short, or whose angles lie
// past their ranges, fails the reader and this keyframe keeps what it held.

#include <cstdint>

#include "engine/math/vector3.h"
#include "gameserver/replication/keyframe.h"

namespace Korvane {

class GiantBossKeyframe final : public QeSynchronization::Keyframe {
 public:
  // The azimuth's step on the wire, in degrees.
  static constexpr float kPhiStep = 1.45f;
  // Distance of the rebuilt aim point from the body.
  static constexpr float kAimDistance = 20.0f;

  bool isDead = false;
  float localAimTheta = 90;  // degrees from local up
  float localAimPhi = 90;    // degrees from local right toward local forward

  static std::uint8_t EncodeStates(bool isDead) { return isDead ? 1 : 0; }
  static bool DecodeStates(std::uint8_t states) { return (states & 1) != 0; }

  // Theta and phi of a direction in the boss's local frame.
  void SetLocalAim(engine::Vector3 local);
  // The point kAimDistance out along (theta, phi), in the boss's local frame.
  engine::Vector3 LocalAimPoint() const;

  void OnRelease() override;
  void Serialize(engine::NetworkWriter& writer) override;
  void Deserialize(engine::NetworkReader& reader) override;
};

}  // namespace Korvane
