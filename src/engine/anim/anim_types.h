#pragma once
// Records the animator hands out and the result of loading an animation asset.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/anim/string_hash.h"
#include "engine/math/quaternion.h"

namespace engine {

// The bones an animator binds by name (see Animator::Rebind).
enum class HumanBodyBones : int {
  Hips = 0,
  LeftUpperLeg,
  RightUpperLeg,
  LeftLowerLeg,
  RightLowerLeg,
  LeftFoot,
  RightFoot,
  Spine,
  Chest,
  Neck,
  Head,
  LeftShoulder,
  RightShoulder,
  LeftUpperArm,
  RightUpperArm,
  LeftLowerArm,
  RightLowerArm,
  LeftHand,
  RightHand,
  LastBone
};
inline constexpr int kHumanBoneCount = static_cast<int>(HumanBodyBones::LastBone);
// "Hips", "LeftUpperLeg", ...; empty for LastBone and out-of-range values.
std::string_view HumanBoneName(HumanBodyBones bone);
// LastBone for an unknown name.
HumanBodyBones HumanBoneFromName(std::string_view name);

// Normalized linear interpolation of rotations along the shorter way. Poses are blended with
// it rather than Slerp: keys and layers lie close together, and it costs no trigonometry.
inline Quaternion PoseNormalize(Quaternion q) {
  const float n2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  if (n2 < 1e-12f) return Quaternion::identity;
  const float inv = 1.0f / std::sqrt(n2);
  return Quaternion{q.x * inv, q.y * inv, q.z * inv, q.w * inv};
}
inline Quaternion PoseLerp(Quaternion a, Quaternion b, float t) {
  if (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0) b = Quaternion{-b.x, -b.y, -b.z, -b.w};
  return PoseNormalize({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t});
}

// A layer's current or next state. normalizedTime grows across loops: its integer part
// counts completed loops and a value of 1 or more means the motion played to its end.
// length is the motion's length in seconds (before any speed). All zero for "no state".
struct StateSnapshot {
  int32_t fullPathHash = 0;
  int32_t shortNameHash = 0;
  int32_t tagHash = 0;
  float normalizedTime = 0;
  float length = 0;
  float speed = 0;
  float speedMultiplier = 0;
  bool loop = false;

  bool IsName(std::string_view name) const {
    const int32_t h = StringHash(name);
    return h == fullPathHash || h == shortNameHash;
  }
  bool IsTag(std::string_view tag) const { return StringHash(tag) == tagHash; }
};

// A layer's running transition: progress 0 at its start, 1 at its end; duration in seconds.
struct TransitionSnapshot {
  float normalizedTime = 0;
  float duration = 0;
  bool anyState = false;
};

// The result of loading a controller or clip document: the asset, or the reason it was
// refused ("<file>: <field>: <what is wrong>").
template <class T>
struct AssetLoad {
  std::shared_ptr<const T> asset;
  std::string error;
  explicit operator bool() const { return asset != nullptr; }
};

}  // namespace engine
