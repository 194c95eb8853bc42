/*
 * Copies a stored or live finger pose onto the bones of a hand. Awake gathers the bones below the
 * hand once; Apply then maps the pose source to them when the source has changed, and blends every
 * mapped bone. A source carrying a HandPoserTarget supplies records matched by identity, while a
 * plain hierarchy is matched by transform name. The target's lookup is built on first use and
 * dropped when its records are made anew from its child transforms.
 */
#include "character/animation/hand_poser.h"

#include <charconv>
#include <string>

#include "engine/anim/string_hash.h"
#include "engine/core/game_object.h"

namespace Korvane {

using engine::Quaternion;
using engine::Transform;
using engine::Vector3;

// Only a name that is wholly an in-range integer gives its value: "12" gives 12, but "12a" stops
// early and a number too big for 32 bits reports an error, so both are hashed.
int32_t FingerHashCodeOfName(std::string_view name) {
  int32_t value = 0;
  const char* first = name.data();
  const char* last = name.data() + name.size();
  if (!name.empty()) {
    auto [end, error] = std::from_chars(first, last, value);
    if (error == std::errc() && end == last) return value;
  }
  return engine::StringHash(name);
}

// ---- HandPoserTarget

void HandPoserTarget::Initialize() {
  // Later edits to handPoserFingers stay unseen until the flag is cleared.
  if (initialized_) return;
  initialized_ = true;
  handPoserFingersDict_.clear();
  for (const HandPoserFinger& f : handPoserFingers) handPoserFingersDict_[f.fingerHashCode] = f;
}

bool HandPoserTarget::GetHandPoserFinger(int32_t code, HandPoserFinger& finger) {
  Initialize();
  auto it = handPoserFingersDict_.find(code);
  if (it == handPoserFingersDict_.end()) {
    finger = HandPoserFinger{};
    // A default record has parent -1 and the identity rotation, so both are overwritten here;
    // callers must test the result before using the rotation.
    finger.parentIndex = 0;
    finger.localRotation = Quaternion{0, 0, 0, 0};
    return false;
  }
  finger = it->second;
  return true;
}

void HandPoserTarget::ConvertChildTransformsToHandPoserFingers() {
  std::vector<HandPoserFinger> fingers;
  std::unordered_map<const Transform*, int> indexOf;
  transform()->VisitDescendants([&](Transform* t) {
    HandPoserFinger f;
    f.index = static_cast<int>(fingers.size());
    auto parent = indexOf.find(t->parent());
    // Pre-order puts a parent in the map before its children. With A, its child A1, then B, the
    // indices are 0, 1, 2 and the parents -1, 0, -1.
    f.parentIndex = parent == indexOf.end() ? -1 : parent->second;
    f.fingerHashCode = FingerHashCodeOfName(t->name());
    f.localPosition = t->localPosition();
    f.localRotation = t->localRotation();
    indexOf[t] = f.index;
    fingers.push_back(f);
    return false;
  });
  handPoserFingers = std::move(fingers);
  // Makes the next lookup rebuild; a HandPoser already mapped to this target keeps its copied
  // records.
  initialized_ = false;
}

void HandPoserTarget::ConvertHandPoserFingersToChildTransforms() {
  std::unordered_map<int, Transform*> made;
  for (const HandPoserFinger& f : handPoserFingers) {
    Transform* parent = transform();
    // A parent must precede its children in the list, or they are attached directly to this
    // object.
    if (f.parentIndex >= 0) {
      auto it = made.find(f.parentIndex);
      if (it != made.end()) parent = it->second;
    }
    Transform* t = engine::GameObject::Create(std::to_string(f.fingerHashCode), parent)->transform();
    t->SetLocalPositionAndRotation(f.localPosition, f.localRotation);
    made[f.index] = t;
  }
}

// ---- HandPoser

void HandPoser::Awake() {
  bones_.clear();
  bones_.reserve(30);
  boneMap_.clear();
  boneMap_.reserve(30);
  pairMap_.reserve(30);
  pairMapByHandPoserTarget_.reserve(30);
  Collect(transform());
}

bool HandPoser::Ignored(const Transform* t) const {
  for (const auto& ref : ignoredTransforms)
    if (const Transform* ignored = ref.Get(); ignored && t->IsChildOf(ignored)) return true;
  return false;
}

void HandPoser::Collect(Transform* parent) {
  for (int i = 0; i < parent->childCount(); ++i) {
    Transform* child = parent->GetChild(i);
    // Skips the whole subtree, as the recursion is below.
    if (Ignored(child)) continue;
    bones_.push_back(child);
    // Of bones sharing a name, the last visited wins here, though bones_ keeps them all.
    boneMap_[child->name()] = child;
    Collect(child);
  }
}

void HandPoser::AutoMapping(Transform* source) {
  currentPoseRoot_ = source;
  hasMapping_ = true;
  usingHandPoserTarget_ = false;
  pairMap_.clear();
  pairMapByHandPoserTarget_.clear();
  if (!source) return;
  auto* target = source->GetComponent<HandPoserTarget>();
  if (!target) {
    auto visit = [&](Transform* t) {
      auto it = boneMap_.find(t->name());
      if (it != boneMap_.end()) pairMap_.emplace_back(it->second, engine::Ref<Transform>(t));
      return false;
    };
    visit(source);
    source->VisitDescendants(visit);
    return;
  }
  usingHandPoserTarget_ = true;
  for (Transform* bone : bones_) {
    HandPoserFinger finger;
    // The record is copied into the map, whereas hierarchy pairs are read afresh in each Apply.
    if (target->GetHandPoserFinger(engine::StringHash(bone->name()), finger))
      pairMapByHandPoserTarget_.emplace_back(bone, finger);
  }
}

void HandPoser::Apply() {
  if (weight <= ApproxZero || (localPositionWeight <= ApproxZero && localRotationWeight <= ApproxZero)) return;
  Transform* source = poseRoot.Get();
  if (!hasMapping_ || source != currentPoseRoot_.Get()) AutoMapping(source);
  if (!currentPoseRoot_.Get()) return;
  const float r = weight * localRotationWeight;
  const float p = weight * localPositionWeight;
  auto pose = [&](Transform* bone, Vector3 position, Quaternion rotation) {
    // Blending starts from the bone's current rotation, so two calls at 0.5 with no reset between
    // go 75% of the way. The product is tested again because 0.1 * 0.1 = 0.01 falls below the
    // threshold.
    if (r > ApproxZero)
      bone->SetLocalRotation(r >= ApproxOne ? rotation : Quaternion::Lerp(bone->localRotation(), rotation, r));
    if (p > ApproxZero)
      bone->SetLocalPosition(p >= ApproxOne ? position : Vector3::Lerp(bone->localPosition(), position, p));
  };
  if (usingHandPoserTarget_) {
    for (const auto& [bone, finger] : pairMapByHandPoserTarget_) pose(bone, finger.localPosition, finger.localRotation);
  } else {
    for (const auto& [bone, from] : pairMap_)
      if (const Transform* t = from.Get()) pose(bone, t->localPosition(), t->localRotation());
  }
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::HandPoserTarget)
KORVANE_DEFINE_TYPE(Korvane::HandPoser)
