#include "engine/anim/ik.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/debug.h"
#include "engine/math/mathf.h"

namespace engine {

namespace {

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(Quaternion q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }

constexpr float kTiny = 1e-5f;

// Any unit vector at right angles to `v` (v is not zero).
Vector3 AnyPerpendicular(Vector3 v) {
  const Vector3 other = std::fabs(v.y) < 0.9f * v.magnitude() ? Vector3::up : Vector3::right;
  return Vector3::Cross(v, other).normalized();
}

// The part of `v` at right angles to the unit vector `axis`, unit length; zero when none.
Vector3 Perpendicular(Vector3 v, Vector3 axis) {
  const Vector3 p = v - axis * Vector3::Dot(v, axis);
  const float m = p.magnitude();
  return m > kTiny ? p / m : Vector3{0, 0, 0};
}

// The rotation taking the frame (fromDir, fromSide) onto (toDir, toSide); the directions are
// unit vectors and each side is at right angles to its direction.
Quaternion FrameTurn(Vector3 fromDir, Vector3 fromSide, Vector3 toDir, Vector3 toSide) {
  const Quaternion from = Quaternion::LookRotation(fromDir, fromSide);
  const Quaternion to = Quaternion::LookRotation(toDir, toSide);
  return to * Quaternion::Inverse(from);
}

}  // namespace

void LimbIK::Warn(const char* why) {
  if (warned_) return;
  warned_ = true;
  Debug::LogWarning(std::string("LimbIK on '") + name() + "': " + why + "; the limb is left as animated");
}

void LimbIK::SetChain(Transform* upper, Transform* middle, Transform* end, Transform* chainRoot) {
  bone1 = upper;
  bone2 = middle;
  bone3 = end;
  root = chainRoot;
}

bool LimbIK::Solve() {
  Transform* a = bone1.Get();
  Transform* b = bone2.Get();
  Transform* c = bone3.Get();
  if (!a || !b || !c) {
    Warn("a bone of the chain is missing");
    return false;
  }
  const float w = Mathf::Clamp01(positionWeight);
  const float rw = Mathf::Clamp01(rotationWeight);
  if (w <= 0 && rw <= 0) return true;

  Vector3 goalPosition = IKPosition;
  Quaternion goalRotation = IKRotation;
  if (Transform* t = target.Get()) {
    goalPosition = t->position();
    goalRotation = t->rotation();
  }
  if (!Finite(goalPosition) || !Finite(goalRotation) || !std::isfinite(w) || !std::isfinite(rw)) {
    Warn("the goal is NaN or infinite");
    return false;
  }

  if (w > 0) {
    const Vector3 pa = a->position(), pb = b->position(), pc = c->position();
    const float l1 = Vector3::Distance(pa, pb);
    const float l2 = Vector3::Distance(pb, pc);
    if (l1 < kTiny || l2 < kTiny) {
      Warn("a bone has zero length");
      return false;
    }
    const Vector3 goal = Vector3::Lerp(pc, goalPosition, w);
    Vector3 toGoal = goal - pa;
    float d = toGoal.magnitude();
    const Vector3 upperDir = (pb - pa) / l1;
    const Vector3 axis = d > kTiny ? toGoal / d : upperDir;
    if (d <= kTiny) d = kTiny;

    // The side the middle joint bends to: the current pose's, turned toward the bend goal's.
    Vector3 side = Perpendicular(pb - pa, axis);
    if (side.sqrMagnitude() == 0) side = Perpendicular(pb - pc, axis);
    if (side.sqrMagnitude() == 0) side = Perpendicular(AnyPerpendicular(axis), axis);
    const float gw = Mathf::Clamp01(bendGoalWeight);
    if (Transform* g = bendGoal.Get(); g && gw > 0 && Finite(g->position())) {
      const Vector3 goalSide = Perpendicular(g->position() - pa, axis);
      if (goalSide.sqrMagnitude() > 0) {
        const Vector3 blended = Perpendicular(Vector3::Slerp(side, goalSide, gw), axis);
        side = blended.sqrMagnitude() > 0 ? blended : goalSide;
      }
    }

    // The middle joint by the law of cosines; out of reach the limb lies straight.
    const float reach = std::min(d, l1 + l2);
    const float along = Mathf::Clamp((l1 * l1 - l2 * l2 + reach * reach) / (2 * reach), -l1, l1);
    const float out = std::sqrt(std::max(0.0f, l1 * l1 - along * along));
    const Vector3 middle = pa + axis * along + side * out;

    // Turn the upper bone so that it points at the new middle joint with the bend plane's
    // side where it should be, then the middle bone at the goal.
    const Vector3 newUpperDir = (middle - pa).normalized();
    const Vector3 fromSide = Perpendicular(pc - pa, upperDir);
    const Vector3 toSide = Perpendicular(goal - pa, newUpperDir);
    Quaternion turn;
    if (fromSide.sqrMagnitude() > 0 && toSide.sqrMagnitude() > 0 && d > kTiny) {
      turn = FrameTurn(upperDir, fromSide, newUpperDir, toSide);
    } else {
      turn = Quaternion::FromToRotation(upperDir, newUpperDir);
    }
    a->SetRotation(turn * a->rotation());
    const Vector3 nb = b->position(), nc = c->position();
    if ((nc - nb).sqrMagnitude() > kTiny * kTiny && (goal - nb).sqrMagnitude() > kTiny * kTiny)
      b->SetRotation(Quaternion::FromToRotation(nc - nb, goal - nb) * b->rotation());
  }
  if (rw > 0) c->SetRotation(rw >= 1 ? goalRotation : Quaternion::Slerp(c->rotation(), goalRotation, rw));
  return true;
}

void AimIK::Warn(const char* why) {
  if (warned_) return;
  warned_ = true;
  Debug::LogWarning(std::string("AimIK on '") + name() + "': " + why + "; the spine is left as animated");
}

bool AimIK::Solve() {
  Transform* aimed = aimTransform.Get();
  if (!aimed) {
    Warn("the aimed transform is missing");
    return false;
  }
  const float w = Mathf::Clamp01(positionWeight);
  if (!std::isfinite(positionWeight) || !std::isfinite(clampWeight)) {
    Warn("a weight is NaN or infinite");
    return false;
  }
  if (w <= 0) return true;
  const Vector3 targetPosition = target.Get() ? target.Get()->position() : IKPosition;
  if (!Finite(targetPosition)) {
    Warn("the target is NaN or infinite");
    return false;
  }
  if (axis.sqrMagnitude() < kTiny * kTiny) {
    Warn("the aim axis is zero");
    return false;
  }
  const float clamp = Mathf::Clamp01(clampWeight);
  if (clamp >= 1) return true;

  // The direction to aim along, limited around the animated aim.
  const Vector3 animated = (aimed->rotation() * axis).normalized();
  Vector3 toTarget = targetPosition - aimed->position();
  if (toTarget.magnitude() < kTiny) return true;
  toTarget = toTarget.normalized();
  const float limit = (1 - clamp) * 180.0f;
  const float angle = Vector3::Angle(animated, toTarget);
  Vector3 wanted = toTarget;
  if (angle > limit && angle > 0) wanted = Vector3::Slerp(animated, toTarget, limit / angle).normalized();
  // Aim at a point along the wanted direction as far away as the target.
  const float distance = Vector3::Distance(targetPosition, aimed->position());
  const Vector3 point = aimed->position() + wanted * distance;

  // Solve fully, then blend every bone from its animated rotation by the weight, so that
  // the weight scales the turn however many passes the solve took.
  const int passes = std::clamp(iterations, 1, 10);
  animated_.clear();
  for (const Bone& bone : bones) animated_.push_back(bone.transform.Get() ? bone.transform.Get()->rotation() : Quaternion::identity);
  for (int pass = 0; pass < passes; ++pass) {
    // Done once the aim is on the point (within about 0.05 degrees).
    if (pass > 0) {
      const Vector3 current = (aimed->rotation() * axis).normalized();
      const Vector3 desired = (point - aimed->position()).normalized();
      if (Vector3::Dot(current, desired) > 0.9999996f) break;
    }
    for (const Bone& bone : bones) {
      Transform* t = bone.transform.Get();
      const float bw = Mathf::Clamp01(bone.weight);
      if (!t || !(bw > 0)) continue;
      const Vector3 current = aimed->rotation() * axis;
      const Vector3 desired = point - aimed->position();
      if (desired.magnitude() < kTiny) continue;
      const Quaternion full = Quaternion::FromToRotation(current, desired);
      const Quaternion turn = bw >= 1 ? full : Quaternion::Slerp(Quaternion::identity, full, bw);
      const Quaternion next = turn * t->rotation();
      if (Finite(next)) t->SetRotation(next);
    }
  }
  if (w < 1) {
    for (std::size_t i = 0; i < bones.size(); ++i)
      if (Transform* t = bones[i].transform.Get()) t->SetRotation(Quaternion::Slerp(animated_[i], t->rotation(), w));
  }
  return true;
}

}  // namespace engine

KORVANE_DEFINE_TYPE(engine::LimbIK)
KORVANE_DEFINE_TYPE(engine::AimIK)
