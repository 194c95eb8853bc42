// The soldier in cover: when it aims over the cover, peeks past an edge or rises over a low
// cover, when it turns to face the other way and how it throws from cover; the matching that
// carries the body along a vault or climb and places it on the cover; and the aim-target
// correction that keeps the aim on the cover's side while leaving it or peeking.

#include <algorithm>
#include <cmath>
#include <limits>

#include "character/animation/hash.h"
#include "character/animation/soldier_animator.h"
#include "engine/core/time.h"
#include "engine/math/mathf.h"
#include "foundation/math_utility.h"

namespace Korvane {

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;
using Utilities::MathUtility;

namespace {

// Heading in degrees measured from +z towards +x: a forward of (1, 0, 0) gives atan2(1, 0) = 90.
// The result lies between -180 and 180, so differences between two headings need
// Mathf::DeltaAngle, not a plain subtraction.
float Yaw(Quaternion q) {
  const Vector3 f = q * Vector3::forward;
  return std::atan2(f.x, f.z) * Mathf::Rad2Deg;
}

// Dropping the height keeps the body upright on a sloping target. A vertical or zero direction
// leaves nothing to look along, hence the identity fallback.
Quaternion LookAlong(Vector3 direction) {
  direction.y = 0;
  return direction.sqrMagnitude() > 0 ? Quaternion::LookRotation(direction) : Quaternion::identity;
}

Vector3 TurnedAboutUp(Vector3 v, float degrees) { return Quaternion::AngleAxis(degrees, Vector3::up) * v; }

// The horizontal right of a horizontal direction.
Vector3 RightOf(Vector3 f) { return {f.z, 0, -f.x}; }

bool Tagged(int32_t tag, std::initializer_list<int32_t> tags) {
  return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

}  // namespace

// The covering info is kept as a bare pointer, so it must stay valid for as long as it is set
// here. Null is accepted: the cover methods then do nothing or answer false. An empty placement
// makes OnAnimatorMatching return false for its state, and an empty edge check keeps a lean from
// starting.
void SoldierAnimator::SetupCoverAnimator(ISoldierCoveringInfo* coveringInfo, CoverPlacement moveToCoverPosRot,
                                         CoverPlacement moveToCoverEdgeAimingPosRot,
                                         CoverEdgeAimingPointCheck checkForCoverEdgeAimingPoint,
                                         CoverPlacement moveToCrouchCoverAimingUpPosRot) {
  coveringInfo_ = coveringInfo;
  moveToCoverPosRot_ = std::move(moveToCoverPosRot);
  moveToCoverEdgeAimingPosRot_ = std::move(moveToCoverEdgeAimingPosRot);
  checkForCoverEdgeAimingPoint_ = std::move(checkForCoverEdgeAimingPoint);
  moveToCrouchCoverAimingUpPosRot_ = std::move(moveToCrouchCoverAimingUpPosRot);
}

// ---- common quantities

float SoldierAnimator::FaceAngle() const {
  // Positive angles lie to the right of coveringForward, negative ones to the left, and 0 is along
  // it. Without a cover the answer is also 0, so callers that must tell the two apart test
  // coveringInfo_ first.
  if (!coveringInfo_) return 0;
  const Vector3 f = coveringInfo_->coveringLocalFaceDirection();
  return std::atan2(f.x, f.z) * Mathf::Rad2Deg;
}

// Wraps the face angle to 0..360 and mirrors it for a soldier facing left, so that one set of
// limits serves both sides. A face angle of -170 becomes 190 when facing right and 170 when facing
// left; 0 becomes 360, not 0, when facing left.
float SoldierAnimator::CoverAimAngle(bool facingLeft) const {
  float a = FaceAngle();
  if (a < 0) a += 360;
  return facingLeft ? 360 - a : a;
}

// During a transition the state being entered decides, so CorrectAimTarget changes sides as soon
// as the blend of a turn begins instead of when it finishes.
bool SoldierAnimator::FacingLeftInTransition() {
  std::shared_ptr<AnimatorInfoManager> cache = animatorStateCheck.cAnimatorInfoManager();
  if (!cache || cache->layerCount() == 0) return false;
  const AnimatorStates& left = animatorStateCheck.leftCoveringStates;
  return cache->IsInTransition(0) ? left.Contains(cache->GetNextStateSnapshot(0).fullPathHash)
                                  : left.Contains(cache->GetCurrentStateSnapshot(0).fullPathHash);
}

bool SoldierAnimator::CurrentOrNextTagged(int32_t tag) {
  std::shared_ptr<AnimatorInfoManager> cache = animatorStateCheck.cAnimatorInfoManager();
  if (!cache || cache->layerCount() == 0) return false;
  return cache->GetCurrentStateSnapshot(0).tagHash == tag ||
         (cache->IsInTransition(0) && cache->GetNextStateSnapshot(0).tagHash == tag);
}

// ---- cover aim

bool SoldierAnimator::HandleCoverAiming(float deltaTime, bool tryCoverAiming) {
  // Both permission checks go in as callables, so the shared routine decides whether and when to
  // run them. The angle is the mirrored one from CoverAimAngle.
  engine::Animator* a = cAnimator_.Get();
  std::shared_ptr<AnimatorInfoManager> cache = animatorStateCheck.cAnimatorInfoManager();
  if (!a || !cache || cache->layerCount() == 0 || !coveringInfo_) return false;
  return SoldierAnimation::HandleCoverAiming(
      *a, animatorStateCheck, *cache, CoverAimAngle(animatorStateCheck.IsCoveringFacingLeft()),
      SoldierAnimation::CoverAimSettingsOf(*this, reloadingLayerIndex_),
      {coverAimWeight_, disableCoverAimTimer_, coverAimWeightSmoothTimer_}, deltaTime, tryCoverAiming,
      [this] { return CanCoverEdgeAiming(); }, [this] { return CanCrouchCoverAimingUp(); });
}

void SoldierAnimator::UpdateCoverAimingState() {
  engine::Animator* a = cAnimator_.Get();
  std::shared_ptr<AnimatorInfoManager> cache = animatorStateCheck.cAnimatorInfoManager();
  if (!a || !cache) return;
  SoldierAnimation::UpdateCoverAimingLayers(*a, *cache, rightCoveringStates, leftCoveringStates, nonCoveringStates,
                                            coverAimWeight_, coverAimingRightLayerIndex_, coverAimingLeftLayerIndex_);
}

bool SoldierAnimator::CoverAiming() const { return CoverAimLayerAbove(0); }

// ---- peek past an edge, aim up over a low cover

bool SoldierAnimator::CanCoverEdgeAiming() {
  CharacterAnimatorStateCheck& check = animatorStateCheck;
  std::shared_ptr<AnimatorInfoManager> cache = check.cAnimatorInfoManager();
  if (!coveringInfo_ || !cache || cache->layerCount() == 0) return false;
  const ISoldierCoveringInfo& info = *coveringInfo_;
  // A soldier already leaning out no longer has to be at an edge; the edge flags matter just for
  // starting. The same split returns below, where starting and staying have separate angle limits.
  const bool edgeAiming = check.CoverEdgeAiming();
  if (check.ThrowingGrenade() || (!edgeAiming && !info.reachedLeftCoverEdge() && !info.reachedRightCoverEdge()))
    return false;
  const bool coverIdle = cache->GetCurrentStateSnapshot(0).tagHash == Hash::coverIdleTag;
  const bool coverLocomotion = check.InCoverLocomotion();
  if (!coverIdle && !coverLocomotion && !edgeAiming) return false;
  const bool crouch = info.crouchCovering();
  if (crouch && !info.preferCrouchCoverEdgeAiming()) return false;
  const float face = FaceAngle();
  // Mirrored so that the same limits fit both sides: a face angle of -40 while facing left gives
  // 40, as does 40 while facing right.
  const float signedFace = check.IsCoveringFacingLeft() ? -face : face;
  // At a low cover, a settled soldier whose angle is below this limit may not start a lean.
  // CanCrouchCoverAimingUp does not apply this limit, so the rise can still be chosen. During a
  // transition the test is skipped.
  if (crouch && (coverIdle || coverLocomotion) && !cache->IsInTransition(0) && signedFace < angleToForceCrouchCoverAimUp)
    return false;
  // Staying out uses the mirrored angle with uneven bounds, while starting uses the plain size of
  // the angle. Facing left with a face angle of 100 gives -100, below -90, and ends the
  // permission.
  if (edgeAiming) return -90 <= signedFace && signedFace <= coverEdgeAimingAngleLimitWhenCoverEdgeAiming;
  return std::abs(face) <= coverEdgeAimingAngleLimitWhenNotCoverEdgeAiming;
}

bool SoldierAnimator::CanCrouchCoverAimingUp() {
  CharacterAnimatorStateCheck& check = animatorStateCheck;
  std::shared_ptr<AnimatorInfoManager> cache = check.cAnimatorInfoManager();
  if (!coveringInfo_ || !cache || cache->layerCount() == 0) return false;
  const ISoldierCoveringInfo& info = *coveringInfo_;
  // A rise in progress stays permitted even if crouchCovering turns false meanwhile; the angle
  // limits below then decide.
  const bool aimingUp = check.CrouchCoverAimingUp();
  if (check.ThrowingGrenade() || (!info.crouchCovering() && !aimingUp)) return false;
  const int32_t tag = cache->GetCurrentStateSnapshot(0).tagHash;
  if (tag != Hash::coverIdleTag && tag != Hash::exitingCoverEdgeAimTag && !check.InCoverLocomotion() && !aimingUp)
    return false;
  // A soldier that prefers the edge does not go from drawing back out of a lean straight into a
  // rise.
  if (tag == Hash::exitingCoverEdgeAimTag && info.preferCrouchCoverEdgeAiming()) return false;
  const bool facingLeft = check.IsCoveringFacingLeft();
  const float signedFace = facingLeft ? -FaceAngle() : FaceAngle();
  // The starting limit bounds the faced side. The ending limit is stored as a positive number and
  // negated for the opposite side: with 30, a signed angle of -30 still passes and -31 does not.
  if (aimingUp)
    return -crouchCoverAimingUpAngleEndingLimitWhenCrouchCoverAimingUp <= signedFace &&
           signedFace <= crouchCoverAimingUpAngleStartingLimitWhenCrouchCoverAimingUp;
  // Just the edge on the faced side counts. There, a soldier preferring the edge gets the lean's
  // starting limit as its upper bound in place of the rise's own.
  const bool edgeReached = facingLeft ? info.reachedLeftCoverEdge() : info.reachedRightCoverEdge();
  const float upper = info.preferCrouchCoverEdgeAiming() && edgeReached
                          ? coverEdgeAimingAngleLimitWhenNotCoverEdgeAiming
                          : crouchCoverAimingUpAngleStartingLimitWhenNotCrouchCoverAimingUp;
  return -crouchCoverAimingUpAngleEndingLimitWhenNotCrouchCoverAimingUp <= signedFace && signedFace <= upper;
}

// Returns true just on a call that requests a new lean. While the lean runs it returns false and
// merely decides whether to end it, so the result does not tell whether the soldier is leaning.
bool SoldierAnimator::HandleCoverEdgeAiming(bool tryCoverEdgeAiming) {
  engine::Animator* a = cAnimator_.Get();
  if (!a || !coveringInfo_) return false;
  CharacterAnimatorStateCheck& check = animatorStateCheck;
  const float now = engine::Time::time();
  const bool lowWithoutPreference = coveringInfo_->crouchCovering() && !coveringInfo_->preferCrouchCoverEdgeAiming();
  if (check.CoverEdgeAiming()) {
    // The hold is pushed forward for as long as the lean is not exact, so it counts from the last
    // such call. With a hold of 0.5, a last push at time 10 prevents release until after 10.5.
    // Reloading comes second so that it can cancel a hold set on the line before.
    if (!check.CoverEdgeAimingExact()) disableCoverEdgeAimTimer_ = now + disableCoverEdgeAimTime;
    if (check.Reloading()) disableCoverEdgeAimTimer_ = 0;
    if (now > disableCoverEdgeAimTimer_ && (!tryCoverEdgeAiming || !CanCoverEdgeAiming() || lowWithoutPreference)) {
      a->SetBool(Hash::leftCoverEdgeAimBool, false);
      a->SetBool(Hash::rightCoverEdgeAimBool, false);
    }
    return false;
  }
  // Clearing both sides first means a refused request leaves neither set, and a change of facing
  // cannot leave both set. Until the lean state is entered, the request has to be renewed on each
  // call.
  a->SetBool(Hash::leftCoverEdgeAimBool, false);
  a->SetBool(Hash::rightCoverEdgeAimBool, false);
  if (!tryCoverEdgeAiming || !CanCoverEdgeAiming() || lowWithoutPreference || !checkForCoverEdgeAimingPoint_) return false;
  const bool facingLeft = check.IsCoveringFacingLeft();
  // Asked last, because a successful check also sets the aiming point; a request refused for
  // another reason must not move it. The argument is true for the right side.
  if (!checkForCoverEdgeAimingPoint_(!facingLeft)) return false;
  a->SetBool(facingLeft ? Hash::leftCoverEdgeAimBool : Hash::rightCoverEdgeAimBool, true);
  return true;
}

bool SoldierAnimator::HandleCrouchCoverAimingUp(bool tryCrouchCoverAimingUp) {
  engine::Animator* a = cAnimator_.Get();
  if (!a || !coveringInfo_) return false;
  CharacterAnimatorStateCheck& check = animatorStateCheck;
  // A soldier that prefers leaning out at an edge gives the rise up when its hold is over.
  return SoldierAnimation::HandleCrouchCoverAimingUp(
      *a, check, coveringInfo_->crouchCovering(), tryCrouchCoverAimingUp, [&] { return CanCrouchCoverAimingUp(); },
      !coveringInfo_->preferCrouchCoverEdgeAiming(), check.IsCoveringFacingLeft() ? -FaceAngle() : FaceAngle(),
      crouchCoverAimingUpAngleEndingLimitWhenCrouchCoverAimingUp, disableCoverAimUpTime, disableCoverAimUpTimer_);
}

// Produces a weight from 0 to 1 that follows the animation's own blend. At 0.3 into a transition
// towards a lean or rise it is 0.3; at 0.3 through the transition out of an exiting state it is
// 0.7. States outside the listed tags give 0.
void SoldierAnimator::UpdateCoverPeekingWeight() {
  engine::Animator* a = cAnimator_.Get();
  std::shared_ptr<AnimatorInfoManager> cache = animatorStateCheck.cAnimatorInfoManager();
  if (!a || !cache || cache->layerCount() == 0) return;
  const bool transition = a->IsInTransition(0);
  const float progress = transition ? a->GetTransitionSnapshot(0).normalizedTime : 0.0f;
  const int32_t current = cache->GetCurrentStateSnapshot(0).tagHash;
  const int32_t next = cache->GetNextStateSnapshot(0).tagHash;
  float weight = 0;
  // The state being entered is tested before the current one, so going out again from an exiting
  // state ramps up with the new transition instead of fading out. The next tag is used just while
  // a transition runs.
  if (transition && Tagged(next, {Hash::goingToCoverEdgeAimTag, Hash::goingToCrouchCoverAimUpTag}))
    weight = progress;
  else if (Tagged(current, {Hash::goingToCoverEdgeAimTag, Hash::goingToCrouchCoverAimUpTag, Hash::coverEdgeAimTag,
                            Hash::crouchCoverAimUpTag}))
    weight = 1;
  else if (Tagged(current, {Hash::exitingCoverEdgeAimTag, Hash::exitingCrouchCoverAimUpTag,
                            Hash::exitingCrouchCoverAimUpInAlternateDirectionTag}))
    weight = transition ? 1 - progress : 1;
  a->SetFloat(Hash::coverPeekingWeightFloat, weight);
}

// ---- turning round in cover, throwing from it

bool SoldierAnimator::ShouldForceChangingFaceDirection(float startingLimit, float endingLimit,
                                                       bool& forceFacingRight) const {
  return SoldierAnimation::ShouldForceChangingFaceDirection(FaceAngle(), startingLimit, endingLimit, forceFacingRight);
}

void SoldierAnimator::HandleCoverFaceDirection() {
  engine::Animator* a = cAnimator_.Get();
  std::shared_ptr<AnimatorInfoManager> cache = animatorStateCheck.cAnimatorInfoManager();
  if (!a || !cache || cache->layerCount() == 0) return;
  // Cleared on each call that gets this far, so the request lasts no longer than its cause. The
  // side flag is written just along with a request and otherwise keeps its last value.
  a->SetBool(Hash::forceChangingFaceDirectionBool, false);
  const bool coverIdle = cache->GetCurrentStateSnapshot(0).tagHash == Hash::coverIdleTag;
  bool right = false;
  if ((coverIdle || animatorStateCheck.InCoverLocomotion()) && !CoverAiming() &&
      ShouldForceChangingFaceDirection(forceFacingStartingLimit, forceFacingEndingLimit, right)) {
    a->SetBool(Hash::forceChangingFaceDirectionBool, true);
    a->SetBool(Hash::isForcedFacingRightBool, right);
  }
}

bool SoldierAnimator::HandleThrowingGrenadeWhenCovering(bool tryToThrowGrenade, const ISoldierInventory& inventory) {
  engine::Animator* a = cAnimator_.Get();
  if (!tryToThrowGrenade || !a || !actionManager_ || !coveringInfo_ || !animatorStateCheck.Covering() ||
      actionManager_->IsTakingAction() || !CanThrowGrenade(inventory.currentWeapon()))
    return false;
  const bool facingLeft = animatorStateCheck.IsCoveringFacingLeft();
  const float angle = CoverAimAngle(facingLeft);
  // Splits the sides with a margin of 5 degrees past 180 in favour of the faced side. With an
  // unmirrored angle of 178, a soldier facing right aims right; facing left, the angle becomes
  // 182, not above 185, and the aim stays left.
  a->SetBool(Hash::isCoverAimingRightBool, facingLeft ? angle > 185 : angle < 185);
  const bool atFacedEdge = facingLeft ? coveringInfo_->reachedLeftCoverEdge() : coveringInfo_->reachedRightCoverEdge();
  int action;
  // The order sets the preference: round the edge, then over the top, then the plain throw from
  // behind the cover. The last needs an angle strictly between its limits; outside them no action
  // is taken.
  if (atFacedEdge && CanCoverEdgeAiming())
    action = facingLeft ? SoldierActionId::ThrowGrenadeFromCoverLeft : SoldierActionId::ThrowGrenadeFromCoverRight;
  else if (CanCrouchCoverAimingUp())
    action = SoldierActionId::ThrowGrenadeFromCoverUp;
  else if (throwingGrenadeWhenCoveringAngleLimitMin < angle && angle < throwingGrenadeWhenCoveringAngleLimitMax)
    action = SoldierActionId::ThrowGrenadeWhenCovering;
  else
    return false;
  actionManager_->TakeAction(action);
  return true;
}

// ---- matching

float SoldierAnimator::MatchingTime(int32_t tag) {
  // While blending into the tagged state its own time is used, since the current state's time
  // belongs to the previous animation. Otherwise the current state's time is returned without
  // checking its tag, so callers must first know that the tagged animation is playing.
  std::shared_ptr<AnimatorInfoManager> cache = animatorStateCheck.cAnimatorInfoManager();
  if (!cache || cache->layerCount() == 0) return 0;
  if (cache->IsInTransition(0) && cache->GetNextStateSnapshot(0).tagHash == tag)
    return cache->GetNextStateSnapshot(0).normalizedTime;
  return cache->GetCurrentStateSnapshot(0).normalizedTime;
}

bool SoldierAnimator::OnAnimatorMatching() {
  if (!actor_) return false;
  // Match returns false on the call that hands over the landing speed, so this reset does not wipe
  // that speed. Vaulting is not evaluated while a climb is being matched.
  if (ClimbingMatch() || VaultingMatch()) {
    actor_->ResetInertia();
    lastMatchingTime_ = engine::Time::time();
    return true;
  }
  CharacterAnimatorStateCheck& check = animatorStateCheck;
  engine::Animator* a = cAnimator_.Get();
  if (!a || check.ExitingCover()) return false;
  // The rise and the lean are tested before plain covering, so their own placements win whenever
  // several of these states hold at once.
  if (check.CrouchCoverAimingUp()) {
    if (!moveToCrouchCoverAimingUpPosRot_) return false;
    moveToCrouchCoverAimingUpPosRot_(*a, check);
  } else if (check.CoverEdgeAiming()) {
    if (!moveToCoverEdgeAimingPosRot_) return false;
    moveToCoverEdgeAimingPosRot_(*a, check);
  } else if (check.Covering() || check.GoingToCover()) {
    if (!moveToCoverPosRot_) return false;
    moveToCoverPosRot_(*a, check);
  } else {
    return false;
  }
  moveVelocity_ = Vector3{};
  return true;
}

// Must also be called while nothing plays: each inactive call records the pose, and the last one
// before the animation becomes the start of the blend. The flags carry the progress between calls,
// so each kind of movement needs its own set.
bool SoldierAnimator::Match(bool active, const InteractionMatching& control, const InteractionTarget& target,
                            int32_t tag, Vector3& startPos, Quaternion& startRot, bool& anticlockwise, bool& started,
                            bool& ended, Vector3 inertiaAtEnd, Vector3 inertiaOnSnap) {
  engine::Transform* body = actor_->transform();
  const Quaternion facing = LookAlong(target.forward);
  if (!active) {
    startPos = body->position();
    startRot = body->rotation();
    anticlockwise = false;
    if (started) {
      // The animation ended before its matching did: the body lands where it was going.
      body->SetPosition(target.destination);
      body->SetRotation(facing);
      // The zero move drops carried speed, so it has to precede SetInertia. The speed is given in
      // the target's frame and turned by facing. Clearing started makes this landing happen once.
      actor_->StrictlyMove(Vector3{});
      actor_->SetInertia(facing * inertiaOnSnap);
      started = false;
    }
    return false;
  }
  started = true;
  const float t = MatchingTime(tag);
  if (t < control.destinationMatchingStartNormalizedTime) {
    // Three separate windows run on the animation's time: g slides the offset from outset to roof,
    // m carries the body from its start pose to that moving point, and w turns it. With a roof
    // matching window of 0.1 to 0.3, a time of 0.2 puts the body halfway.
    const float g = Mathf::InverseLerp(control.goingToRoofStartNormalizedTime, control.goingToRoofEndNormalizedTime, t);
    const float m = Mathf::InverseLerp(control.roofMatchingStartNormalizedTime, control.roofMatchingEndNormalizedTime, t);
    const float w = Mathf::InverseLerp(0, control.rotationMatchingNormalizedTime, t);
    const Vector3 roof = target.roof + facing * Vector3::Lerp(control.outsetMatchingOffset, control.roofMatchingOffset, g);
    body->SetPosition(Vector3::Lerp(startPos, roof, m));
    if (w >= 1) {
      body->SetRotation(facing);
    } else if (std::abs(Mathf::DeltaAngle(Yaw(startRot), Yaw(facing))) > 5 &&
               (anticlockwise || animatorStateCheck.Covering())) {
      // Latched so that a turn begun in cover keeps its direction after the covering state ends;
      // otherwise it could switch to the plain blend midway. Differences of up to 5 degrees use
      // that blend from the outset.
      anticlockwise = true;
      body->SetRotation(Quaternion::Euler(0, MathUtility::LerpAngle(Yaw(startRot), Yaw(facing), w, false), 0));
    } else {
      body->SetRotation(Quaternion::Lerp(startRot, facing, w));
    }
    ended = false;
    return true;
  }
  // The second stage starts exactly at the roof point with its final offset and facing. The roof
  // and rotation windows therefore have to close by the start of this one, or the body jumps at
  // the change of stage.
  const float d = Mathf::InverseLerp(control.destinationMatchingStartNormalizedTime,
                                     control.destinationMatchingEndNormalizedTime, t);
  if (d < 1) ended = false;
  // The first call at d = 1 still writes the exact landing pose. Later calls leave the body alone,
  // so it can move while the rest of the animation plays.
  if (!(d >= 1 && ended)) {
    body->SetPosition(Vector3::Lerp(target.roof + facing * control.roofMatchingOffset, target.destination, d));
    body->SetRotation(facing);
  }
  if (d >= 1) {
    // The landing speed is handed over once. Clearing started here also keeps the end of the
    // animation from pulling the body back to the destination.
    if (!ended) {
      actor_->StrictlyMove(Vector3{});
      actor_->SetInertia(facing * inertiaAtEnd);
    }
    started = false;
    ended = true;
    return false;
  }
  return true;
}

bool SoldierAnimator::ClimbingMatch() {
  const InteractionTarget target = climbingInfo_ ? climbingInfo_->climbingTarget() : InteractionTarget{};
  const bool active = climbingInfo_ && animatorStateCheck.Climbing();
  return Match(active, climbControl, target, Hash::climbTag, climbingStartPos_, climbingStartRot_,
               anticlockwiseClimbing_, startedClimbingMatching_, endedClimbingMatching_, Vector3{}, Vector3{});
}

bool SoldierAnimator::VaultingMatch() {
  const InteractionTarget target = vaultingInfo_ ? vaultingInfo_->vaultingTarget() : InteractionTarget{};
  const bool vaulting = animatorStateCheck.Vaulting();
  const bool longVaulting = animatorStateCheck.LongVaulting();
  // Both kinds of vault share one start pose and one set of flags; the control and the tag passed
  // on tell them apart.
  const VaultControl& control = longVaulting ? longVaultControl : vaultControl;
  return Match(vaultingInfo_ && (vaulting || longVaulting), control, target,
               vaulting ? Hash::vaultTag : Hash::longVaultTag, vaultingStartPos_, vaultingStartRot_,
               anticlockwiseVaulting_, startedVaultingMatching_, endedVaultingMatching_,
               control.interiaVelocityAfterVaulting, vaultControl.interiaVelocityAfterVaulting);
}

bool SoldierAnimator::IsVaultingMatching() {
  // True from the start of the vault until the landing window closes, and false for the remainder
  // of the animation: with an end of 0.8, a time of 0.79 counts and 0.8 does not.
  return animatorStateCheck.Vaulting() &&
         MatchingTime(Hash::vaultTag) < vaultControl.destinationMatchingEndNormalizedTime;
}

bool SoldierAnimator::IsLongVaultingMatching() {
  return animatorStateCheck.LongVaulting() &&
         MatchingTime(Hash::longVaultTag) < longVaultControl.destinationMatchingEndNormalizedTime;
}

bool SoldierAnimator::IsClimbingMatching() {
  return animatorStateCheck.Climbing() &&
         MatchingTime(Hash::climbTag) < climbControl.destinationMatchingEndNormalizedTime;
}

// ---- aim-target correction

void SoldierAnimator::CorrectAimTarget(float deltaTime, Vector3& aimTarget) {
  if (!actor_ || !coveringInfo_) return;
  CharacterAnimatorStateCheck& check = animatorStateCheck;
  const Vector3 position = actor_->transform()->position();
  // Leaving cover starts from the last corrected target and covers a share of the remaining
  // difference per call, since the result is stored again at the end. A share of 0.1 leaves about
  // nine tenths of the gap, which avoids a sudden swing.
  if (check.ExitingCover()) {
    aimTarget = position + MathUtility::DirectionLerpInSpericalCooridnate(lastCorrectedAimTarget_ - position,
                                                                           aimTarget - position,
                                                                           aimTargetCorrectionLerpSpeed * deltaTime);
  } else {
    Vector3 v = aimTarget - position;
    v.y = 0;
    const Vector3 f = coveringInfo_->coveringForward();
    const Vector3 r = RightOf(f);
    const bool facingLeft = FacingLeftInTransition();
    float s = std::atan2(Vector3::Dot(v, r), Vector3::Dot(v, f)) * Mathf::Rad2Deg;
    // After this, negative values lie on the faced side of coveringForward and positive ones on
    // the opposite side, whichever way the soldier faces.
    if (!facingLeft) s = -s;
    // Moves the target to the given angle from coveringForward while keeping its horizontal
    // distance and its height.
    auto keepBeside = [&](float degrees) {
      const Vector3 h = position + TurnedAboutUp(f, degrees) * v.magnitude();
      aimTarget.x = h.x;
      aimTarget.z = h.z;
    };
    if (check.ThrowingGrenadeWhenCovering() || check.ThrowingGrenadeFromCover() || check.ThrowingGrenadeFromCoverUp()) {
      // A throw keeps the aim at least 5 degrees on the faced side. Facing left with the aim 20
      // degrees to the right, s is 20 and the target moves to 5 degrees left.
      if (s > -5) keepBeside(facingLeft ? -5.0f : 5.0f);
    } else if (check.CoverEdgeAiming() && check.ExitingCoverEdgeAim()) {
      // Tested before the plain lean, which would otherwise take this case too. An aim past
      // coveringForward is approached from the last corrected target in steps limited by 500 *
      // deltaTime, 10 for a step of 0.02 seconds, with the turning direction fixed by the faced
      // side.
      if (s > 0)
        aimTarget = position + MathUtility::DirectionMoveTowardsInSpericalCooridnate(
                                   lastCorrectedAimTarget_ - position, aimTarget - position,
                                   std::numeric_limits<float>::infinity(), 500 * deltaTime, !facingLeft);
    } else if (check.CoverEdgeAiming()) {
      // A lean allows 5 degrees past coveringForward. Facing right with the aim 20 degrees to the
      // left, s is 20 and the target is held at 5 degrees left.
      if (s > 5) keepBeside(facingLeft ? 5.0f : -5.0f);
    }
  }
  // Stored even when nothing was corrected, so the gradual branches above continue from the aim
  // last used.
  lastCorrectedAimTarget_ = aimTarget;
}

}  // namespace Korvane
