/*
 * Turns a soldier's keyframe into bytes and back. Serialize and Deserialize walk the same values
 * in the same order with no field tags, so a change to one must be mirrored in the other. The aim
 * target travels as distance, polar angle and azimuth instead of three floats. Reading goes into a
 * local keyframe that replaces this one in a single step at the end.
 */
#include "ai/soldiers/soldier_keyframe.h"

#include <cmath>
#include <string>

#include "engine/math/mathf.h"
#include "gameserver/replication/keyframe_reading.h"
#include "gameserver/replication/network_writer_reader_extensions.h"

namespace Korvane {
namespace {

using engine::Mathf;
using engine::NetworkReader;
using engine::NetworkWriter;
using engine::Quaternion;
using engine::Vector3;
using Ext = NetworkWriterReaderExtensions;

// A new flag must also join the mask in Deserialize, which refuses a byte with any other bit set.
constexpr std::uint8_t kDeadBit = 1, kShootingBit = 2;
// atan2 gives at most 180 degrees of azimuth.
constexpr std::uint32_t kMaxAzimuthSteps = 124;

// The divisor must match the factor in Angle: 90 degrees / 1.45 = 62.07 travels as 62 and reads
// back as 89.9.
void WriteScaledAngle(NetworkWriter& w, float degrees) {
  Ext::WriteImpreciseFloat(w, degrees / AISoldierKeyframe::kAngleStep, 0, 1);
}
void WriteWhole(NetworkWriter& w, float value) { Ext::WriteImpreciseFloat(w, value, 0, 1); }

// The yaw of a rotation in degrees, 0..360.
float YawOf(Quaternion q) {
  const Vector3 f = q * Vector3::forward;
  // Measured from +z towards +x, so a forward of +x gives 90. A forward of -x gives -90, shifted
  // to 270 because the wire form holds no negative steps.
  float yaw = std::atan2(f.x, f.z) * Mathf::Rad2Deg;
  if (yaw < 0) yaw += 360;
  return yaw;
}

// The soldier's angles are steps of a fixed size.
float Angle(KeyframeReading& in, std::uint32_t maxSteps, const char* what) {
  return in.Steps(maxSteps, what) * AISoldierKeyframe::kAngleStep;
}

}  // namespace

std::uint8_t AISoldierKeyframe::EncodeStates(bool isDead, bool isShooting) {
  std::uint8_t states = 0;
  if (isDead) states |= kDeadBit;
  if (isShooting) states |= kShootingBit;
  return states;
}

void AISoldierKeyframe::DecodeStates(std::uint8_t states, bool& isDead, bool& isShooting) {
  isDead = (states & kDeadBit) != 0;
  isShooting = (states & kShootingBit) != 0;
}

// The assignment resets the base part along with the fields, so the base's own release step comes
// after it.
void AISoldierKeyframe::OnRelease() {
  *this = AISoldierKeyframe();
  Keyframe::OnRelease();
}

void AISoldierKeyframe::Serialize(NetworkWriter& w) {
  w.Write(EncodeStates(isDead, isShooting));
  WriteScaledAngle(w, YawOf(faceRotation));
  const Vector3 aim = localAimTarget;
  const float r = aim.magnitude();
  const float horizontal = std::sqrt(aim.x * aim.x + aim.z * aim.z);
  WriteWhole(w, r);
  // 0 is straight up, 90 level and 180 straight down. The horizontal length is never negative, so
  // neither is this angle.
  WriteWhole(w, std::atan2(horizontal, aim.y) * Mathf::Rad2Deg);
  WriteScaledAngle(w, std::atan2(aim.z, aim.x) * Mathf::Rad2Deg);
  w.Write(static_cast<std::uint8_t>(coveringState));
  if (coveringState == CoveringState::EdgeAiming) {
    w.Write(coverEdgeAimingPosition);
    WriteScaledAngle(w, coverEdgeAimingForwardAngle);
  }
  if (coveringState != CoveringState::None) {
    w.Write(coveringPosition);
    WriteScaledAngle(w, coveringForwardAngle);
  }
}

void AISoldierKeyframe::Deserialize(NetworkReader& reader) {
  KeyframeReading in{reader, "soldier keyframe"};
  AISoldierKeyframe k;
  const std::uint8_t states = reader.ReadByte();
  // Testing ok() first keeps a read that has already failed from being judged by its value.
  if (in.ok() && (states & ~(kDeadBit | kShootingBit)) != 0)
    in.Refuse("states byte " + std::to_string(states) + " is out of range");
  DecodeStates(states, k.isDead, k.isShooting);
  const float faceYaw = Angle(in, kMaxAngleSteps, "face yaw");
  const float r = in.Steps(0xffffffffu, "aim distance");
  const float polar = in.Steps(kMaxPolarAngle, "aim polar angle") * Mathf::Deg2Rad;
  const float azimuth = Angle(in, kMaxAzimuthSteps, "aim azimuth") * Mathf::Deg2Rad;
  const std::uint8_t covering = reader.ReadByte();
  if (in.ok() && covering > static_cast<std::uint8_t>(CoveringState::EdgeAiming))
    in.Refuse("coveringState " + std::to_string(covering) + " is out of range");
  k.coveringState = static_cast<CoveringState>(covering);
  // The value was cast above even when it was refused, so both blocks ask ok() before trusting it.
  if (in.ok() && k.coveringState == CoveringState::EdgeAiming) {
    k.coverEdgeAimingPosition = in.Point("coverEdgeAimingPosition");
    k.coverEdgeAimingForwardAngle = Angle(in, kMaxAngleSteps, "coverEdgeAimingForwardAngle");
  }
  if (in.ok() && k.coveringState != CoveringState::None) {
    k.coveringPosition = in.Point("coveringPosition");
    k.coveringForwardAngle = Angle(in, kMaxAngleSteps, "coveringForwardAngle");
  }
  if (!in.ok()) return;
  k.faceRotation = Quaternion::AngleAxis(faceYaw, Vector3::up);
  // Undoes the split made in Serialize: distance 10, polar 90 and azimuth 0 give (10, 0, 0);
  // azimuth 90 gives (0, 0, 10).
  k.localAimTarget = {std::sin(polar) * r * std::cos(azimuth), std::cos(polar) * r, std::sin(polar) * r * std::sin(azimuth)};
  // The identifier is not part of these bytes; without this line the assignment below would reset
  // it.
  k.localKeyframeID = localKeyframeID;
  *this = k;
}

}  // namespace Korvane
