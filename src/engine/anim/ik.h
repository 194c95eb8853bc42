#pragma once
// Inverse kinematics for characters: a two-bone limb solver (an arm or a leg) and an aim
// solver that turns a weighted spine chain so that an aimed transform points at a target.
//
// Both are components that never solve on their own: their owner sets the goals and weights
// and calls Solve() at the point of its frame where the pose must change (after the
// animator has posed the bones). `fixTransforms` is kept for the content and changes
// nothing: the animator rewrites the bones every evaluation anyway.
//
// A solve that cannot work on its bones (a bone missing, two bones at the same place, a
// goal or target that is NaN or infinite) leaves the pose as it is, logs one warning per
// solver, and Solve() returns false; a solver never writes a NaN into a bone.

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

namespace engine {

// A chain of three bones (upper bone, middle bone, end bone: upper arm, forearm, hand).
// The end bone is pulled to the goal by `positionWeight` and turned to the goal's rotation
// by `rotationWeight`. The middle joint bends in the plane the limb has in its current pose;
// a bend goal moves that plane, by `bendGoalWeight`, to the one through the upper bone, the
// goal and the bend goal, with the middle joint on the bend goal's side. A goal out of reach
// stretches the limb straight toward it. Bone lengths are taken from the pose at each solve.
class LimbIK : public Behaviour {
  KORVANE_DECLARE_TYPE(LimbIK, Behaviour, "LimbIK")

 public:
  Ref<Transform> root;  // the transform the chain belongs to (not moved)
  Ref<Transform> bone1, bone2, bone3;
  Ref<Transform> target;  // when set, its pose replaces IKPosition and IKRotation
  Vector3 IKPosition{0, 0, 0};
  Quaternion IKRotation = Quaternion::identity;
  float positionWeight = 0;
  float rotationWeight = 0;
  Ref<Transform> bendGoal;
  float bendGoalWeight = 0;
  bool fixTransforms = true;

  void SetChain(Transform* upper, Transform* middle, Transform* end, Transform* chainRoot);
  // Solves once; false (and nothing moved) when the chain cannot be solved.
  bool Solve();

  static void DeclareFields(Fields<LimbIK>& f) {
    f.Field("root", &LimbIK::root)
        .Field("bone1", &LimbIK::bone1)
        .Field("bone2", &LimbIK::bone2)
        .Field("bone3", &LimbIK::bone3)
        .Field("target", &LimbIK::target)
        .Field("positionWeight", &LimbIK::positionWeight)
        .Field("rotationWeight", &LimbIK::rotationWeight)
        .Field("bendGoal", &LimbIK::bendGoal)
        .Field("bendGoalWeight", &LimbIK::bendGoalWeight)
        .Field("fixTransforms", &LimbIK::fixTransforms);
  }

 private:
  bool warned_ = false;
  void Warn(const char* why);
};

// Turns the bones of `bones` (root first) so that `aimTransform`'s `axis` (in its own space)
// points at `IKPosition`. Each bone takes its weight's share of the remaining turn, the bones
// in order, over a few passes (the last bone should weigh 1 for the aim to arrive).
// `positionWeight` scales the whole turn; `clampWeight` keeps the aim near the animated one:
// 0 lets it turn freely, 1 not at all, in between the aim turns by at most
// (1 - clampWeight) x 180 degrees away from the animated direction.
class AimIK : public Behaviour {
  KORVANE_DECLARE_TYPE(AimIK, Behaviour, "AimIK")

 public:
  struct Bone {
    Ref<Transform> transform;
    float weight = 1;
    static void DeclareFields(Fields<Bone>& f) { f.Field("transform", &Bone::transform).Field("weight", &Bone::weight); }
  };

  Ref<Transform> aimTransform;
  Vector3 axis{0, 0, 1};
  std::vector<Bone> bones;
  Vector3 IKPosition{0, 0, 0};
  Ref<Transform> target;  // when set, its position replaces IKPosition
  float positionWeight = 0;
  float clampWeight = 0.1f;
  int iterations = 3;
  bool fixTransforms = true;

  bool Solve();

  static void DeclareFields(Fields<AimIK>& f) {
    f.Field("aimTransform", &AimIK::aimTransform)
        .Field("axis", &AimIK::axis)
        .Field("bones", &AimIK::bones)
        .Field("target", &AimIK::target)
        .Field("positionWeight", &AimIK::positionWeight)
        .Field("clampWeight", &AimIK::clampWeight)
        .Field("iterations", &AimIK::iterations)
        .Field("fixTransforms", &AimIK::fixTransforms);
  }

 private:
  bool warned_ = false;
  std::vector<Quaternion> animated_;
  void Warn(const char* why);
};

}  // namespace engine
