/*
 * Reflects a pose by carrying it into the reference transform's local frame, flipping it there and
 * carrying the result out through the second transform. Both MirrorChildObject overloads and the
 * recursive MirrorObject rest on MirrorPose. Null transforms are turned away in those callers,
 * since MirrorPose dereferences its two without a check.
 */
#include "foundation/mirror_helper.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/math/mathf.h"

namespace Utilities {

using engine::Quaternion;
using engine::Transform;
using engine::Vector3;

void MirrorHelper::MirrorPose(Vector3 position, Quaternion rotation, const Transform* parent,
                              const Transform* newParent, Vector3& mirroredPosition, Quaternion& mirroredRotation) {
  const Quaternion inverse = Quaternion::Inverse(parent->rotation());
  const Vector3 local = inverse * (position - parent->position());
  const Quaternion localRotation = inverse * rotation;
  const Vector3 reflected{-local.x, local.y, local.z};
  // Reflection in x = 0 keeps a turn about x and reverses turns about y and z, giving (x, -y, -z,
  // w). The value here is that with all four signs flipped, which is the same rotation: a local
  // yaw of 30 degrees comes out as -30.
  const Quaternion reflectedRotation{-localRotation.x, localRotation.y, localRotation.z, -localRotation.w};
  mirroredPosition = newParent->rotation() * reflected + newParent->position();
  mirroredRotation = newParent->rotation() * reflectedRotation;
}

void MirrorHelper::MirrorChildObject(Transform* target, Transform* parent, Transform* newParent, float weight) {
  if (!target || !parent || !newParent || weight < 0.01f) return;
  Vector3 position;
  Quaternion rotation;
  MirrorPose(target->position(), target->rotation(), parent, newParent, position, rotation);
  // At weight 0.5, with parent and newParent the same, a target at local x = 2 lands on the plane,
  // halfway between 2 and -2.
  if (weight < 0.99f) {
    position = Vector3::Lerp(target->position(), position, weight);
    rotation = Quaternion::Lerp(target->rotation(), rotation, weight);
  }
  target->SetPositionAndRotation(position, rotation);
}

void MirrorHelper::MirrorChildObject(Vector3& position, Quaternion& rotation, Transform* parent,
                                     Transform* newParent, float weight) {
  if (!parent || !newParent || !(weight > engine::Mathf::Epsilon)) return;
  Vector3 mirroredPosition;
  Quaternion mirroredRotation;
  MirrorPose(position, rotation, parent, newParent, mirroredPosition, mirroredRotation);
  position = Vector3::Lerp(position, mirroredPosition, weight);
  rotation = Quaternion::Lerp(rotation, mirroredRotation, weight);
}

void MirrorHelper::MirrorObject(Transform* target, Transform* parent, bool autoNameLeftRight) {
  if (!target || !parent) return;
  if (autoNameLeftRight) AutoNameLeftRight(target);
  for (int i = 0; i < target->childCount(); ++i) MirrorObject(target->GetChild(i), target, autoNameLeftRight);
  MirrorChildObject(target, parent, parent, 1.0f);
}

Transform* MirrorHelper::CreateMirrorObject(Transform* target, Transform* parent) {
  if (!target || !parent) return nullptr;
  engine::GameObject* copy =
      engine::Object::Instantiate(target->gameObject(), parent, target->position(), target->rotation());
  if (!copy) return nullptr;
  MirrorObject(copy->transform(), parent, true);
  // MirrorObject has already renamed the copy's root, so the source's name is put back before the
  // final swap; "Hand.L" thus ends as "Hand.R".
  copy->SetName(target->gameObject()->name());
  AutoNameLeftRight(copy->transform());
  return copy->transform();
}

void MirrorHelper::AutoNameLeftRight(Transform* target) {
  if (!target) return;
  const std::string& name = target->name();
  // The length is tested first because size() - 2 would wrap round on a shorter name and compare
  // would throw.
  const auto endsWith = [&](const char* suffix) { return name.size() >= 2 && name.compare(name.size() - 2, 2, suffix) == 0; };
  if (endsWith(".L")) target->SetName(name.substr(0, name.size() - 2) + ".R");
  else if (endsWith(".R")) target->SetName(name.substr(0, name.size() - 2) + ".L");
}

}  // namespace Utilities
