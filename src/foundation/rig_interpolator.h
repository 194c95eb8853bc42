#pragma once
// Rig interpolation: a character updated only every few frames records its bones' pose
// after each real update, and in the frames between blends every bone from the previous
// recorded pose to the latest one.
//
// Each bone channel (position, rotation) is recorded and written in one space:
// - relative to a reference node when one is set (position in the node's local frame,
//   rotation relative to the node's world rotation);
// - else in world space when asked;
// - else local to the bone's parent.
// A channel configured with both a reference node and world space uses the reference node,
// when recording and when writing alike.
//
// The first record after a reset makes start and end equal, so the first blend holds the
// pose still; nothing is written before the first record. Interpolate(t) clamps t to 0..1
// and places bones with local positions first, then the others, each pass from the last
// entry to the first, so world and reference-relative bones land after their parents moved.
// Main thread only.

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

namespace QeOptimization {

enum class InterpolatableDef { RotationOnly = 0, PositionOnly = 1, BothPositionAndRotation = 2 };

class RigInterpolator;

struct InterpolatableTransform {
  // ---- set in the scene
  engine::Ref<engine::Transform> transform;
  InterpolatableDef interpolatableDef = InterpolatableDef::RotationOnly;
  bool recordPositionInWorldSpace = false;
  engine::Ref<engine::Transform> positionTransformSpace;
  bool recordRotationInWorldSpace = false;
  engine::Ref<engine::Transform> rotationTransformSpace;

  // ---- recorded
  engine::Vector3 startPos{0, 0, 0}, endPos{0, 0, 0};
  engine::Quaternion startRot = engine::Quaternion::identity, endRot = engine::Quaternion::identity;
  bool recordedOnce = false;
  RigInterpolator* rigInterpolator = nullptr;  // the owner, set by Reset
  bool hasPositionTransformSpace = false;      // refreshed by Reset
  bool hasRotationTransformSpace = false;

  void Reset(RigInterpolator* owner);
  void Record();
  void Interpolate(float t);
  // Neither world space nor a reference node for the position.
  bool HasLocalPosition() const { return !recordPositionInWorldSpace && !hasPositionTransformSpace; }

  static void DeclareFields(engine::Fields<InterpolatableTransform>& f) {
    f.Field("transform", &InterpolatableTransform::transform)
        .Field("InterpolatableDef", &InterpolatableTransform::interpolatableDef)
        .Field("recordPositionInWorldSpace", &InterpolatableTransform::recordPositionInWorldSpace)
        .Field("positionTransformSpace", &InterpolatableTransform::positionTransformSpace)
        .Field("recordRotationInWorldSpace", &InterpolatableTransform::recordRotationInWorldSpace)
        .Field("rotationTransformSpace", &InterpolatableTransform::rotationTransformSpace);
  }
};

class RigInterpolator : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(RigInterpolator, engine::Behaviour, "QeOptimization.RigInterpolator")

 public:
  struct TransformInfo {
    engine::Vector3 position{0, 0, 0};
    engine::Quaternion rotation = engine::Quaternion::identity;
  };

  engine::Ref<engine::Transform> rigTransform;
  std::vector<engine::Ref<engine::Transform>> ignoredTransforms;
  bool includeEndBone = false;
  std::vector<InterpolatableTransform> interpolatableTransforms;

  // Forgets what was recorded (after a respawn or a teleport, so no blend crosses the jump).
  void Reset();
  // Fills interpolatableTransforms from the rig: under each node, first its direct children
  // (leaving out ignored ones with their subtrees and, unless includeEndBone, childless
  // ones), then the same inside each child that is not ignored, in child order. New entries
  // blend rotation only, in local space.
  void Scan();
  void RecordRig();
  void Interpolate(float t);

  static void DeclareFields(engine::Fields<RigInterpolator>& f) {
    f.Field("rigTransform", &RigInterpolator::rigTransform)
        .Field("ignoredTransforms", &RigInterpolator::ignoredTransforms)
        .Field("includeEndBone", &RigInterpolator::includeEndBone)
        .Field("interpolatableTransforms", &RigInterpolator::interpolatableTransforms);
  }

 protected:
  void Awake() override { Reset(); }

 private:
  bool IsIgnored(const engine::Transform* node) const;
  void ScanNode(const engine::Transform* node);
};

}  // namespace QeOptimization
