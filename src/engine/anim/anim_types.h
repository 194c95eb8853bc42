#pragma once
// Records the animator hands out and the result of loading an animation asset.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/anim/string_hash.h"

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
