// The computer-driven soldier in cover: when it raises its aim over the cover, leans out at
// an edge or rises from a crouching cover, when it turns its back the other way, which throw
// it takes from cover, and whether it may shoot or leave the cover now.
//
// The angles come from the covering info: θ is the heading of the wanted face direction in
// the cover's frame (-180..180), d the same seen from the side the soldier faces along the
// cover (−θ facing left), a the full circle of θ (0..360, mirrored facing left).

#include <algorithm>
#include <cmath>

#include "ai/soldiers/agent_soldier_animator.h"
#include "character/animation/hash.h"
#include "character/animation/soldier_animation_steps.h"
#include "character/player/action_manager.h"
#include "character/player/soldier_action.h"
#include "engine/core/time.h"
#include "engine/math/mathf.h"

namespace Korvane {

using engine::Mathf;
using engine::Vector3;

// Returns θ, measured from the cover's local z axis towards x: a direction of (1, 0, 0) gives 90
// and (-1, 0, 0) gives -90. Without covering info it gives 0, which lies inside the aiming ranges
// below, so the callers that grant something test coveringInfo_ themselves.
float AgentSoldierAnimator::FaceAngle() const {
  if (!coveringInfo_) return 0;
  const Vector3 f = coveringInfo_->coveringLocalFaceDirection();
  return std::atan2(f.x, f.z) * Mathf::Rad2Deg;
}

// Mirrors θ so that one pair of limits serves both sides: facing left with θ = -40 gives 40, the
// same as facing right with θ = 40.
float AgentSoldierAnimator::SideAngle() {
  const float theta = FaceAngle();
  return animatorStateCheck.IsCoveringFacingLeft() ? -theta : theta;
}

// With θ = -40 the result is 320 facing right and 40 facing left. Straight ahead is 0 facing right
// but 360 facing left, so a range test on this angle has to treat both ends of the circle as
// ahead.
float AgentSoldierAnimator::FullCircleAngle() {
  float a = FaceAngle();
  if (a < 0) a += 360;
  return animatorStateCheck.IsCoveringFacingLeft() ? 360 - a : a;
}

bool AgentSoldierAnimator::CoverAimLayerAbove(float threshold) const {
  return LayerWeight(coverAimingRightLayerIndex_) > threshold || LayerWeight(coverAimingLeftLayerIndex_) > threshold;
}

bool AgentSoldierAnimator::CanCoverAim() { return animatorStateCheck.CanCoverAim(); }

// Any weight above zero counts, so this stays true while the layers are still fading out.
bool AgentSoldierAnimator::CoverAiming() const { return CoverAimLayerAbove(0); }

// ---- raising the aim

bool AgentSoldierAnimator::HandleCoverAiming(float deltaTime, bool tryCoverAiming) {
  engine::Animator* an = cAnimator_.Get();
  std::shared_ptr<AnimatorInfoManager> cache = animatorStateCheck.cAnimatorInfoManager();
  if (!an || !cache || cache->layerCount() == 0 || !coveringInfo_) return false;
  // The weight and both timers are members because they must last from one update to the next. The
  // two lean-out and rise checks go in as callables, to be asked from within the shared step.
  return SoldierAnimation::HandleCoverAiming(
      *an, animatorStateCheck, *cache, FullCircleAngle(),
      SoldierAnimation::CoverAimSettingsOf(*this, reloadingLayerIndex_),
      {coverAimWeight, disableCoverAimTimer_, coverAimWeightSmoothTimer_}, deltaTime, tryCoverAiming,
      [this] { return CanCoverEdgeAiming(); }, [this] { return CanCrouchCoverAimingUp(); });
}

// Needs both cover-aiming layers; with either index unresolved (-1) nothing is written.
void AgentSoldierAnimator::UpdateCoverAimingState() {
  engine::Animator* a = cAnimator_.Get();
  std::shared_ptr<AnimatorInfoManager> cache = animatorStateCheck.cAnimatorInfoManager();
  if (!a || !cache || cache->layerCount() == 0 || coverAimingRightLayerIndex_ < 0 || coverAimingLeftLayerIndex_ < 0)
    return;
  SoldierAnimation::UpdateCoverAimingLayers(*a, *cache, rightCoveringStates, leftCoveringStates, nonCoveringStates,
                                            coverAimWeight, coverAimingRightLayerIndex_, coverAimingLeftLayerIndex_);
}

// ---- lean-out at an edge

bool AgentSoldierAnimator::CanCoverEdgeAiming() {
  CharacterAnimatorStateCheck& c = animatorStateCheck;
  std::shared_ptr<AnimatorInfoManager> cache = c.cAnimatorInfoManager();
  if (!coveringInfo_ || !cache || cache->layerCount() == 0) return false;
  const bool edgeAiming = c.CoverEdgeAiming();
  if (coveringInfo_->crouchCovering() || c.ThrowingGrenade()) return false;
  // Having reached an edge matters only for starting; a lean-out under way is not ended by this
  // test.
  if (!edgeAiming && !coveringInfo_->reachedLeftCoverEdge() && !coveringInfo_->reachedRightCoverEdge()) return false;
  const bool coverIdle = cache->GetCurrentStateSnapshot(0).tagHash == Hash::coverIdleTag;
  if (!coverIdle && !c.InCoverLocomotion() && !edgeAiming) return false;
  if (edgeAiming) {
    const float d = SideAngle();
    return -90 <= d && d <= coverEdgeAimingAngleLimitWhenCoverEdgeAiming;
  }
  // The range is symmetric, so θ needs no mirroring here.
  return std::abs(FaceAngle()) <= coverEdgeAimingAngleLimitWhenNotCoverEdgeAiming;
}

// Both flags are cleared first, so a refusal leaves neither set and a success leaves exactly one.
// The check accepts either reached edge and does not compare it with rightCoverEdge, so the caller
// must pass the matching side.
bool AgentSoldierAnimator::HandleCoverEdgeAiming(bool tryCoverEdgeAiming, bool rightCoverEdge) {
  engine::Animator* a = cAnimator_.Get();
  if (!a) return false;
  a->SetBool(Hash::leftCoverEdgeAimBool, false);
  a->SetBool(Hash::rightCoverEdgeAimBool, false);
  if (!tryCoverEdgeAiming || !CanCoverEdgeAiming() || !coveringInfo_ || coveringInfo_->crouchCovering()) return false;
  a->SetBool(Hash::rightCoverEdgeAimBool, rightCoverEdge);
  a->SetBool(Hash::leftCoverEdgeAimBool, !rightCoverEdge);
  return true;
}

void AgentSoldierAnimator::HandleCoverEdgeAiming(bool tryCoverEdgeAiming) {
  engine::Animator* a = cAnimator_.Get();
  if (!a) return;
  CharacterAnimatorStateCheck& c = animatorStateCheck;
  const float now = engine::Time::time();
  // The deadline is pushed ahead until the edge-aim state is reached exactly, and only then runs
  // down. With the default 0.3 s, a state last seen as not reached at 10.0 cannot be cancelled
  // before 10.3, so the lean-out is not broken off on its way in.
  if (!c.CoverEdgeAimingExact()) disableCoverEdgeAimTimer_ = now + disableCoverEdgeAimTime;
  // Must come after the line above: reloading drops the hold, so a lean-out that is no longer
  // wanted or allowed can end at once.
  if (c.Reloading()) disableCoverEdgeAimTimer_ = 0;
  if (now > disableCoverEdgeAimTimer_ && (!tryCoverEdgeAiming || !CanCoverEdgeAiming())) {
    a->SetBool(Hash::leftCoverEdgeAimBool, false);
    a->SetBool(Hash::rightCoverEdgeAimBool, false);
  }
}

// ---- aiming up from a crouching cover

bool AgentSoldierAnimator::CanCrouchCoverAimingUp() {
  CharacterAnimatorStateCheck& c = animatorStateCheck;
  std::shared_ptr<AnimatorInfoManager> cache = c.cAnimatorInfoManager();
  if (!coveringInfo_ || !cache || cache->layerCount() == 0) return false;
  const bool aimingUp = c.CrouchCoverAimingUp();
  if (c.ThrowingGrenade() || (!coveringInfo_->crouchCovering() && !aimingUp)) return false;
  const std::int32_t tag = cache->GetCurrentStateSnapshot(0).tagHash;
  if (tag != Hash::coverIdleTag && !c.InCoverLocomotion() && !aimingUp && tag != Hash::exitingCoverEdgeAimTag)
    return false;
  const float d = SideAngle();
  if (aimingUp)
    return -crouchCoverAimingUpAngleEndingLimitWhenCrouchCoverAimingUp <= d &&
           d <= crouchCoverAimingUpAngleStartingLimitWhenCrouchCoverAimingUp;
  const bool facingSideEdge =
      c.IsCoveringFacingLeft() ? coveringInfo_->reachedLeftCoverEdge() : coveringInfo_->reachedRightCoverEdge();
  // At the edge on the faced side the upper limit shrinks to the lean-out's starting limit. By
  // default d = 70 lets the soldier rise in mid-cover but not at that edge.
  const float upper = facingSideEdge ? coverEdgeAimingAngleLimitWhenNotCoverEdgeAiming
                                     : crouchCoverAimingUpAngleStartingLimitWhenNotCrouchCoverAimingUp;
  return -crouchCoverAimingUpAngleEndingLimitWhenNotCrouchCoverAimingUp <= d && d <= upper;
}

bool AgentSoldierAnimator::HandleCrouchCoverAimingUp(bool tryCrouchCoverAimingUp) {
  engine::Animator* a = cAnimator_.Get();
  if (!a || !coveringInfo_) return false;
  return SoldierAnimation::HandleCrouchCoverAimingUp(
      *a, animatorStateCheck, coveringInfo_->crouchCovering(), tryCrouchCoverAimingUp,
      [&] { return CanCrouchCoverAimingUp(); }, /*keepWhileTrying=*/true, SideAngle(),
      crouchCoverAimingUpAngleEndingLimitWhenCrouchCoverAimingUp, disableCoverAimUpTime, disableCoverAimUpTimer_);
}

// ---- turning the back

bool AgentSoldierAnimator::ShouldForceChangingFaceDirection(float startingLimit, float endingLimit,
                                                            bool& forceFacingRight) const {
  // Passes θ unmirrored, because the answer names a side of the cover and not one relative to the
  // current facing.
  return SoldierAnimation::ShouldForceChangingFaceDirection(FaceAngle(), startingLimit, endingLimit, forceFacingRight);
}

void AgentSoldierAnimator::HandleCoverFaceDirection() {
  engine::Animator* a = cAnimator_.Get();
  std::shared_ptr<AnimatorInfoManager> cache = animatorStateCheck.cAnimatorInfoManager();
  if (!a) return;
  // Cleared on each call before anything is tested, so the request lasts only while its conditions
  // hold. The side flag is written only along with a new request and otherwise keeps its last
  // value.
  a->SetBool(Hash::forceChangingFaceDirectionBool, false);
  if (!cache || cache->layerCount() == 0) return;
  const bool coverIdle = cache->GetCurrentStateSnapshot(0).tagHash == Hash::coverIdleTag;
  bool right = false;
  // No turn is requested while a cover-aiming layer has any weight, which includes the fade-out.
  if ((coverIdle || animatorStateCheck.InCoverLocomotion()) && !CoverAiming() &&
      ShouldForceChangingFaceDirection(forceFacingStartingLimit, forceFacingEndingLimit, right)) {
    a->SetBool(Hash::forceChangingFaceDirectionBool, true);
    a->SetBool(Hash::isForcedFacingRightBool, right);
  }
}

// ---- grenades from cover

bool AgentSoldierAnimator::HandleThrowingGrenadeWhenCovering(bool tryToThrowGrenade) {
  CharacterAnimatorStateCheck& c = animatorStateCheck;
  if (ActionInProgress() || !c.Covering() || !tryToThrowGrenade || !c.CanThrowGrenade() || !coveringInfo_) return false;
  const bool facingLeft = c.IsCoveringFacingLeft();
  const float a = FullCircleAngle();
  // The limit of 185 keeps the faced side until 5 degrees past straight behind. Facing right with
  // θ = -176 gives a = 184, still right; facing left with θ = 176 also gives 184, still left. The
  // flag is set before a throw is chosen, even if none follows.
  if (engine::Animator* an = cAnimator_.Get()) an->SetBool(Hash::isCoverAimingRightBool, facingLeft ? a > 185 : a < 185);
  const bool right = coveringInfo_->reachedRightCoverEdge() && !facingLeft;
  const bool left = coveringInfo_->reachedLeftCoverEdge() && facingLeft;
  if ((right || left) && CanCoverEdgeAiming())
    return TakeAction(static_cast<int>(right ? SoldierAction::ThrowGrenadeFromCoverRight
                                             : SoldierAction::ThrowGrenadeFromCoverLeft));
  if (CanCrouchCoverAimingUp()) return TakeAction(static_cast<int>(SoldierAction::ThrowGrenadeFromCoverUp));
  // By default θ = 100 or -100 (a = 100 or 260) allows this throw, while θ = 20 is too far forward
  // and ends in false.
  if (throwingGrenadeWhenCoveringAngleLimitMin < a && a < throwingGrenadeWhenCoveringAngleLimitMax)
    return TakeAction(static_cast<int>(SoldierAction::ThrowGrenadeWhenCovering));
  return false;
}

// ---- shooting and leaving

bool AgentSoldierAnimator::CanShoot(bool aiming, bool allowShootingWhenSprinting) {
  CharacterAnimatorStateCheck& c = animatorStateCheck;
  if (c.ThrowingGrenade() || c.GoingToCover() || c.SwitchingWeapon() || c.MeleeAttacking() || c.Reloading() ||
      c.Evading())
    return false;
  if (c.Sprinting()) return allowShootingWhenSprinting;
  if (c.InLocomotion()) return true;
  // Comes before the transition test, so a raised cover aim may shoot while the base layer is
  // blending. When aiming, any weight is enough; otherwise a layer must be almost fully up, above
  // 0.95.
  if (CoverAimLayerAbove(aiming ? 0.0f : 0.95f)) return true;
  std::shared_ptr<AnimatorInfoManager> cache = c.cAnimatorInfoManager();
  if (!cache || cache->layerCount() == 0 || cache->IsInTransition(0)) return false;
  const std::int32_t tag = cache->GetCurrentStateSnapshot(0).tagHash;
  return tag == Hash::coverEdgeAimTag || tag == Hash::crouchCoverAimUpTag;
}

// Leaving is allowed straight from a lean-out or a raised aim as well as from idling or moving in
// cover, but only once the base layer has settled, since the tag read below is that of the current
// state alone.
bool AgentSoldierAnimator::CanExitCover() {
  CharacterAnimatorStateCheck& c = animatorStateCheck;
  if (c.ThrowingGrenade() || c.ExitingCover()) return false;
  std::shared_ptr<AnimatorInfoManager> cache = c.cAnimatorInfoManager();
  if (!cache || cache->layerCount() == 0 || cache->IsInTransition(0)) return false;
  const std::int32_t tag = cache->GetCurrentStateSnapshot(0).tagHash;
  return tag == Hash::coverIdleTag || tag == Hash::coverLocomotionTag || tag == Hash::coverEdgeAimTag ||
         tag == Hash::crouchCoverAimUpTag;
}

}  // namespace Korvane
