/*
 * Turns the tagged animation states of layer 0 into an exact body pose for a soldier using cover.
 * A snapshot of the layer is taken first, and each placement derives one progress value from it,
 * which then drives both position and yaw. Nothing is stored between calls, so equal settings and
 * input give an equal pose. When no matching state plays, going into cover counts as finished,
 * while the two aiming placements fall back to the resting state.
 */
#include "ai/soldiers/soldier_cover_placement.h"

#include <cmath>

#include "character/animation/animator_info_manager.h"
#include "character/animation/hash.h"
#include "engine/math/mathf.h"
#include "foundation/math_utility.h"

namespace Korvane {

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;

// The next state is filled in only during a transition, so readers must check inTransition before
// using it.
CoverPlacementLayer CoverPlacementLayer::Read(const AnimatorInfoManager* cache) {
  CoverPlacementLayer l;
  if (!cache || cache->layerCount() == 0) return l;
  l.current = cache->GetCurrentStateSnapshot(0);
  l.inTransition = cache->IsInTransition(0);
  if (l.inTransition) l.next = cache->GetNextStateSnapshot(0);
  return l;
}

// With the window 0 to 0.3, a normalized time of 0.15 gives 0.5. A reversed window such as 1 to
// 0.1 gives 1 at time 0.1 and falls to 0 at time 1, which is how exits run backward.
std::optional<float> CoverPlacementLayer::Progress(int32_t tag, float initial, float final) const {
  if (inTransition && next.tagHash == tag) return Mathf::InverseLerp(initial, final, next.normalizedTime);
  if (current.tagHash == tag) return Mathf::InverseLerp(initial, final, current.normalizedTime);
  return std::nullopt;
}

float SoldierCoverPlacementMath::Yaw(Quaternion rotation) { return rotation.eulerAngles().y; }

// Dropping the height keeps the body upright on sloped directions; a purely vertical or zero
// direction has no heading left, hence the identity.
Quaternion SoldierCoverPlacementMath::LookAlong(Vector3 direction) {
  direction.y = 0;
  return direction.sqrMagnitude() > 0 ? Quaternion::LookRotation(direction) : Quaternion::identity;
}

Quaternion SoldierCoverPlacementMath::DirectedYaw(float a, float b, float t, bool clockwise) {
  return Quaternion::Euler(0, Utilities::MathUtility::LerpAngle(a, b, t, clockwise), 0);
}

CoverPose SoldierCoverPlacementMath::IntoCover(const SoldierCoverPlacementSettings& s, const CoverPlacementInput& in) {
  // Without the tag the progress is 1, so a soldier already settled is held exactly on the cover
  // point.
  const float t = in.layer.Progress(Hash::goingToCoverTag, s.goingToCoverTiming.initialTime, s.goingToCoverTiming.finalTime)
                      .value_or(1.0f);
  CoverPose pose;
  pose.position = Vector3::Lerp(in.coveringStartPos, in.coveringPosition, t);
  const Quaternion target = LookAlong(in.coveringForward * -1.0f);
  pose.rotation = target;
  if (t < 1) {
    // Only the turn goes through the curve; the position above follows t directly. A weight of
    // exactly 1 keeps the target rotation as it is. Within 5 degrees of the target Slerp takes the
    // shorter way, since a one-way turn from 92 to 90 could otherwise run through 358 degrees.
    const float w = Mathf::Clamp01(s.goingToCoverRotationWeightMapping.Evaluate(t));
    if (w != 1) {
      // Both yaws in 0..360, compared without wrapping round.
      if (std::abs(Yaw(in.bodyRotation) - Yaw(target)) < 5)
        pose.rotation = Quaternion::Slerp(in.coveringStartRot, target, w);
      else
        pose.rotation = DirectedYaw(Yaw(in.coveringStartRot), Yaw(target), w, in.rotateClockwisely);
    }
  }
  return pose;
}

CoverPose SoldierCoverPlacementMath::CoverEdgeAiming(const SoldierCoverPlacementSettings& s,
                                                     const CoverPlacementInput& in) {
  const CoverPlacementLayer& l = in.layer;
  // Going out is asked before coming back; with the default window 0.1 to 1, a normalized time of
  // 0.55 puts the soldier half way out.
  std::optional<float> t = l.Progress(Hash::goingToCoverEdgeAimTag, s.initialNormalizedTimeOfGoingToCoverEdgeAim,
                                      s.finalNormalizedTimeOfGoingToCoverEdgeAim);
  if (!t)
    t = l.Progress(Hash::exitingCoverEdgeAimTag, s.finalNormalizedTimeOfExitingCoverEdgeAim,
                   s.initialNormalizedTimeOfExitingCoverEdgeAim);
  // Between the two moves the state at rest decides: fully out while aiming, fully in otherwise.
  if (!t) t = l.current.tagHash == Hash::coverEdgeAimTag ? 1.0f : 0.0f;
  CoverPose pose;
  pose.position = Vector3::Slerp(in.coveringPosition, in.coverEdgeAimingPosition, *t);
  pose.rotation = DirectedYaw(Yaw(LookAlong(in.coveringForward * -1.0f)), Yaw(LookAlong(in.coverEdgeAimingForward)), *t,
                              in.rotateClockwisely);
  return pose;
}

CoverPose SoldierCoverPlacementMath::CrouchCoverAimingUp(const SoldierCoverPlacementSettings& s,
                                                         const CoverPlacementInput& in) {
  const CoverPlacementLayer& l = in.layer;
  std::optional<float> t = l.Progress(Hash::goingToCrouchCoverAimUpTag, s.initialNormalizedTimeOfGoingToCrouchCoverAimUp,
                                      s.finalNormalizedTimeOfGoingToCrouchCoverAimUp);
  if (!t)
    t = l.Progress(Hash::exitingCrouchCoverAimUpTag, s.finalNormalizedTimeOfExitingCrouchCoverAimUp,
                   s.initialNormalizedTimeOfExitingCrouchCoverAimUp);
  // This second way down has its own window. By default it is read from 0.75 to 0.1, so time 0.425
  // gives 0.5 and the turn is over at 0.75.
  if (!t)
    t = l.Progress(Hash::exitingCrouchCoverAimUpInAlternateDirectionTag,
                   s.finalNormalizedTimeOfExitingCrouchCoverAimUpInAlternateDirection,
                   s.initialNormalizedTimeOfExitingCrouchCoverAimUpInAlternateDirection);
  if (!t) t = l.current.tagHash == Hash::crouchCoverAimUpTag ? 1.0f : 0.0f;
  CoverPose pose;
  pose.position = in.coveringPosition;
  // The position stays fixed and only the yaw changes. The two headings are opposite, so both ways
  // round are equally long and rotateClockwisely alone picks the side.
  pose.rotation = DirectedYaw(Yaw(LookAlong(in.coveringForward * -1.0f)), Yaw(LookAlong(in.coveringForward)), *t,
                              in.rotateClockwisely);
  return pose;
}

}  // namespace Korvane
