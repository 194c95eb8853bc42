/*
 * Computes one update of a soldier's animator parameters, layer weights and body rotation from the
 * values handed in. The functions keep nothing themselves: what lasts between updates sits in the
 * animator's parameters or in floats the caller passes by reference. For aiming over cover,
 * HandleCoverAiming decides CoverAim and moves the aim weight; UpdateCoverAimingLayers turns both
 * into layer weights and so belongs after it. CheckController stands apart and inspects a
 * controller without running it.
 */
#include "character/animation/soldier_animation_steps.h"

#include <algorithm>
#include <cmath>

#include "character/animation/animator_info_manager.h"
#include "character/animation/animator_state_check.h"
#include "character/animation/animator_state_sets.h"
#include "character/animation/character_pose_handler.h"
#include "character/animation/hash.h"
#include "engine/core/time.h"
#include "engine/math/mathf.h"
#include "engine/math/quaternion.h"

namespace Korvane::SoldierAnimation {

using engine::Mathf;
using engine::Vector3;

// Steps from the values stored in the animator, which serve as the memory between updates.
void SetLocomotionSpeed(engine::Animator& a, float deltaTime, float moveHorizontal, float moveVertical, float speed) {
  float h = Mathf::MoveTowards(a.GetFloat(Hash::moveHorizontalFloat), moveHorizontal, deltaTime * speed);
  float v = Mathf::MoveTowards(a.GetFloat(Hash::moveVerticalFloat), moveVertical, deltaTime * speed);
  const float length = std::hypot(h, v);
  // Both parts are scaled together to keep the direction: 0.8 and 0.8 have length 1.13 and become
  // 0.71 and 0.71. length itself is not rescaled, which is why the magnitude is capped separately
  // below.
  if (length > 1) h /= length, v /= length;
  a.SetFloat(Hash::moveHorizontalFloat, h);
  a.SetFloat(Hash::moveVerticalFloat, v);
  a.SetFloat(Hash::moveMagnitudeFloat, std::min(length, 1.0f));
}

void UpdateRunningWeight(engine::Animator& a, float deltaTime, float startRunning, float fullRunning, float speed) {
  const float m = std::hypot(a.GetFloat(Hash::moveHorizontalFloat), a.GetFloat(Hash::moveVerticalFloat));
  MoveRunningWeight(a, m, startRunning, fullRunning, speed * deltaTime);
}

void MoveRunningWeight(engine::Animator& a, float moveMagnitude, float startRunning, float fullRunning, float maxDelta) {
  // With startRunning 0.5 and fullRunning 1, a magnitude of 0.75 gives a target of 0.5.
  const float target = moveMagnitude > startRunning ? Mathf::InverseLerp(startRunning, fullRunning, moveMagnitude) : 0.0f;
  a.SetFloat(Hash::runningWeightFloat, Mathf::MoveTowards(a.GetFloat(Hash::runningWeightFloat), target, maxDelta));
}

void UpdateAimYaw(engine::Animator& a, const engine::Transform& body, Vector3 aimTarget) {
  Vector3 d = aimTarget - body.position();
  d.y = 0;
  Vector3 forward = body.forward();
  forward.y = 0;
  // Forward turned a quarter circle about the vertical: (0, 0, 1) gives (1, 0, 0), so a target to
  // the right yields a positive angle. The vectors' lengths cancel in atan2, so nothing is
  // normalized.
  const Vector3 right{forward.z, 0, -forward.x};
  a.SetFloat(Hash::aimYawFloat, std::atan2(Vector3::Dot(d, right), Vector3::Dot(d, forward)) * Mathf::Rad2Deg);
}

void RotateByAnimator(const engine::Animator& a, engine::Transform& body, Vector3 faceDirection, int turningLayerIndex) {
  const engine::Quaternion r = a.deltaRotation() * body.rotation();
  // The sign of the vertical cross component tells on which side faceDirection lies. A body 10°
  // short of it that turns 15° sees the sign flip, and the turn then ends on the direction instead
  // of 5° past it.
  const float before = Vector3::Cross(body.forward(), faceDirection).y;
  const float after = Vector3::Cross(r * Vector3::forward, faceDirection).y;
  const bool turning = turningLayerIndex >= 0 && a.GetLayerWeight(turningLayerIndex) > 0;
  if (turning && ((before > 0 && after < 0) || (before < 0 && after > 0))) {
    Vector3 flat = faceDirection;
    flat.y = 0;
    if (flat.sqrMagnitude() > 0) body.SetRotation(engine::Quaternion::LookRotation(flat));
  } else {
    body.SetRotation(r);
  }
}

void UpdateLeftHandedWeight(engine::Animator& a, CharacterPoseHandler& pose) {
  AnimatorInfoManager* cache = pose.cAnimatorInfoManager();
  a.SetFloat(Hash::leftHandedWeightFloat,
             cache && cache->layerCount() > 0 ? pose.leftHandedStates.GetWeight(*cache, 0) : 0.0f);
}

void ResetLayer(engine::Animator& a, AnimatorInfoManager& cache, int layerIndex, std::int32_t emptyStateHash,
                float seconds) {
  if (layerIndex < 0 || layerIndex >= cache.layerCount()) return;
  if (cache.IsInTransition(layerIndex) || cache.GetCurrentStateSnapshot(layerIndex).fullPathHash == emptyStateHash)
    return;
  a.CrossFadeInFixedTime(emptyStateHash, seconds, layerIndex);
}

void AdvanceAnimator(engine::Animator& a, float deltaTime, bool forceEvaluate) {
  if (forceEvaluate) {
    a.Update(deltaTime);
    return;
  }
  const float frameTime = engine::Time::deltaTime();
  a.SetEnabled(true);
  // A frame of 0.016 s with deltaTime 0.048 s gives speed 3. A frame time of 0 would divide by
  // zero, so the speed is then 1.
  a.speed = frameTime > 0 ? deltaTime / frameTime : 1.0f;
}

bool HandleCrouchCoverAimingUp(engine::Animator& a, CharacterAnimatorStateCheck& check, bool crouchCovering,
                               bool tryAimingUp, const std::function<bool()>& aimUpPossible, bool keepWhileTrying,
                               float sideAngle, float endingLimit, float holdTime, float& disableTimer) {
  if (a.GetBool(Hash::leftCoverEdgeAimBool) || a.GetBool(Hash::rightCoverEdgeAimBool)) return false;
  if (!check.CrouchCoverAimingUp()) {
    if (crouchCovering && tryAimingUp && aimUpPossible()) {
      a.SetBool(Hash::crouchCoverAimUpBool, true);
      return true;
    }
    a.SetBool(Hash::crouchCoverAimUpBool, false);
    a.SetBool(Hash::exitCrouchCoverAimingUpInAlternateDirectionBool, false);
    return false;
  }
  const float now = engine::Time::time();
  // Each update short of the exact pose pushes the timer on, so the hold counts from the last such
  // update: if that was at 10.0 s and holdTime is 0.3, the flag stays up through 10.3 s.
  if (!check.CrouchCoverAimingUpExact()) disableTimer = now + holdTime;
  // Comes after the hold is set so that reloading overrides it.
  if (check.Reloading()) disableTimer = 0;
  if (now <= disableTimer || (tryAimingUp && keepWhileTrying && aimUpPossible())) return false;
  a.SetBool(Hash::crouchCoverAimUpBool, false);
  // With endingLimit 60, a sideAngle of -70 sets the alternate exit and -50 clears it.
  a.SetBool(Hash::exitCrouchCoverAimingUpInAlternateDirectionBool, sideAngle < -endingLimit);
  return false;
}

bool HandleCoverAiming(engine::Animator& an, CharacterAnimatorStateCheck& c, AnimatorInfoManager& cache, float a,
                       const CoverAimSettings& s, CoverAimState state, float deltaTime, bool tryCoverAiming,
                       const std::function<bool()>& leanOutPossible, const std::function<bool()>& aimUpPossible) {
  const float now = engine::Time::time();
  const bool facingLeft = c.IsCoveringFacingLeft();
  // The 5° past 180 keep the side from flickering: at 183° a soldier facing left is not yet aiming
  // right, while one facing right still is.
  const bool aimingRight = facingLeft ? a > 185 : a < 185;
  an.SetBool(Hash::isCoverAimingRightBool, aimingRight);
  const bool inWindow = s.coverAimingAngleLimitMin < a && a < s.coverAimingAngleLimitMax;

  bool coverAim = an.GetBool(Hash::coverAimBool);
  bool result = false;
  bool decide = false;
  // While a pose is being entered or left, a raised aim stays up unless it points the wrong way or
  // the alternate exit runs, and a lowered one goes through the usual decision.
  if (c.GoingToCoverEdgeAim() || c.ExitingCoverEdgeAim() || c.GoingToCrouchCoverAimUp() || c.ExitingCrouchCoverAimUp() ||
      c.ExitingCrouchCoverAimUpInAlternateDirection()) {
    // The aim drops when the body is turned the wrong way for its side.
    const std::int32_t current = cache.GetCurrentStateSnapshot(0).fullPathHash;
    const std::int32_t next = cache.GetNextStateSnapshot(0).fullPathHash;
    const bool transition = cache.IsInTransition(0);
    const AnimatorStates& left = *s.leftCoveringStates;
    const AnimatorStates& right = *s.rightCoveringStates;
    const bool wrongWay = (left.Contains(current) && aimingRight) || (right.Contains(current) && !aimingRight) ||
                          (transition && ((left.Contains(current) && right.Contains(next)) ||
                                          (right.Contains(current) && left.Contains(next))));
    if (wrongWay || c.ExitingCrouchCoverAimUpInAlternateDirection()) coverAim = false;
    else if (!coverAim) decide = true;
  } else if (!c.CanCoverAim()) {
    coverAim = false;
  } else {
    decide = true;
  }
  if (decide) {
    if (!inWindow) {
      coverAim = false;
    } else {
      // A reload can prolong an aim that is already up but cannot raise one.
      const bool keptByReload = coverAim && s.reloadingLayerIndex >= 0 && s.keepCoverAimReloadingStates &&
                                s.keepCoverAimReloadingStates->GetWeight(cache, s.reloadingLayerIndex) > 0;
      const bool wants = tryCoverAiming || keptByReload;
      // A soldier that can lean out or rise leaves aiming over the cover to those poses.
      const bool granted =
          wants && (coverAim || ((c.CoverEdgeAiming() || !leanOutPossible()) && (c.CrouchCoverAimingUp() || !aimUpPossible())));
      if (granted) {
        // The timer is stamped when the aim rises and not on later updates, so it sets a minimum
        // time up: raised at 10.00 s with 0.15 and released at 10.05 s, the aim falls after 10.15
        // s.
        if (!coverAim) {
          state.disableCoverAimTimer = now + s.disableCoverAimTime;
          result = true;
        }
        coverAim = true;
      } else if (now > state.disableCoverAimTimer) {
        coverAim = false;
      }
    }
  }
  an.SetBool(Hash::coverAimBool, coverAim);

  float& weight = state.coverAimWeight;
  const float target = coverAim ? 1.0f : 0.0f;
  weight = Mathf::MoveTowards(weight, target, (coverAim ? s.coverAimSpeed : s.resetCoverAimSpeed) * deltaTime);

  float e = 0;
  float blended = weight;
  if (c.CoverEdgeAiming(e)) {
    // With limits 30 and 70, w climbs from 0 at 30° to 1 at 70° and falls back to 0 between 180°
    // and 270°; 50° and 225° both give 0.5.
    const float w = Mathf::Lerp(Mathf::InverseLerp(s.coverAimingAngleLimitMin, s.coverEdgeAimingAngleLimitWhenCoverEdgeAiming, a),
                                0, Mathf::InverseLerp(180, 270, a));
    blended = Mathf::Lerp(weight, target * w, e);
    if (c.GoingToCoverEdgeAim()) {
      // During entry the blended value may lift the weight but not pull it down, and the timer
      // restarts each update, so the easing at the end begins once entry is over.
      weight = std::max(weight, blended);
      state.coverAimWeightSmoothTimer = now;
      return result;
    }
    if (c.ExitingCoverEdgeAim()) return result;
  } else if (c.CrouchCoverAimingUp(e)) {
    const float upper = s.crouchCoverAimingUpAngleStartingLimitWhenCrouchCoverAimingUp;
    const float w1 = Mathf::Lerp(Mathf::InverseLerp(s.coverAimingAngleLimitMin, upper, a), 0, Mathf::InverseLerp(180, 270, a));
    // Mirrors w1 for angles counted back from 360: 310° becomes -50° and gives 0.5, where w1 gives
    // 0. The larger of the two covers both sides.
    const float w2 = Mathf::Lerp(Mathf::InverseLerp(-s.coverAimingAngleLimitMin, -upper, a - 360), 0,
                                 Mathf::InverseLerp(-180, -270, a - 360));
    blended = Mathf::Lerp(weight, target * std::max(w2, w1), e);
    if (c.GoingToCrouchCoverAimUp()) {
      weight = std::max(weight, blended);
      state.coverAimWeightSmoothTimer = now;
      return result;
    }
    if (c.ExitingCrouchCoverAimUp() || c.ExitingCrouchCoverAimUpInAlternateDirection()) return result;
  } else {
    return result;
  }
  // The pose's weight is eased in over 0.2 s after entering it.
  weight = Mathf::Lerp(weight, blended, Mathf::InverseLerp(0, 0.2f, now - state.coverAimWeightSmoothTimer));
  return result;
}

void UpdateCoverAimingLayers(engine::Animator& a, AnimatorInfoManager& cache, const AnimatorStates& rightStates,
                             const AnimatorStates& leftStates, const AnimatorStates& nonCovering, float coverAimWeight,
                             int rightLayerIndex, int leftLayerIndex) {
  const float right = rightStates.GetWeight(cache, 0) * coverAimWeight;
  const float left = leftStates.GetWeight(cache, 0) * coverAimWeight;
  const float outside = nonCovering.GetWeight(cache, 0);
  if (rightLayerIndex >= 0) a.SetLayerWeight(rightLayerIndex, right);
  if (leftLayerIndex >= 0) a.SetLayerWeight(leftLayerIndex, left);
  // Weight outside cover forces the flag off. Otherwise a raised layer turns it on, and with both
  // layers at 0 it follows CoverAim, so it can be set before the aim weight has begun to rise.
  const bool aiming = outside != 0 ? false : (right > 0 || left > 0) ? true : a.GetBool(Hash::coverAimBool);
  a.SetBool(Hash::coverAimingBool, aiming);
}

// Works on b, the distance from the opposite direction. Limits of 20 and 100 accept a theta whose
// size is strictly between 100° and 160°. forceFacingRight is written even when the answer is
// false.
bool ShouldForceChangingFaceDirection(float theta, float startingLimit, float endingLimit, bool& forceFacingRight) {
  forceFacingRight = theta > 0;
  const float b = 180 - std::abs(theta);
  return startingLimit < b && b < 180 - endingLimit;
}

namespace {
const char* TypeName(engine::AnimatorControllerParameterType type) {
  using Type = engine::AnimatorControllerParameterType;
  switch (type) {
    case Type::Float: return "Float";
    case Type::Int: return "Int";
    case Type::Bool: return "Bool";
    case Type::Trigger: return "Trigger";
  }
  return "?";
}
}  // namespace

std::string CheckController(const engine::AnimatorController& controller, std::string_view file,
                            std::span<const ControllerRequirement> requirements) {
  const std::string where = std::string(file) + ": ";
  for (const ControllerRequirement& r : requirements) {
    if (!r.setting.empty()) {
      const bool found = std::any_of(controller.layers.begin(), controller.layers.end(),
                                     [&](const engine::AnimatorControllerLayer& l) { return l.name == r.name; });
      if (!found)
        return where + "layers: no layer \"" + std::string(r.name) + "\" (the soldier's " + std::string(r.setting) + ")";
      continue;
    }
    const int index = controller.FindParameter(engine::StringHash(r.name));
    if (index < 0) return where + "parameters: no parameter \"" + std::string(r.name) + "\"";
    if (controller.parameters[index].type != r.type)
      return where + "parameters: \"" + std::string(r.name) + "\" must be of type " + TypeName(r.type) + ", not " +
             TypeName(controller.parameters[index].type);
  }
  return {};
}

}  // namespace Korvane::SoldierAnimation
