#pragma once
// MirrorHelper: poses reflected across the left-right plane (local x = 0) of a reference
// transform, for left-handed holding and mirrored copies of hands. Names ending in ".L" and
// ".R" mark sides and are swapped on mirrored copies. Only positions and rotations are
// mirrored (scale is left alone). Main thread only.

#include "engine/core/transform.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

namespace Utilities {

class MirrorHelper {
 public:
  MirrorHelper() = delete;

  // Moves the target toward its mirror image across `parent`, placed relative to
  // `newParent` (the parent itself for a plain reflection): below weight 0.01 nothing
  // moves, from 0.99 the mirrored pose is taken exactly, in between the position is blended
  // linearly and the rotation by normalised linear blending.
  static void MirrorChildObject(engine::Transform* target, engine::Transform* parent, engine::Transform* newParent,
                                float weight);
  // The same on a world pose held in variables; nothing happens unless weight is above the
  // smallest positive float, and there is no exact snap near 1.
  static void MirrorChildObject(engine::Vector3& position, engine::Quaternion& rotation, engine::Transform* parent,
                                engine::Transform* newParent, float weight);
  // Mirrors the target's whole hierarchy: each child across its own parent (recursively),
  // then the target across `parent`; with autoNameLeftRight every mirrored node swaps its
  // side suffix.
  static void MirrorObject(engine::Transform* target, engine::Transform* parent, bool autoNameLeftRight);
  // A mirrored copy of the target's object under `parent`, its name and its descendants'
  // names with the sides swapped.
  static engine::Transform* CreateMirrorObject(engine::Transform* target, engine::Transform* parent);
  // "Hand.L" becomes "Hand.R" and back; other names stay.
  static void AutoNameLeftRight(engine::Transform* target);

  // The mirror image of a world pose across `parent`, placed relative to `newParent`.
  static void MirrorPose(engine::Vector3 position, engine::Quaternion rotation, const engine::Transform* parent,
                         const engine::Transform* newParent, engine::Vector3& mirroredPosition,
                         engine::Quaternion& mirroredRotation);
};

}  // namespace Utilities
