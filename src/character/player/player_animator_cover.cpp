// The local player's cover, vault and climb input: entering and leaving cover, moving along
// it, the aim, peek and aim-up tries, vaults and climbs, and the placements that hold the
// body on the cover while its animations play.

#include <cmath>
#include <limits>

#include "character/animation/hash.h"
#include "character/player/cover_point_indicator.h"
#include "character/player/player_animator.h"
#include "character/player/soldier_action.h"
#include "character/player/wall_probe_math.h"
#include "engine/core/time.h"
#include "engine/math/mathf.h"
#include "engine/physics/physics.h"
#include "foundation/math_utility.h"

namespace Korvane {

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;

namespace {

using WallProbeMath::Flat;
// Drops the height before normalizing. A vector with almost no horizontal length gives zero
// instead of a division by nearly nothing, so dot products with it are simply 0.
Vector3 FlatNormalized(Vector3 v) {
  v.y = 0;
  return v.sqrMagnitude() > 1e-12f ? v.normalized() : Vector3{};
}
// Turns a flat direction a quarter turn to its right and keeps its length: (0, 0, 1) becomes (1,
// 0, 0).
Vector3 RightOf(Vector3 f) { return {f.z, 0, -f.x}; }
// Yaw in degrees from -180 to 180, measured from +z towards +x: (0, 0, 1) gives 0, (1, 0, 0) gives
// 90, (-1, 0, 0) gives -90.
float YawOf(Vector3 direction) { return std::atan2(direction.x, direction.z) * Mathf::Rad2Deg; }
float YawOf(Quaternion q) { return YawOf(q * Vector3::forward); }
// A direction without horizontal length has no yaw to look along, so it falls back to the identity
// rotation.
Quaternion LookAlong(Vector3 direction) {
  direction.y = 0;
  return direction.sqrMagnitude() > 0 ? Quaternion::LookRotation(direction) : Quaternion::identity;
}

// Progress through a window of normalized time; the window runs backwards when start > end.
float Window(float start, float end, float t) { return Mathf::InverseLerp(start, end, t); }

// One reading of the animator's layer 0, so that the tests within a step all judge the same
// states. `next` means something only while `transition` is set.
struct LayerZero {
  engine::StateSnapshot current, next;
  bool transition = false;
  bool Tagged(int32_t tag) const { return current.tagHash == tag || (transition && next.tagHash == tag); }
  // The normalized time of the next state when it carries the tag, else of the current one
  // when it does; none when neither does.
  bool TimeOf(int32_t tag, float& t) const {
    // The next state goes first: in a transition between two states with the same tag, progress
    // follows the one being entered.
    if (transition && next.tagHash == tag) return t = next.normalizedTime, true;
    if (current.tagHash == tag) return t = current.normalizedTime, true;
    return false;
  }
};

LayerZero Read(const std::shared_ptr<AnimatorInfoManager>& cache) {
  LayerZero l;
  // Without a cache or layers the caller gets the default snapshots and no transition.
  if (!cache || cache->layerCount() == 0) return l;
  l.current = cache->GetCurrentStateSnapshot(0);
  l.transition = cache->IsInTransition(0);
  if (l.transition) l.next = cache->GetNextStateSnapshot(0);
  return l;
}

}  // namespace

// ---- states and input

void PlayerAnimator::UpdateCoveringStates() {
  // Runs ahead of the authority check, so copies without authority refresh the face direction too.
  UpdateCoveringLocalFaceDirection();
  engine::Animator* a = animator();
  if (!hasAuthority() || !a) return;
  CharacterAnimatorStateCheck& c = check();
  const LayerZero l = Read(cache());
  if (c.Covering() || c.CrouchCoverAimingUp()) {
    const Vector3 origin = coveringPosition + Vector3::up * checkForCrouchCoveringOffset;
    // The ray starts above the covering point and runs towards the cover. Hitting nothing at that
    // height means the cover is low, so the soldier crouches behind it.
    crouchCovering = !engine::Physics::Raycast(origin, coveringForward, checkDistanceWhenCovering, coverTrigger);
    // The animator's flag is held down while the soldier rises to aim over the cover and while he
    // stays there. It may come back once the aim-up state is in a transition. `crouchCovering`
    // itself keeps the result of the ray.
    a->SetBool(Hash::crouchCoveringBool, crouchCovering && !l.Tagged(Hash::goingToCrouchCoverAimUpTag) &&
                                             (l.current.tagHash != Hash::crouchCoverAimUpTag || l.transition));
  }
  // Edges and walls are probed only on the cover or on the way to it, and not while aiming round
  // an edge. Elsewhere the flags are reset so that old ones do not linger.
  if (!c.CoverEdgeAiming() && (c.GoingToCover() || c.Covering() || c.CrouchCoverAimingUp()))
    UpdateWallEdgeReachingInfo();
  else
    ResetWallEdgeReachingInfo();
  PlayerInput* input = playerInput();
  if (input && (c.CrouchCoverAimingUp() || crouchCovering)) {
    const AnimatorStates& left = c.leftCoveringStates;
    // In a transition the side being turned to counts, not the one being left.
    const bool facingLeft = l.transition ? left.Contains(l.next.fullPathHash) : left.Contains(l.current.fullPathHash);
    const Vector3 d = Flat(aimTarget - (actor() ? actor()->position() : transform()->position()));
    // Signed angle from the cover's forward to the aim target, positive to the right. The flip
    // below makes positive mean the faced side: facing left, a target 30 degrees to the left gives
    // -30, then 30.
    float angle = std::atan2(Vector3::Dot(d, RightOf(coveringForward)), Vector3::Dot(d, coveringForward)) * Mathf::Rad2Deg;
    if (facingLeft) angle = -angle;
    const engine::Vector2 stick = input->moveVector;
    const bool towardFacedSide = facingLeft ? stick.x < -0.1f : stick.x > 0.1f;
    // Pushing the stick forward asks for aiming over the cover and wins over any sideways push.
    // When no branch applies, the earlier preference stays.
    if (stick.y > 0.1f) {
      preferCrouchCoverEdgeAiming = false;
    } else if (c.CrouchCoverAimingUp()) {
      const bool atEdge = facingLeft ? reachedLeftCoverEdge : reachedRightCoverEdge;
      // Leaving the aim-up for the edge needs all three: a target far enough round the faced side,
      // an edge reached on that side, and the stick pushed to it.
      if (angle > 0 && angle > soldierAnimator.angleToForceCrouchCoverAimUp && atEdge && towardFacedSide)
        preferCrouchCoverEdgeAiming = true;
    } else if (angle > -15 && towardFacedSide) {
      // From the crouch the rule is looser: the target may lie up to 15 degrees towards the other
      // side, and no edge has to be reached yet.
      preferCrouchCoverEdgeAiming = true;
    }
  }
  // Comes last so that it overrides a preference set just above: once the soldier is rising, the
  // edge is no longer preferred.
  if (c.GoingToCrouchCoverAimUp()) preferCrouchCoverEdgeAiming = false;
}

// Splits the move vector into a part along the cover and a part towards or away from it. The
// sideways part sets the direction flags, and the speed float is eased in SetCoverLocomotionSpeed.
void PlayerAnimator::HandleCoverLocomotion(float deltaTime) {
  engine::Animator* a = animator();
  if (!a) return;
  const Vector3 v = globalMoveVector;
  const float along = Vector3::Dot(FlatNormalized(v), coveringForward);
  const float side = Vector3::Dot(v, RightOf(coveringForward));
  // `along` comes from the normalized vector, so it measures direction only. With the exit
  // threshold at -0.7 the limit is 0.56, which lets the soldier slide only while the push is
  // within about 34 degrees of the cover's line.
  const bool moving = v.magnitude() > 0.4f && std::abs(side) >= soldierAnimator.minMoveMagnitudeToMove &&
                      std::abs(along) < std::abs(verticalMagnitudeToExitCover * 0.8f);
  // The speed is the full length of the move vector with the sign of its side, so a slightly
  // slanted push is not slowed.
  float coverHorizontal = v.magnitude() * (side > 0 ? 1.0f : side < 0 ? -1.0f : 0.0f);
  // A wall or an edge on the side of travel stops the slide. The direction flags below are still
  // set, since they depend on `moving` and not on this speed.
  if ((side > 0 && (reachedRightCoverWall || reachedRightCoverEdge)) ||
      (side <= 0 && (reachedLeftCoverWall || reachedLeftCoverEdge)))
    coverHorizontal = 0;
  a->SetBool(Hash::isCoverMovingRightBool, side > 0 && moving);
  a->SetBool(Hash::isCoverMovingLeftBool, side <= 0 && moving);
  const LayerZero l = Read(cache());
  const bool inCoverMove = l.current.tagHash == Hash::coverLocomotionTag || l.current.tagHash == Hash::crouchCoverAimUpTag ||
                           (l.transition && l.next.tagHash == Hash::coverLocomotionTag);
  // The speed target stays 0 until layer 0 plays or enters a cover move, or is in the aim-up
  // state.
  if (!moving || !inCoverMove) coverHorizontal = 0;
  SetCoverLocomotionSpeed(coverHorizontal, setCoverMoveSpeed, deltaTime);
}

// Limits the change per step: at a rate of 10 and a step of 0.02 s the float moves by at most 0.2,
// so going from 0 to 1 takes five steps.
void PlayerAnimator::SetCoverLocomotionSpeed(float coverHorizontal, float setSpeedDeltaPerSecond, float deltaTime) {
  if (engine::Animator* a = animator())
    a->SetFloat(Hash::coverHorizontalFloat,
                Mathf::MoveTowards(a->GetFloat(Hash::coverHorizontalFloat), coverHorizontal, setSpeedDeltaPerSecond * deltaTime));
}

void PlayerAnimator::HandleEnteringAndExitingCover() {
  PlayerInput* input = playerInput();
  engine::Animator* a = animator();
  if (!input || !a) return;
  // Input that arrives after an action has already been taken is dropped, so one press does not
  // start a second action.
  if ((input->action.value() || input->exitCover.value()) && ActionHasBeenTaken()) {
    input->action.Reset();
    input->exitCover.Reset();
  }
  CoverPointIndicator* indicator = CoverPointIndicator::instance();
  const PlayerRestrict& r = restrict();
  // The probe for a cover point stands last, so it is skipped when entering is ruled out anyway.
  // The code below reads the covering position after it.
  if ((r.enterCover && r.enterCrouchCover) || !soldierAnimator.CanEnterCover() || !CheckForCoverPoint()) {
    lastVisibleCoveringPosition.reset();
    lastVisibleCoveringPositionVel = Vector3{};
    if (indicator) indicator->Disable();
  } else {
    // The first sighting places the marker directly on the point, and later ones ease it there.
    // Clearing the position and its velocity above keeps the marker from gliding in from an old
    // cover.
    lastVisibleCoveringPosition =
        lastVisibleCoveringPosition
            ? Vector3::SmoothDamp(*lastVisibleCoveringPosition, coveringPosition, lastVisibleCoveringPositionVel, 0.15f,
                                  std::numeric_limits<float>::infinity(), engine::Time::deltaTime())
            : coveringPosition;
    if (indicator) indicator->Enable(*lastVisibleCoveringPosition);
    if (input->action.value() && PreferCovering(coveringPosition, coveringForward)) {
      // The action number packs two choices: 0 and 1 are standing cover facing left and right, 2
      // and 3 the same for crouching. Crouched and facing right gives 2 * 1 + 1 = 3.
      TakeAction(2 * (crouchCovering ? 1 : 0) + (ShouldCoverFaceRight() ? 1 : 0));
      a->SetBool(Hash::crouchCoveringBool, crouchCovering);
      // Stays set while the body travels to the cover. MoveToCoverPosRot clears it when that
      // travel is complete.
      initializingCovering = true;
      input->action.Reset();
      // The exit input is cleared as well, so the leaving step below does not act on it in the
      // same call.
      input->exitCover.Reset();
      if (crouchCovering) OnEnterCrouchCover();
      else OnEnterCover();
    }
  }
  // Leaving.
  if (!soldierAnimator.CanExitCover()) {
    StopAction(static_cast<int>(SoldierAction::ExitCover));
    return;
  }
  if (r.exitCover) return;
  if (!input->exitCover.value()) {
    const Vector3 v = globalMoveVector;
    // Without the exit input, pulling away from the cover also leaves it. At -0.7, a move vector
    // of length 1 must point within about 45 degrees of straight back.
    if (!(v.sqrMagnitude() > 0.1f && Vector3::Dot(v, coveringForward) < verticalMagnitudeToExitCover)) return;
  }
  const Vector3 local = GetLocalFaceDirection();
  // Picks the exit animation by facing: with the limit at 120, a local yaw of -90 gives type 1 and
  // one of 150 gives type 0.
  a->SetInteger(Hash::exitCoverTypeInt, std::abs(YawOf(local)) < exitCoverFrontAngle ? 1 : 0);
  TakeAction(static_cast<int>(SoldierAction::ExitCover));
  input->action.Reset();
  input->exitCover.Reset();
  OnExitCover();
}

// Far from the point the result leads to the point, and close by it becomes the point's own
// forward, because the direction to a very near point swings with each small step. With 5 and 1 as
// limits, distance 3 blends them half and half. The result is not normalized.
Vector3 PlayerAnimator::GetInteractionDirection(Vector3 point, Vector3 forward, float transitionDistanceStart,
                                                float transitionDistanceEnd) const {
  const Vector3 position = actor() ? actor()->position() : transform()->position();
  Vector3 toPoint = point - position;
  // A point already passed is mirrored, so the result does not turn against `forward`.
  if (Vector3::Dot(toPoint, forward) < 0) toPoint = toPoint * -1.0f;
  const float distance = Flat(point - position).magnitude();
  return Vector3::Lerp(toPoint, forward, Mathf::InverseLerp(transitionDistanceStart, transitionDistanceEnd, distance));
}

// Standing still accepts the cover. While moving, the push must lie within
// `interactingThresholdAngle` of the way to it.
bool PlayerAnimator::PreferCovering(Vector3 position, Vector3 forward) const {
  if (rawGlobalMoveVector.magnitude() < 0.1f) return true;
  const Vector3 direction = FlatNormalized(GetInteractionDirection(position, forward, 5, 1));
  return Vector3::Dot(direction, FlatNormalized(rawGlobalMoveVector)) > std::cos(interactingThresholdAngle * Mathf::Deg2Rad);
}

// Unlike PreferCovering, standing still refuses here, so a press alone does not start a climb or
// vault. In cover the press is enough.
bool PlayerAnimator::PreferClimbingOrVaulting(Vector3 position, Vector3 forward) {
  if (check().Covering()) return true;
  if (!(rawGlobalMoveVector.magnitude() > 0.1f)) return false;
  const Vector3 direction = FlatNormalized(GetInteractionDirection(position, forward, 5, 1));
  return Vector3::Dot(direction, FlatNormalized(rawGlobalMoveVector)) > std::cos(interactingThresholdAngle * Mathf::Deg2Rad);
}

void PlayerAnimator::HandleClimbing() {
  PlayerInput* input = playerInput();
  if (!input) return;
  if (input->action.value() && ActionHasBeenTaken()) {
    input->action.Reset();
    return;
  }
  if (restrict().climb || !input->action.value()) return;
  if (check().Climbing()) input->action.Reset();
  if (!soldierAnimator.CanClimb()) return;
  // On the cover the body has its back to it, so the probe follows the cover's forward and not the
  // face direction.
  const Vector3 direction = check().Covering() ? coveringForward : faceDirection;
  // The probe must come first, because the movement test reads the climbing position and forward
  // after it.
  if (CheckForClimbing(direction, soldierAnimator.climbControl) && PreferClimbingOrVaulting(climbingPosition, climbingForward)) {
    TakeAction(static_cast<int>(SoldierAction::Climb));
    OnStartMatching();
    input->action.Reset();
    OnClimb();
  }
}

void PlayerAnimator::HandleVaulting() {
  PlayerInput* input = playerInput();
  if (!input) return;
  if (input->action.value() && ActionHasBeenTaken()) {
    input->action.Reset();
    return;
  }
  if (restrict().vault || !input->action.value()) return;
  if (check().Vaulting() || check().LongVaulting()) input->action.Reset();
  if (!soldierAnimator.CanVault()) return;
  const Vector3 direction = check().Covering() ? coveringForward : faceDirection;
  SoldierAction action;
  // The short vault is preferred and the long one is probed only when the short one fails. If the
  // movement test below then refuses, the other kind is not tried.
  if (CheckForVaulting(direction, soldierAnimator.vaultControl)) action = SoldierAction::Vault;
  else if (CheckForVaulting(direction, soldierAnimator.longVaultControl)) action = SoldierAction::LongVault;
  else return;
  if (PreferClimbingOrVaulting(vaultingPosition, vaultingForward)) {
    TakeAction(static_cast<int>(action));
    OnStartMatching();
    input->action.Reset();
    OnVault();
  }
}

void PlayerAnimator::HandleCoverAiming(float deltaTime) {
  PlayerInput* input = playerInput();
  bool trying;
  // The owner reads its own input, while copies follow the replicated aiming and shooting flags.
  if (hasAuthority()) trying = input && (input->aim.value() || input->shoot.value() || pendingToShoot);
  else trying = syncIsAiming || syncIsShooting;
  // Remembers the shot while the soldier is still getting into position. The pending shot counts
  // as trying on later calls, so the aim goes on after the trigger is released.
  if (soldierAnimator.HandleCoverAiming(deltaTime, trying) && hasAuthority() && input && input->shoot.value())
    pendingToShoot = true;
}

void PlayerAnimator::HandleCoverEdgeAiming() {
  PlayerInput* input = playerInput();
  // A restricted peek also holds back a pending shot. The soldier animator is still called with
  // false, so it learns that the try has ended.
  const bool trying = !restrict().coverPeek && input && (input->aim.value() || input->shoot.value() || pendingToShoot);
  if (soldierAnimator.HandleCoverEdgeAiming(trying) && hasAuthority() && input && input->shoot.value()) {
    pendingToShoot = true;
    OnCoverPeek();
  }
}

void PlayerAnimator::HandleCrouchCoverAimingUp() {
  PlayerInput* input = playerInput();
  const bool trying = !restrict().coverPeek && input && (input->aim.value() || input->shoot.value() || pendingToShoot);
  // The peek is reported only for a shot, not when the soldier merely aims.
  if (soldierAnimator.HandleCrouchCoverAimingUp(trying) && hasAuthority() && input && input->shoot.value()) {
    pendingToShoot = true;
    OnCoverPeek();
  }
}

// ---- placements

bool PlayerAnimator::ShouldRotateClockwisely() {
  std::shared_ptr<AnimatorInfoManager> c = cache();
  // Clockwise is the default, also without a cache. Any weight on the listed states in layer 0
  // forces the other way.
  return !(c && forcedRotatingAntiCloswiselyStates.GetWeight(*c, 0) > 0);
}

// Tells the placements whether they may put the body on the cover in this step. On false they
// leave position and rotation alone.
bool PlayerAnimator::CoverFirstStep(engine::Animator& a) {
  if (!hasAuthority()) return true;
  const LayerZero l = Read(cache());
  // In these states the placement alone moves the body, so the animation's own motion is not
  // passed to CoveringMove.
  if (l.Tagged(Hash::goingToCrouchCoverAimUpTag) || l.Tagged(Hash::exitingCrouchCoverAimUpTag) ||
      l.Tagged(Hash::goingToCoverTag) || l.current.tagHash == Hash::coverIdleTag)
    return true;
  const Vector3 delta = a.deltaPosition();
  if (delta.sqrMagnitude() == 0) return true;
  // While sliding, the root motion goes through CoveringMove, and its answer decides whether the
  // placement follows.
  return CoveringMove(delta);
}

void PlayerAnimator::MoveToCoverPosRot(engine::Animator& a, CharacterAnimatorStateCheck&) {
  Actor* body = actor();
  if (!body || !CoverFirstStep(a)) return;
  const LayerZero l = Read(cache());
  float t = 0;
  // With a window from 0 to 0.3, a normalized time of 0.15 is halfway. In other states the
  // progress is 1, which holds the body on the cover.
  const float p = l.TimeOf(Hash::goingToCoverTag, t)
                      ? Window(goingToCoverTiming.initialTime, goingToCoverTiming.finalTime, t)
                      : 1.0f;
  const Vector3 position = Vector3::Lerp(coveringStartPos, coveringPosition, p);
  // Full progress skips the curve, so the turn ends exactly on the target whatever the curve's
  // last value is. An empty curve turns evenly with the progress.
  const float w = p >= 1 ? 1.0f
                         : Mathf::Clamp01(goingToCoverRotationWeightMapping.empty()
                                              ? p
                                              : goingToCoverRotationWeightMapping.Evaluate(p));
  // In cover the soldier stands with his back to it.
  const Quaternion target = LookAlong(coveringForward * -1.0f);
  Quaternion rotation = target;
  if (w < 1) {
    // Near the target the shorter way is taken. With a forced direction, a correction of 2 degrees
    // the wrong way would become a turn of 358.
    if (std::abs(Mathf::DeltaAngle(YawOf(body->rotation()), YawOf(target))) < 5)
      rotation = Quaternion::Slerp(coveringStartRot, target, w);
    else
      rotation = Quaternion::Euler(
          0, Utilities::MathUtility::LerpAngle(YawOf(coveringStartRot), YawOf(target), w, ShouldRotateClockwisely()), 0);
  }
  body->SetPosition(position);
  body->SetRotation(rotation);
  if (hasAuthority() && initializingCovering && p >= 1) initializingCovering = false;
}

// Blends the body between its place on the cover and the edge aiming place, following the progress
// of the going and exiting animations.
void PlayerAnimator::MoveToCoverEdgeAimingPosRot(engine::Animator&, CharacterAnimatorStateCheck&) {
  Actor* body = actor();
  if (!body) return;
  const LayerZero l = Read(cache());
  float t = 0, p;
  // With a window from 0.1 to 1, time 0.55 gives 0.5. The exit passes its limits swapped, so
  // progress falls from 1 to 0 as the animation runs and one blend serves both ways.
  if (l.TimeOf(Hash::goingToCoverEdgeAimTag, t))
    p = Window(initialNormalizedTimeOfGoingToCoverEdgeAim, finalNormalizedTimeOfGoingToCoverEdgeAim, t);
  else if (l.TimeOf(Hash::exitingCoverEdgeAimTag, t))
    p = Window(finalNormalizedTimeOfExitingCoverEdgeAim, initialNormalizedTimeOfExitingCoverEdgeAim, t);
  else
    p = l.Tagged(Hash::coverEdgeAimTag) ? 1.0f : 0.0f;
  // Close to the end the exact position and direction are used, so no remainder of the blend
  // shifts the aim.
  if (p < 0.99f) {
    body->SetPosition(Vector3::Slerp(coveringPosition, coverEdgeAimingPosition, p));
    body->SetRotation(Quaternion::Euler(
        0, Utilities::MathUtility::LerpAngle(YawOf(coveringForward * -1.0f), YawOf(coverEdgeAimingForward), p,
                                             ShouldRotateClockwisely()),
        0));
  } else {
    body->SetPosition(coverEdgeAimingPosition);
    body->SetRotation(LookAlong(coverEdgeAimingForward));
  }
}

// The position stays on the cover and only the yaw changes, from the back against the cover to
// facing over it.
void PlayerAnimator::MoveToCrouchCoverAimingUpPosRot(engine::Animator& a, CharacterAnimatorStateCheck&) {
  Actor* body = actor();
  if (!body || !CoverFirstStep(a)) return;
  const LayerZero l = Read(cache());
  float t = 0, p;
  // Rising runs forwards through its window and both exits run backwards. With exit limits 0 and
  // 0.75, time 0.375 gives 0.5.
  if (l.TimeOf(Hash::goingToCrouchCoverAimUpTag, t))
    p = Window(initialNormalizedTimeOfGoingToCrouchCoverAimUp, finalNormalizedTimeOfGoingToCrouchCoverAimUp, t);
  else if (l.TimeOf(Hash::exitingCrouchCoverAimUpTag, t))
    p = Window(finalNormalizedTimeOfExitingCrouchCoverAimUp, initialNormalizedTimeOfExitingCrouchCoverAimUp, t);
  else if (l.TimeOf(Hash::exitingCrouchCoverAimUpInAlternateDirectionTag, t))
    p = Window(finalNormalizedTimeOfExitingCrouchCoverAimUpInAlternateDirection,
               initialNormalizedTimeOfExitingCrouchCoverAimUpInAlternateDirection, t);
  else
    p = l.Tagged(Hash::crouchCoverAimUpTag) ? 1.0f : 0.0f;
  body->SetPosition(coveringPosition);
  // This is a half turn, equally long both ways, so the direction must come from
  // ShouldRotateClockwisely to match the animation being played.
  if (p < 0.99f)
    body->SetRotation(Quaternion::Euler(
        0, Utilities::MathUtility::LerpAngle(YawOf(coveringForward * -1.0f), YawOf(coveringForward), p,
                                             ShouldRotateClockwisely()),
        0));
  else
    body->SetRotation(LookAlong(coveringForward));
}

}  // namespace Korvane
