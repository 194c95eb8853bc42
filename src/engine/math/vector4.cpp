/*
 * Two operations built on the header's inline arithmetic, each guarding its division against a
 * zero length.
 */
#include "engine/math/vector4.h"

#include "engine/math/mathf.h"

namespace engine {

Vector4 Vector4::MoveTowards(Vector4 current, Vector4 target, float maxDistanceDelta) {
  const Vector4 toTarget = target - current;
  const float sqrDistance = toTarget.sqrMagnitude();
  // Equal points return before the division by zero below; a negative delta skips the snap and
  // moves away from the target.
  if (sqrDistance == 0.0f ||
      (maxDistanceDelta >= 0.0f && sqrDistance <= maxDistanceDelta * maxDistanceDelta)) {
    return target;
  }
  return current + toTarget / std::sqrt(sqrDistance) * maxDistanceDelta;
}

Vector4 Vector4::Project(Vector4 a, Vector4 b) {
  const float sqrLength = b.sqrMagnitude();
  if (sqrLength < Mathf::Epsilon) return zero;
  return b * (Dot(a, b) / sqrLength);
}

}  // namespace engine
