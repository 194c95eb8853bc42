/*
 * Supplies the arithmetic for mixing turning and aim settings, and adjusts the blended result to
 * what the animator is playing. The Multiply and Add methods scale and sum records field by field,
 * which is what a weighted mix needs. RefineBlendedGroupSetting then raises the aim weight from
 * the progress of cover and grenade animations on layer 0, and lowers IK weights while
 * weapon-switch or reload states carry weight on their own layers. Animator state is read through
 * the AnimatorInfoManager cache; without one the record passes through unchanged. Awake has to run
 * before the two caps can act, since it resolves their layer indices.
 */
#include "character/animation/character_state_group_blender.h"

#include "character/animation/hash.h"

namespace Korvane {

using engine::Mathf;

// Builds a new record and leaves this one alone. A new field has to be listed here, in Add and in
// DeclareFields; one left out here would come back as its default 0.
CharacterBasicControl CharacterBasicControl::Multiply(float s) const {
  CharacterBasicControl r;
  // The value goes through float and back, so the fraction is lost: 1 scaled by 0.9 gives 0.9 and
  // ends as 0.
  r.canRotate = static_cast<int>(static_cast<float>(canRotate) * s);
  r.rotateSpeed = rotateSpeed * s;
  r.maxAngleToForward = maxAngleToForward * s;
  r.maxAngleToForwardTriggeringTurning = maxAngleToForwardTriggeringTurning * s;
  r.angleToStopTurning = angleToStopTurning * s;
  r.aimWeight = aimWeight * s;
  r.weaponAimWeight = weaponAimWeight * s;
  r.fbbIKWeight = fbbIKWeight * s;
  return r;
}

// Nothing is normalised, so the weights applied beforehand decide the size of the sum: rotate
// speeds of 100 and 200 scaled by 0.25 and 0.75 add up to 25 + 150 = 175.
CharacterBasicControl CharacterBasicControl::Add(const CharacterBasicControl& o) const {
  CharacterBasicControl r;
  // The maximum keeps the value a switch: two contributions of 1 stay 1 rather than 2, and a
  // single 1 wins over a 0.
  r.canRotate = std::max(canRotate, o.canRotate);
  r.rotateSpeed = rotateSpeed + o.rotateSpeed;
  r.maxAngleToForward = maxAngleToForward + o.maxAngleToForward;
  r.maxAngleToForwardTriggeringTurning = maxAngleToForwardTriggeringTurning + o.maxAngleToForwardTriggeringTurning;
  r.angleToStopTurning = angleToStopTurning + o.angleToStopTurning;
  r.aimWeight = aimWeight + o.aimWeight;
  r.weaponAimWeight = weaponAimWeight + o.weaponAimWeight;
  r.fbbIKWeight = fbbIKWeight + o.fbbIKWeight;
  return r;
}

// Vector offsets are scaled by the same factor as the plain weights, so an offset shrinks towards
// zero as its share falls.
CharacterAimPoseControl CharacterAimPoseControl::Multiply(float s) const {
  CharacterAimPoseControl r;
  r.aimClampWeight = aimClampWeight * s;
  r.aimIKClampWeight = aimIKClampWeight * s;
  r.aimIKWeightWhenLookingForward = aimIKWeightWhenLookingForward * s;
  r.aimIKWeightWhenLookingUp = aimIKWeightWhenLookingUp * s;
  r.aimIKWeightWhenLookingDown = aimIKWeightWhenLookingDown * s;
  r.armsOffsetWhenLookingUp = armsOffsetWhenLookingUp * s;
  r.armsOffsetWhenLookingDown = armsOffsetWhenLookingDown * s;
  r.armBendGoalOffset = armBendGoalOffset * s;
  r.armBendGoalRotationWeight = armBendGoalRotationWeight * s;
  r.leftArmBendGoalOffsetWhenLookingDown = leftArmBendGoalOffsetWhenLookingDown * s;
  r.leftArmBendGoalOffsetWhenLookingUp = leftArmBendGoalOffsetWhenLookingUp * s;
  r.rightArmBendGoalOffsetWhenLookingDown = rightArmBendGoalOffsetWhenLookingDown * s;
  r.rightArmBendGoalOffsetWhenLookingUp = rightArmBendGoalOffsetWhenLookingUp * s;
  return r;
}

// A default-constructed record holds only zeros and leaves the other operand as it is, so a sum
// can start from an empty record.
CharacterAimPoseControl CharacterAimPoseControl::Add(const CharacterAimPoseControl& o) const {
  CharacterAimPoseControl r;
  r.aimClampWeight = aimClampWeight + o.aimClampWeight;
  r.aimIKClampWeight = aimIKClampWeight + o.aimIKClampWeight;
  r.aimIKWeightWhenLookingForward = aimIKWeightWhenLookingForward + o.aimIKWeightWhenLookingForward;
  r.aimIKWeightWhenLookingUp = aimIKWeightWhenLookingUp + o.aimIKWeightWhenLookingUp;
  r.aimIKWeightWhenLookingDown = aimIKWeightWhenLookingDown + o.aimIKWeightWhenLookingDown;
  r.armsOffsetWhenLookingUp = armsOffsetWhenLookingUp + o.armsOffsetWhenLookingUp;
  r.armsOffsetWhenLookingDown = armsOffsetWhenLookingDown + o.armsOffsetWhenLookingDown;
  r.armBendGoalOffset = armBendGoalOffset + o.armBendGoalOffset;
  r.armBendGoalRotationWeight = armBendGoalRotationWeight + o.armBendGoalRotationWeight;
  r.leftArmBendGoalOffsetWhenLookingDown = leftArmBendGoalOffsetWhenLookingDown + o.leftArmBendGoalOffsetWhenLookingDown;
  r.leftArmBendGoalOffsetWhenLookingUp = leftArmBendGoalOffsetWhenLookingUp + o.leftArmBendGoalOffsetWhenLookingUp;
  r.rightArmBendGoalOffsetWhenLookingDown = rightArmBendGoalOffsetWhenLookingDown + o.rightArmBendGoalOffsetWhenLookingDown;
  r.rightArmBendGoalOffsetWhenLookingUp = rightArmBendGoalOffsetWhenLookingUp + o.rightArmBendGoalOffsetWhenLookingUp;
  return r;
}

// Delegates to both halves, so canRotate takes the larger value while the other fields are summed.
CharacterStateGroupSetting CharacterStateGroupSetting::Add(const CharacterStateGroupSetting& other) const {
  CharacterStateGroupSetting r;
  r.characterBasicControl = characterBasicControl.Add(other.characterBasicControl);
  r.characterAimPoseControl = characterAimPoseControl.Add(other.characterAimPoseControl);
  return r;
}

CharacterStateGroupSetting CharacterStateGroupSetting::Multiply(float scalar) const {
  // The shortcut covers the float fields too: at 0.96 a rotateSpeed of 100 stays 100, while at 0.9
  // it becomes 90 and a canRotate of 1 drops to 0.
  if (scalar > 0.95f) return *this;
  CharacterStateGroupSetting r;
  r.characterBasicControl = characterBasicControl.Multiply(scalar);
  r.characterAimPoseControl = characterAimPoseControl.Multiply(scalar);
  return r;
}

// Registers the tunable settings by name. The two layer indices are left out because Awake derives
// them from the layer names.
void CharacterStateGroupBlender::DeclareFields(engine::Fields<CharacterStateGroupBlender>& f) {
  using T = CharacterStateGroupBlender;
  f.Field("initialNormalizedTimeOfGoingToCoverEdgeAimForIK", &T::initialNormalizedTimeOfGoingToCoverEdgeAimForIK)
      .Field("finalNormalizedTimeOfGoingToCoverEdgeAimForIK", &T::finalNormalizedTimeOfGoingToCoverEdgeAimForIK)
      .Field("initialNormalizedTimeOfExitingCoverEdgeAimForIK", &T::initialNormalizedTimeOfExitingCoverEdgeAimForIK)
      .Field("finalNormalizedTimeOfExitingCoverEdgeAimForIK", &T::finalNormalizedTimeOfExitingCoverEdgeAimForIK)
      .Field("initialNormalizedTimeOfGoingToCrouchCoverAimUpForIK", &T::initialNormalizedTimeOfGoingToCrouchCoverAimUpForIK)
      .Field("finalNormalizedTimeOfGoingToCrouchCoverAimUpForIK", &T::finalNormalizedTimeOfGoingToCrouchCoverAimUpForIK)
      .Field("initialNormalizedTimeOfExitingCrouchCoverAimUpForIK", &T::initialNormalizedTimeOfExitingCrouchCoverAimUpForIK)
      .Field("finalNormalizedTimeOfExitingCrouchCoverAimUpForIK", &T::finalNormalizedTimeOfExitingCrouchCoverAimUpForIK)
      .Field("initialNormalizedTimeOfExitingCrouchCoverAimUpInAlternateDirectionForIK",
             &T::initialNormalizedTimeOfExitingCrouchCoverAimUpInAlternateDirectionForIK)
      .Field("finalNormalizedTimeOfExitingCrouchCoverAimUpInAlternateDirectionForIK",
             &T::finalNormalizedTimeOfExitingCrouchCoverAimUpInAlternateDirectionForIK)
      .Field("initialNormalizedTimeOfThrowingGrenadeFromCoverForIK", &T::initialNormalizedTimeOfThrowingGrenadeFromCoverForIK)
      .Field("finalNormalizedTimeOfThrowingGrenadeFromCoverForIK", &T::finalNormalizedTimeOfThrowingGrenadeFromCoverForIK)
      .Field("initialNormalizedTimeOfExitingThrowingGrenadeFromCoverForIK",
             &T::initialNormalizedTimeOfExitingThrowingGrenadeFromCoverForIK)
      .Field("finalNormalizedTimeOfExitingThrowingGrenadeFromCoverForIK", &T::finalNormalizedTimeOfExitingThrowingGrenadeFromCoverForIK)
      .Field("switchingWeaponLayer", &T::switchingWeaponLayer)
      .Field("switchingWeaponStates", &T::switchingWeaponStates)
      .Field("maxAimIKWeightWhenSwitchingWeapon", &T::maxAimIKWeightWhenSwitchingWeapon)
      .Field("reloadingLayer", &T::reloadingLayer)
      .Field("reloadingStates", &T::reloadingStates)
      .Field("maxAimIKWeightWhenReloading", &T::maxAimIKWeightWhenReloading);
}

// Layer names are turned into indices once, here, so changing a name later has no effect on the
// caps until the index is looked up again.
void CharacterStateGroupBlender::Awake() {
  GroupBlenderBase::Awake();
  engine::Animator* a = animator();
  // Without an animator both indices become -1, which Cap takes as "no such layer" and skips.
  switchingWeaponLayerIndex = a ? a->GetLayerIndex(switchingWeaponLayer) : -1;
  reloadingLayerIndex = a ? a->GetLayerIndex(reloadingLayer) : -1;
}

// Gathers what the tag checks below need from the animator's base layer. The two pointers refer to
// the cache's own snapshots, not to copies made here.
bool CharacterStateGroupBlender::Layer0(const engine::StateSnapshot*& current, const engine::StateSnapshot*& next,
                                        bool& inTransition, float& t) {
  const std::shared_ptr<AnimatorInfoManager>& cache = animatorInfoManager();
  // The outputs stay unset on this path, so a caller must return on false before it reads the
  // pointers.
  if (!cache || cache->layerCount() == 0) return false;
  current = &cache->GetCurrentStateSnapshot(0);
  next = &cache->GetNextStateSnapshot(0);
  inTransition = cache->IsInTransition(0);
  t = cache->GetTransitionSnapshot(0).normalizedTime;
  return true;
}

// Derives the aim weight from how far the cover-edge clips have played, not from the transition's
// blend; inTransition and t are fetched but play no part. A true result only means that a tag
// matched: the weight can still be 0 early in the clip.
bool CharacterStateGroupBlender::CoverEdgeAiming(float& w) {
  w = 0;
  const engine::StateSnapshot *cur, *next;
  bool inTransition;
  float t;
  if (!Layer0(cur, next, inTransition, t)) return false;
  const float gi = initialNormalizedTimeOfGoingToCoverEdgeAimForIK, gf = finalNormalizedTimeOfGoingToCoverEdgeAimForIK;
  // The exit window is passed to InverseLerp with its ends swapped, so the weight falls as the
  // clip plays: with the defaults 0 and 0.65, a time of 0.325 gives 0.5 and a time of 0.65 gives
  // 0.
  const float ei = initialNormalizedTimeOfExitingCoverEdgeAimForIK, ef = finalNormalizedTimeOfExitingCoverEdgeAimForIK;
  // Order matters. The next state is tested before the current one, so an exit that is blending in
  // takes over from the clip being left. The steady aim tag comes last because it would otherwise
  // force the weight to 1 while a going or exiting clip is still ramping. With the defaults 0.4
  // and 0.75, going at 0.575 gives 0.5.
  if (next->tagHash == Hash::goingToCoverEdgeAimTag) w = Mathf::InverseLerp(gi, gf, next->normalizedTime);
  else if (next->tagHash == Hash::exitingCoverEdgeAimTag) w = Mathf::InverseLerp(ef, ei, next->normalizedTime);
  else if (cur->tagHash == Hash::goingToCoverEdgeAimTag) w = Mathf::InverseLerp(gi, gf, cur->normalizedTime);
  else if (cur->tagHash == Hash::exitingCoverEdgeAimTag) w = Mathf::InverseLerp(ef, ei, cur->normalizedTime);
  else if (cur->tagHash == Hash::coverEdgeAimTag || next->tagHash == Hash::coverEdgeAimTag) w = 1;
  else return false;
  return true;
}

// Works like CoverEdgeAiming, with a second exit clip, the one in the alternate direction, that
// has its own window.
bool CharacterStateGroupBlender::CrouchCoverAimingUp(float& w) {
  w = 0;
  const engine::StateSnapshot *cur, *next;
  bool inTransition;
  float t;
  if (!Layer0(cur, next, inTransition, t)) return false;
  const float gi = initialNormalizedTimeOfGoingToCrouchCoverAimUpForIK, gf = finalNormalizedTimeOfGoingToCrouchCoverAimUpForIK;
  const float ei = initialNormalizedTimeOfExitingCrouchCoverAimUpForIK, ef = finalNormalizedTimeOfExitingCrouchCoverAimUpForIK;
  const float ai = initialNormalizedTimeOfExitingCrouchCoverAimUpInAlternateDirectionForIK;
  const float af = finalNormalizedTimeOfExitingCrouchCoverAimUpInAlternateDirectionForIK;
  // All moving clips of the next state are tried first, then those of the current state, and the
  // steady aim tag last, so a ramp in progress is never overridden by the fixed weight of 1.
  if (next->tagHash == Hash::goingToCrouchCoverAimUpTag) w = Mathf::InverseLerp(gi, gf, next->normalizedTime);
  else if (next->tagHash == Hash::exitingCrouchCoverAimUpTag) w = Mathf::InverseLerp(ef, ei, next->normalizedTime);
  else if (next->tagHash == Hash::exitingCrouchCoverAimUpInAlternateDirectionTag) w = Mathf::InverseLerp(af, ai, next->normalizedTime);
  else if (cur->tagHash == Hash::exitingCrouchCoverAimUpInAlternateDirectionTag) w = Mathf::InverseLerp(af, ai, cur->normalizedTime);
  else if (cur->tagHash == Hash::goingToCrouchCoverAimUpTag) w = Mathf::InverseLerp(gi, gf, cur->normalizedTime);
  else if (cur->tagHash == Hash::exitingCrouchCoverAimUpTag) w = Mathf::InverseLerp(ef, ei, cur->normalizedTime);
  else if (cur->tagHash == Hash::crouchCoverAimUpTag || next->tagHash == Hash::crouchCoverAimUpTag) w = 1;
  else return false;
  return true;
}

// One clip covers both the rise and the fall of the weight here, so two windows are applied to the
// same state. Unlike the two cover checks, the next state counts only during a transition.
bool CharacterStateGroupBlender::ThrowingGrenadeFromCover(float& w) {
  w = 0;
  const engine::StateSnapshot *cur, *next;
  bool inTransition;
  float t;
  if (!Layer0(cur, next, inTransition, t)) return false;
  // Throws from the side and upwards out of cover share the same windows.
  auto throwTag = [](const engine::StateSnapshot* s) {
    return s->tagHash == Hash::throwGrenadeFromCoverTag || s->tagHash == Hash::throwGrenadeFromCoverUpTag;
  };
  const float ti = initialNormalizedTimeOfThrowingGrenadeFromCoverForIK, tf = finalNormalizedTimeOfThrowingGrenadeFromCoverForIK;
  const float xi = initialNormalizedTimeOfExitingThrowingGrenadeFromCoverForIK;
  const float xf = finalNormalizedTimeOfExitingThrowingGrenadeFromCoverForIK;
  if (inTransition) {
    // A throw that is blending in uses the rising window only; it is tested first, so a throw
    // following another throw is weighted by the new one.
    if (throwTag(next)) {
      w = Mathf::InverseLerp(ti, tf, next->normalizedTime);
      return true;
    }
    if (throwTag(cur)) {
      // A throw being left uses the falling window only: with the defaults 0.75 and 1, a time of
      // 0.875 gives 1 - 0.5 = 0.5.
      w = 1 - Mathf::InverseLerp(xi, xf, cur->normalizedTime);
      return true;
    }
  }
  if (!throwTag(cur)) return false;
  const float n = cur->normalizedTime;
  // Outside a transition the start of the falling window splits the clip. With the defaults, a
  // time of 0.125 is on the rise and gives 0.5, while 0.875 is on the fall and gives 0.5 as well.
  w = n < xi ? Mathf::InverseLerp(ti, tf, n) : 1 - Mathf::InverseLerp(xi, xf, n);
  return true;
}

// Reports how much of the alternate exit is blended in, following the transition's progress rather
// than the clip time used by CrouchCoverAimingUp.
bool CharacterStateGroupBlender::ExitingCrouchCoverAimUpInAlternateDirection(float& weight) {
  weight = 0;
  const engine::StateSnapshot *cur, *next;
  bool inTransition;
  float t;
  if (!Layer0(cur, next, inTransition, t)) return false;
  const int32_t tag = Hash::exitingCrouchCoverAimUpInAlternateDirectionTag;
  // At t = 0.3 the weight is 0.3 when the tagged state is coming in and 0.7 when it is going out;
  // outside a transition it is 1. If both states carry the tag, the incoming one decides.
  if (inTransition && next->tagHash == tag) weight = t;
  else if (cur->tagHash == tag) weight = inTransition ? 1 - t : 1;
  else return false;
  return true;
}

// Eases the IK weights down in proportion to how strongly the given states are active on the
// layer, so they do not jump when a switch or reload begins or ends.
void CharacterStateGroupBlender::Cap(CharacterStateGroupSetting& setting, int layer, const AnimatorStates& states, float cap) {
  const std::shared_ptr<AnimatorInfoManager>& cache = animatorInfoManager();
  // Covers the -1 left by Awake for an unresolved layer, and a cache that holds fewer layers than
  // the index needs.
  if (layer < 0 || !cache || layer >= cache->layerCount()) return;
  const float s = states.GetWeight(*cache, layer);
  // Written as a negated comparison so that NaN is turned away along with zero and negative
  // weights.
  if (!(s > 0)) return;
  CharacterAimPoseControl& aim = setting.characterAimPoseControl;
  // The cap is a ceiling, so the minimum keeps a lower weight from being raised. With cap 0.6 and
  // s = 0.5, a weight of 1 becomes 0.8 and a weight of 0.4 stays 0.4.
  for (float* x : {&aim.aimIKWeightWhenLookingForward, &aim.aimIKWeightWhenLookingDown, &aim.aimIKWeightWhenLookingUp})
    *x = Mathf::Lerp(*x, std::min(*x, cap), s);
  // This weight has no cap setting and goes all the way to 0 once the states are fully active.
  setting.characterBasicControl.fbbIKWeight = Mathf::Lerp(setting.characterBasicControl.fbbIKWeight, 0, s);
}

// Takes the record by value and edits that copy, so the caller's blended setting is untouched.
CharacterStateGroupSetting CharacterStateGroupBlender::RefineBlendedGroupSetting(CharacterStateGroupSetting setting) {
  float w = 0;
  // The first check that matches ends the chain, so crouch aiming goes before edge aiming and both
  // before throwing, even when the match yields 0. The maximum below means the animations can
  // raise the blended aim weight but not lower it.
  if (CrouchCoverAimingUp(w) || CoverEdgeAiming(w) || ThrowingGrenadeFromCover(w))
    setting.characterBasicControl.aimWeight = std::max(setting.characterBasicControl.aimWeight, w);
  // The caps build on each other: with both layers at half weight and both caps at 0.6, an aim IK
  // weight of 1 goes to 0.8 and then 0.7, and fbbIKWeight goes from 1 to 0.5 and then 0.25.
  Cap(setting, switchingWeaponLayerIndex, switchingWeaponStates, maxAimIKWeightWhenSwitchingWeapon);
  Cap(setting, reloadingLayerIndex, reloadingStates, maxAimIKWeightWhenReloading);
  return setting;
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::CharacterStateGroupBlender)
