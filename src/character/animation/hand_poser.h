#pragma once
// HandPoser: bends a hand's fingers into a grip. It sits on the hand bone, knows the finger
// bones below it by name, and copies local rotations (and, by localPositionWeight, local
// positions) onto them from a pose source: a copy of the finger hierarchy placed on the
// weapon (same bone names), or a HandPoserTarget record of finger poses on that source. The
// mapping is rebuilt only when the source changes between two Apply calls. Weights of 0.985
// or more copy exactly; 0.015 or less change nothing.
//
// Finger records are keyed by a 32-bit identity: the FNV-1a hash of the bone name (the
// animator's string hash), or the name's value when the name is a decimal integer (the names
// the reverse conversion writes). A hand bone is always looked up by its name's hash.

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"

namespace Korvane {

struct HandPoserFinger {
  int index = 0;
  int parentIndex = -1;
  int32_t fingerHashCode = 0;
  engine::Vector3 localPosition{0, 0, 0};
  engine::Quaternion localRotation = engine::Quaternion::identity;
  static void DeclareFields(engine::Fields<HandPoserFinger>& f) {
    f.Field("index", &HandPoserFinger::index)
        .Field("parentIndex", &HandPoserFinger::parentIndex)
        .Field("fingerHashCode", &HandPoserFinger::fingerHashCode)
        .Field("localPosition", &HandPoserFinger::localPosition)
        .Field("localRotation", &HandPoserFinger::localRotation);
  }
};

// The identity of a finger bone made from a transform's name (see above).
int32_t FingerHashCodeOfName(std::string_view name);

class HandPoserTarget : public engine::Component {
  KORVANE_DECLARE_TYPE(HandPoserTarget, engine::Component, "Korvane.HandPoserTarget")

 public:
  std::vector<HandPoserFinger> handPoserFingers;

  // Once: the lookup by identity, a later record of an identity replacing an earlier one.
  void Initialize();
  bool initialized() const { return initialized_; }
  // False, with a zeroed record, for an unknown identity.
  bool GetHandPoserFinger(int32_t fingerHashCode, HandPoserFinger& finger);
  // Set-up: the records of this object's descendants, depth first in pre-order.
  void ConvertChildTransformsToHandPoserFingers();
  // Set-up: the reverse; one new object per record, named by its identity in decimal.
  void ConvertHandPoserFingersToChildTransforms();

  static void DeclareFields(engine::Fields<HandPoserTarget>& f) {
    f.Field("handPoserFingers", &HandPoserTarget::handPoserFingers);
  }

 private:
  bool initialized_ = false;
  std::unordered_map<int32_t, HandPoserFinger> handPoserFingersDict_;
};

class HandPoser : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(HandPoser, engine::Behaviour, "Korvane.HandPoser")

 public:
  static constexpr float ApproxZero = 0.015f;
  static constexpr float ApproxOne = 0.985f;

  engine::Ref<engine::Transform> poseRoot;
  float weight = 1;
  float localRotationWeight = 1;
  float localPositionWeight = 0;
  std::vector<engine::Ref<engine::Transform>> ignoredTransforms;

  void AutoMapping(engine::Transform* source);
  void Apply();

  bool usingHandPoserTarget() const { return usingHandPoserTarget_; }
  engine::Transform* currentPoseRoot() const { return currentPoseRoot_.Get(); }
  const std::vector<engine::Transform*>& bones() const { return bones_; }
  std::size_t mappedCount() const { return usingHandPoserTarget_ ? pairMapByHandPoserTarget_.size() : pairMap_.size(); }

  static void DeclareFields(engine::Fields<HandPoser>& f) {
    f.Field("poseRoot", &HandPoser::poseRoot)
        .Field("weight", &HandPoser::weight)
        .Field("localRotationWeight", &HandPoser::localRotationWeight)
        .Field("localPositionWeight", &HandPoser::localPositionWeight)
        .Field("ignoredTransforms", &HandPoser::ignoredTransforms);
  }

 protected:
  void Awake() override;

 private:
  void Collect(engine::Transform* parent);
  bool Ignored(const engine::Transform* t) const;

  bool usingHandPoserTarget_ = false;
  engine::Ref<engine::Transform> currentPoseRoot_;
  bool hasMapping_ = false;
  std::vector<engine::Transform*> bones_;
  std::unordered_map<std::string, engine::Transform*> boneMap_;
  std::vector<std::pair<engine::Transform*, engine::Ref<engine::Transform>>> pairMap_;
  std::vector<std::pair<engine::Transform*, HandPoserFinger>> pairMapByHandPoserTarget_;
};

}  // namespace Korvane
