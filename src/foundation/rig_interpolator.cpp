/*
 * Keeps two recorded poses per bone and writes a blend of them back to the rig. Reset fixes which
 * reference nodes are in use and forgets the recordings, RecordRig shifts the latest pose to the
 * start and reads a new end, and Interpolate writes the mix for a given t. Reading and writing
 * choose the space in the same order, so a recorded value returns through the inverse of the
 * conversion that produced it. Scan builds the bone list from the hierarchy.
 */
#include "foundation/rig_interpolator.h"

namespace QeOptimization {

using engine::Quaternion;
using engine::Transform;
using engine::Vector3;

void InterpolatableTransform::Reset(RigInterpolator* owner) {
  rigInterpolator = owner;
  // Recording and blending test these flags first, so a reference node assigned later takes effect
  // only after another Reset.
  hasPositionTransformSpace = positionTransformSpace.Get() != nullptr;
  hasRotationTransformSpace = rotationTransformSpace.Get() != nullptr;
  recordedOnce = false;
}

namespace {

// A reference node that was set but is gone since falls back to the next space.
Vector3 CurrentPosition(const InterpolatableTransform& e, const Transform* bone) {
  if (e.hasPositionTransformSpace)
    if (const Transform* space = e.positionTransformSpace.Get()) return space->InverseTransformPoint(bone->position());
  if (e.recordPositionInWorldSpace) return bone->position();
  return bone->localPosition();
}

// Yields the bone's rotation as seen from the reference node: inverse(space) * bone. Interpolate
// multiplies by the node's current rotation on the left, so the bone follows the node if it has
// turned since.
Quaternion CurrentRotation(const InterpolatableTransform& e, const Transform* bone) {
  if (e.hasRotationTransformSpace)
    if (const Transform* space = e.rotationTransformSpace.Get())
      return Quaternion::Inverse(space->rotation()) * bone->rotation();
  if (e.recordRotationInWorldSpace) return bone->rotation();
  return bone->localRotation();
}

}  // namespace

void InterpolatableTransform::Record() {
  const Transform* bone = transform.Get();
  if (!bone) return;
  if (interpolatableDef != InterpolatableDef::RotationOnly) {
    const Vector3 current = CurrentPosition(*this, bone);
    // Positions x = 2 and then x = 6 give start 2 and end 6, so t = 0.25 writes x = 3. After the
    // first record alone both are 2.
    startPos = recordedOnce ? endPos : current;
    endPos = current;
    if (interpolatableDef == InterpolatableDef::PositionOnly) {
      recordedOnce = true;
      return;
    }
  }
  const Quaternion current = CurrentRotation(*this, bone);
  startRot = recordedOnce ? endRot : current;
  endRot = current;
  // Set only after both channels are done; set earlier, a first record would take startRot from
  // the stale endRot.
  recordedOnce = true;
}

void InterpolatableTransform::Interpolate(float t) {
  Transform* bone = transform.Get();
  if (!bone || !recordedOnce) return;
  if (interpolatableDef != InterpolatableDef::RotationOnly) {
    const Vector3 p = Vector3::Lerp(startPos, endPos, t);
    const Transform* space = hasPositionTransformSpace ? positionTransformSpace.Get() : nullptr;
    if (space) bone->SetPosition(space->TransformPoint(p));
    else if (recordPositionInWorldSpace) bone->SetPosition(p);
    else bone->SetLocalPosition(p);
    if (interpolatableDef == InterpolatableDef::PositionOnly) return;
  }
  const Quaternion q = Quaternion::Slerp(startRot, endRot, t);
  const Transform* space = hasRotationTransformSpace ? rotationTransformSpace.Get() : nullptr;
  if (space) bone->SetRotation(space->rotation() * q);
  else if (recordRotationInWorldSpace) bone->SetRotation(q);
  else bone->SetLocalRotation(q);
}

void RigInterpolator::Reset() {
  for (InterpolatableTransform& e : interpolatableTransforms) e.Reset(this);
}

void RigInterpolator::RecordRig() {
  for (InterpolatableTransform& e : interpolatableTransforms) e.Record();
}

void RigInterpolator::Interpolate(float t) {
  for (auto it = interpolatableTransforms.rbegin(); it != interpolatableTransforms.rend(); ++it)
    if (it->HasLocalPosition()) it->Interpolate(t);
  for (auto it = interpolatableTransforms.rbegin(); it != interpolatableTransforms.rend(); ++it)
    if (!it->HasLocalPosition()) it->Interpolate(t);
}

// An ignored entry whose node is gone yields null and so matches no child.
bool RigInterpolator::IsIgnored(const Transform* node) const {
  for (const auto& ignored : ignoredTransforms)
    if (ignored.Get() == node) return true;
  return false;
}

void RigInterpolator::Scan() {
  // Replaces the whole list, including settings made by hand on its entries. The root itself is
  // not added, and without a root the list stays empty.
  interpolatableTransforms.clear();
  if (const Transform* root = rigTransform.Get()) ScanNode(root);
}

// Two loops put all siblings ahead of their descendants. For a root with children A and B, where
// only A has a child, the leaf A1, includeEndBone gives A, B, A1; without it only A is listed.
void RigInterpolator::ScanNode(const Transform* node) {
  for (int i = 0; i < node->childCount(); ++i) {
    Transform* child = node->GetChild(i);
    if (IsIgnored(child) || (!includeEndBone && child->childCount() == 0)) continue;
    InterpolatableTransform entry;
    entry.transform = child;
    interpolatableTransforms.push_back(entry);
  }
  for (int i = 0; i < node->childCount(); ++i) {
    const Transform* child = node->GetChild(i);
    if (!IsIgnored(child)) ScanNode(child);
  }
}

}  // namespace QeOptimization

KORVANE_DEFINE_TYPE(QeOptimization::RigInterpolator)
