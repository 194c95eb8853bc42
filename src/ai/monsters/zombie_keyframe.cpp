/*
 * Packs a zombie's state into a small network record and reads it back: a flag byte, the facing as
 * a half-precision yaw, and a forced rotation angle only when its flag is set. Serialize and
 * Deserialize must keep the same order, since the flags tell the reader whether the last value
 * follows.
 */
#include "ai/monsters/zombie_keyframe.h"

#include <cmath>
#include <string>

#include "engine/math/half.h"
#include "engine/math/mathf.h"
#include "engine/math/quaternion.h"

namespace Korvane {
namespace {

constexpr std::uint8_t kDeadBit = 1, kSyncAngleBit = 2;

float ReadAngle(engine::NetworkReader& r, const char* what) {
  const float degrees = r.ReadHalf().ToSingle();
  // NaN or infinity would spread into the rotation built from the angle, so it fails the read.
  if (!r.Failed() && !std::isfinite(degrees)) r.Fail(std::string("zombie keyframe: ") + what + " is not finite");
  return degrees;
}

}  // namespace

std::uint8_t ZombieKeyframe::EncodeStates(bool isDead, bool forcedRotation) {
  std::uint8_t states = 0;
  if (isDead) states |= kDeadBit;
  if (forcedRotation) states |= kSyncAngleBit;
  return states;
}

void ZombieKeyframe::DecodeStates(std::uint8_t states, bool& isDead, bool& forcedRotation) {
  isDead = (states & kDeadBit) != 0;
  forcedRotation = (states & kSyncAngleBit) != 0;
}

float ZombieKeyframe::YawOf(engine::Vector3 direction) {
  // The vertical part is ignored, and a direction without a horizontal part gives 0. Otherwise the
  // result is brought into 0 to 360: (-1, 0, 0) gives -90, then 270.
  if (direction.x == 0 && direction.z == 0) return 0;
  float yaw = std::atan2(direction.x, direction.z) * engine::Mathf::Rad2Deg;
  if (yaw < 0) yaw += 360;
  return yaw;
}

// Clears the fields, so a sync angle does not outlive the release.
void ZombieKeyframe::OnRelease() {
  *this = ZombieKeyframe();
  Keyframe::OnRelease();
}

void ZombieKeyframe::Serialize(engine::NetworkWriter& w) {
  w.Write(EncodeStates(isDead, syncAngle.has_value()));
  w.Write(engine::Half::FromSingle(YawOf(faceDirection)));
  if (syncAngle) w.Write(engine::Half::FromSingle(*syncAngle));
}

void ZombieKeyframe::Deserialize(engine::NetworkReader& reader) {
  const std::uint8_t states = reader.ReadByte();
  // Only values 0 to 3 are accepted; 4, for example, fails.
  if (!reader.Failed() && (states & ~(kDeadBit | kSyncAngleBit)) != 0)
    reader.Fail("zombie keyframe: flags " + std::to_string(states) + " are out of range");
  bool dead = false, forced = false;
  DecodeStates(states, dead, forced);
  const float yaw = ReadAngle(reader, "face yaw");
  std::optional<float> angle;
  if (forced) angle = ReadAngle(reader, "sync angle");
  // Fields are assigned only after every read succeeded, so a bad message leaves the keyframe
  // unchanged.
  if (reader.Failed()) return;
  faceDirection = engine::Quaternion::AngleAxis(yaw, engine::Vector3::up) * engine::Vector3::forward;
  isDead = dead;
  syncAngle = angle;
}

}  // namespace Korvane
