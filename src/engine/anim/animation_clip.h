#pragma once
// AnimationClip: one motion as the content build writes it (JSON):
//
//   {"name": "run", "length": 0.8, "loop": true,
//    "events": [{"time": 0.2, "function": "FootL", "floatParameter": 0, "intParameter": 0,
//                "stringParameter": "", "objectReferenceParameter": ""}],
//    "rootMotion": {"positionX": [keys], "positionY": [keys], "positionZ": [keys], "rotationY": [keys]},
//    "curves": [{"parameter": "DisableSecondaryHandPoser", "keys": [keys]}],
//    "bones": [{"bone": "Hips", "keys": [{"time": 0, "position": [x, y, z], "rotation": [x, y, z, w]}]}]}
//
// Curve keys are {"time", "value", "inTangent", "outTangent"} (a tangent of "Infinity" or
// "-Infinity" makes a stepped key: the segment holds its start value); root motion is the root's
// pose over the clip in the character's frame (yaw in degrees), evaluated as curves. Bone
// keys hold local poses, interpolated linearly (positions) and spherically (rotations), so
// that body-part colliders follow the bones on a headless server. A parameter curve drives the
// Float parameter of that name in the controllers that have one (see Animator).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/anim_types.h"
#include "engine/anim/animation_curve.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

namespace engine {

// An event of a clip, delivered by function name to the handlers on the animator's object.
struct AnimationEvent {
  float time = 0;  // seconds into the clip
  std::string functionName;
  int32_t functionHash = 0;
  float floatParameter = 0;
  int intParameter = 0;
  std::string stringParameter;
  std::string objectReferenceParameter;  // the name of the referenced object
};

struct BoneKey {
  float time = 0;
  Vector3 position;
  Quaternion rotation = Quaternion::identity;
};

struct BoneTrack {
  HumanBodyBones bone = HumanBodyBones::LastBone;
  std::vector<BoneKey> keys;  // ascending time, at least one
  void Sample(float time, Vector3& position, Quaternion& rotation) const;
};

struct ParameterCurve {
  std::string parameter;
  AnimationCurve curve;
};

struct RootMotionTrack {
  AnimationCurve positionX, positionY, positionZ, rotationY;
  bool empty() const { return positionX.empty() && positionY.empty() && positionZ.empty() && rotationY.empty(); }
  Vector3 Position(float time) const { return {positionX.Evaluate(time), positionY.Evaluate(time), positionZ.Evaluate(time)}; }
  float Yaw(float time) const { return rotationY.Evaluate(time); }
};

class AnimationClip {
 public:
  static constexpr float kMinLength = 0.001f;  // seconds
  static constexpr float kMaxLength = 1e6f;
  std::string name;
  float length = 1;
  bool loop = false;
  std::vector<AnimationEvent> events;  // ascending time
  RootMotionTrack rootMotion;
  std::vector<ParameterCurve> parameterCurves;  // one per parameter name
  std::vector<BoneTrack> boneTracks;
  std::array<int16_t, kHumanBoneCount> boneTrackIndex{};  // per bone: index into boneTracks or -1

  const BoneTrack* TrackOf(HumanBodyBones bone) const {
    const int i = boneTrackIndex[static_cast<int>(bone)];
    return i < 0 ? nullptr : &boneTracks[i];
  }

  // Refuses (with file and field) a clip without a name, a length outside kMinLength ..
  // kMaxLength, events outside the clip, unknown bones, keys out of order or outside the clip.
  static AssetLoad<AnimationClip> Load(std::string_view text, std::string_view file);
};

}  // namespace engine
