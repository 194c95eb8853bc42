/*
 * Turns animator snapshots into answers through two basic tests: CheckTag compares a state's tag
 * hash on one layer, and SetTest looks its full path hash up in a configured set on layer 0. Most
 * named questions are thin calls to one of these, and the Can methods combine the questions into
 * rules for starting an action. Setup has to run first, since until then there is no animator and
 * the special layer indexes are -1. Which states are playing comes from the cache, while melee,
 * weapon switching and leaving cover read transition progress from the live animator.
 */
#include "character/animation/animator_state_check.h"

#include <algorithm>

#include "character/animation/hash.h"

namespace Korvane {

bool AnimatorStateCheck::CheckTag(const engine::Animator& animator, int layerIndex, int32_t tagHash, float& weight) {
  return AnimatorExtensions::CheckTag(animator, layerIndex, tagHash, weight);
}

// Makes no range check of its own, so the caller must pass a layer the cache has, as the member
// CheckTag does. The next state's tag counts only during a transition: with t = 0.3 and the tag on
// the next state alone, the weight is 0.3.
bool AnimatorStateCheck::CheckTag(const AnimatorInfoManager& cache, int layerIndex, int32_t tagHash, float& weight) {
  const bool inTransition = cache.IsInTransition(layerIndex);
  const LayerPresence p =
      LayerPresence::Of(inTransition, cache.GetCurrentStateSnapshot(layerIndex).tagHash == tagHash,
                        inTransition && cache.GetNextStateSnapshot(layerIndex).tagHash == tagHash,
                        cache.GetTransitionSnapshot(layerIndex).normalizedTime);
  weight = p.weight;
  return p.present;
}

// Layer names are resolved to indexes here and not looked up again, so a changed name needs
// another Setup call. A null animator leaves the indexes at -1, which CheckTag answers with false.
void CharacterAnimatorStateCheck::Setup(engine::Animator* characterAnimator) {
  cAnimator_ = characterAnimator;
  // The held cache was made for the earlier animator; dropping it makes the next query ask for one
  // that fits the new animator.
  _cAnimatorInfoManager.reset();
  switchingWeaponLayerIndex = characterAnimator ? characterAnimator->GetLayerIndex(switchingWeaponLayer) : -1;
  reloadingLayerIndex = characterAnimator ? characterAnimator->GetLayerIndex(reloadingLayer) : -1;
  throwingGrenadeLayerIndex = characterAnimator ? characterAnimator->GetLayerIndex(throwingGrenadeLayer) : -1;
}

// Runs the refresh on every call instead of handing out the stored pointer as it is. The result
// can be null, so callers test it before use.
const std::shared_ptr<AnimatorInfoManager>& CharacterAnimatorStateCheck::cAnimatorInfoManager() {
  return RefreshAnimatorInfoManager(_cAnimatorInfoManager, cAnimator_.Get());
}

bool CharacterAnimatorStateCheck::CheckTag(int layerIndex, int32_t tagHash, float& weight) {
  weight = 0;
  const std::shared_ptr<AnimatorInfoManager>& cache = cAnimatorInfoManager();
  // The null test has to come before layerCount is read. The upper bound matters because the index
  // was taken from the animator in Setup, while the lookup goes to the cache.
  if (layerIndex < 0 || !cache || layerIndex >= cache->layerCount()) return false;
  return AnimatorStateCheck::CheckTag(*cache, layerIndex, tagHash, weight);
}

// Takes the states from the cache but t from the live animator, so the weight can show progress
// made since the cache was filled. Whether the tag is present does not depend on t, only the
// weight does.
bool CharacterAnimatorStateCheck::CheckTagLiveProgress(int layerIndex, int32_t tagHash, float& weight) {
  weight = 0;
  const std::shared_ptr<AnimatorInfoManager>& cache = cAnimatorInfoManager();
  engine::Animator* live = cAnimator();
  if (layerIndex < 0 || !cache || !live || layerIndex >= cache->layerCount()) return false;
  const bool inTransition = cache->IsInTransition(layerIndex);
  const LayerPresence p = LayerPresence::Of(inTransition, cache->GetCurrentStateSnapshot(layerIndex).tagHash == tagHash,
                                            inTransition && cache->GetNextStateSnapshot(layerIndex).tagHash == tagHash,
                                            live->GetTransitionSnapshot(layerIndex).normalizedTime);
  weight = p.weight;
  return p.present;
}

// True only for a weight above 0, unlike CheckTag, which reports presence. At t = 0 of a blend
// into the set this is still false, while a tag on that next state would already count.
bool CharacterAnimatorStateCheck::SetTest(AnimatorStates& states, float& weight) {
  weight = 0;
  const std::shared_ptr<AnimatorInfoManager>& cache = cAnimatorInfoManager();
  if (!cache || cache->layerCount() == 0) return false;
  // The literal 0 is an int and so selects the overload for a single layer; passing false would
  // select the one that runs over the set's own layers.
  weight = states.GetWeight(*cache, 0);
  return weight > 0;
}

bool CharacterAnimatorStateCheck::InLocomotion(float& w) { return CheckTag(0, Hash::locomotionTag, w); }
bool CharacterAnimatorStateCheck::InCoverLocomotion(float& w) { return CheckTag(0, Hash::coverLocomotionTag, w); }
bool CharacterAnimatorStateCheck::Covering(float& w) { return SetTest(coveringStates, w); }
bool CharacterAnimatorStateCheck::CrouchCovering(float& w) { return SetTest(crouchCoveringStates, w); }
bool CharacterAnimatorStateCheck::CoverEdgeAiming(float& w) { return SetTest(coverEdgeAimingStates, w); }
bool CharacterAnimatorStateCheck::CrouchCoverAimingUp(float& w) { return SetTest(crouchCoverAimingUpStates, w); }
bool CharacterAnimatorStateCheck::GoingToCover(float& w) { return CheckTag(0, Hash::goingToCoverTag, w); }
// Matches one tag, while CoverEdgeAiming accepts whatever states its set lists, so the two can
// differ on the same frame.
bool CharacterAnimatorStateCheck::CoverEdgeAimingExact(float& w) { return CheckTag(0, Hash::coverEdgeAimTag, w); }
bool CharacterAnimatorStateCheck::CrouchCoverAimingUpExact(float& w) { return CheckTag(0, Hash::crouchCoverAimUpTag, w); }
bool CharacterAnimatorStateCheck::GoingToCoverEdgeAim(float& w) { return CheckTag(0, Hash::goingToCoverEdgeAimTag, w); }
bool CharacterAnimatorStateCheck::ExitingCoverEdgeAim(float& w) { return CheckTag(0, Hash::exitingCoverEdgeAimTag, w); }
bool CharacterAnimatorStateCheck::GoingToCrouchCoverAimUp(float& w) { return CheckTag(0, Hash::goingToCrouchCoverAimUpTag, w); }
bool CharacterAnimatorStateCheck::ExitingCrouchCoverAimUp(float& w) { return CheckTag(0, Hash::exitingCrouchCoverAimUpTag, w); }
bool CharacterAnimatorStateCheck::ExitingCrouchCoverAimUpInAlternateDirection(float& w) {
  return CheckTag(0, Hash::exitingCrouchCoverAimUpInAlternateDirectionTag, w);
}
bool CharacterAnimatorStateCheck::ThrowingGrenadeWhenCovering(float& w) { return CheckTag(0, Hash::throwGrenadeWhenCoveringTag, w); }
bool CharacterAnimatorStateCheck::ThrowingGrenadeFromCover(float& w) { return CheckTag(0, Hash::throwGrenadeFromCoverTag, w); }
bool CharacterAnimatorStateCheck::ThrowingGrenadeFromCoverUp(float& w) { return CheckTag(0, Hash::throwGrenadeFromCoverUpTag, w); }
bool CharacterAnimatorStateCheck::Sprinting(float& w) { return CheckTag(0, Hash::sprintTag, w); }
bool CharacterAnimatorStateCheck::Evading(float& w) { return CheckTag(0, Hash::evadeTag, w); }
bool CharacterAnimatorStateCheck::Vaulting(float& w) { return CheckTag(0, Hash::vaultTag, w); }
bool CharacterAnimatorStateCheck::LongVaulting(float& w) { return CheckTag(0, Hash::longVaultTag, w); }
bool CharacterAnimatorStateCheck::Climbing(float& w) { return CheckTag(0, Hash::climbTag, w); }
// Looks on the reloading layer, so if the animator has no such layer the index is -1 and the
// answer is false.
bool CharacterAnimatorStateCheck::Reloading(float& w) { return CheckTag(reloadingLayerIndex, Hash::reloadTag, w); }

// Merges four tag tests, one on the grenade layer and three on layer 0, and keeps the largest
// weight. All four must run: stopping at the first hit with 0.3 would miss a later 0.7.
bool CharacterAnimatorStateCheck::ThrowingGrenade(float& weight) {
  weight = 0;
  bool any = false;
  float w = 0;
  if (CheckTag(throwingGrenadeLayerIndex, Hash::throwGrenadeTag, w)) any = true, weight = std::max(weight, w);
  if (ThrowingGrenadeWhenCovering(w)) any = true, weight = std::max(weight, w);
  if (ThrowingGrenadeFromCover(w)) any = true, weight = std::max(weight, w);
  if (ThrowingGrenadeFromCoverUp(w)) any = true, weight = std::max(weight, w);
  return any;
}

// The melee tag is looked for on the weapon switching layer, so both actions share that layer's
// index.
bool CharacterAnimatorStateCheck::MeleeAttacking(float& w) {
  return CheckTagLiveProgress(switchingWeaponLayerIndex, Hash::meleeAttackTag, w);
}

// The weight falls while the weapon is put away and rises again once the equip state is left. A
// false answer carries weight 1 when no switch is running, but 0 when the layer, cache or animator
// is missing.
bool CharacterAnimatorStateCheck::SwitchingWeapon(float& weight) {
  weight = 0;
  const std::shared_ptr<AnimatorInfoManager>& cache = cAnimatorInfoManager();
  engine::Animator* live = cAnimator();
  const int layer = switchingWeaponLayerIndex;
  if (layer < 0 || !cache || !live || layer >= cache->layerCount()) return false;
  const int32_t cur = cache->GetCurrentStateSnapshot(layer).tagHash;
  const int32_t next = cache->GetNextStateSnapshot(layer).tagHash;
  const bool curHolster = cur == Hash::holsterWeaponTag, curEquip = cur == Hash::equipWeaponTag;
  if (cache->IsInTransition(layer)) {
    const float t = live->GetTransitionSnapshot(layer).normalizedTime;
    const bool nextHolster = next == Hash::holsterWeaponTag, nextEquip = next == Hash::equipWeaponTag;
    // Tested first, so a blend into holstering wins whatever the current state is: at t = 0.25 the
    // weight is 0.75.
    if (nextHolster) return weight = 1 - t, true;
    // Holster to equip stays at 0 for the whole blend, as the weapon is still away; holster to any
    // other state brings it back with t.
    if (curHolster) return weight = nextEquip ? 0.0f : t, true;
    if (nextEquip) return weight = 0, true;
    if (curEquip) return weight = t, true;
  } else if (curHolster || curEquip) {
    return weight = 0, true;
  }
  weight = 1;
  return false;
}

// Exiting shows up in two ways: as a direct blend from a cover state to locomotion, or as a state
// with the exiting tag. The first is tested first and gives the live t, so 0.4 into the blend the
// weight is 0.4.
bool CharacterAnimatorStateCheck::ExitingCover(float& weight) {
  weight = 0;
  const std::shared_ptr<AnimatorInfoManager>& cache = cAnimatorInfoManager();
  engine::Animator* live = cAnimator();
  if (!cache || !live || cache->layerCount() == 0) return false;
  if (cache->IsInTransition(0) && cache->GetNextStateSnapshot(0).tagHash == Hash::locomotionTag &&
      (Covering() || CoverEdgeAiming() || CrouchCoverAimingUp())) {
    weight = live->GetTransitionSnapshot(0).normalizedTime;
    return true;
  }
  return CheckTag(0, Hash::exitingCoverTag, weight);
}

// Scans all cache layers, not just layer 0, and leaves layer weights out, so a match on a faded
// layer counts in full.
bool CharacterAnimatorStateCheck::IsCoveringFacingLeft(float& weight) {
  weight = 0;
  const std::shared_ptr<AnimatorInfoManager>& cache = cAnimatorInfoManager();
  if (!cache) return false;
  for (int layer = 0; layer < cache->layerCount(); ++layer)
    weight = std::max(weight, leftCoveringStates.GetWeight(*cache, layer));
  return weight > 0;
}

// Compares full paths rather than tags and has no weight, so the answer is true from the start of
// a blend into a listed state until the end of a blend out of it.
bool CharacterAnimatorStateCheck::InAnimationImportantState() {
  const std::shared_ptr<AnimatorInfoManager>& cache = cAnimatorInfoManager();
  if (!cache || cache->layerCount() == 0) return false;
  return animationImportantStates.Contains(cache->GetCurrentStateSnapshot(0).fullPathHash) ||
         (cache->IsInTransition(0) && animationImportantStates.Contains(cache->GetNextStateSnapshot(0).fullPathHash));
}

// Besides the exclusions it needs layer 0 to be outside a transition, and then either locomotion
// or cover, so a missing cache means false.
bool CharacterAnimatorStateCheck::CanThrowGrenade() {
  const std::shared_ptr<AnimatorInfoManager>& cache = cAnimatorInfoManager();
  if (ThrowingGrenade() || Vaulting() || Evading() || LongVaulting() || Climbing() || SwitchingWeapon() ||
      MeleeAttacking() || Reloading() || !cache || cache->IsInTransition(0))
    return false;
  return InLocomotion() || Covering();
}

// Built from exclusions alone: when there is no cache the questions are all false and this returns
// true, unlike CanThrowGrenade, which needs a positive state.
bool CharacterAnimatorStateCheck::CanSprint() {
  if (SwitchingWeapon() || MeleeAttacking() || ThrowingGrenade() || Reloading() || Vaulting() || Evading() ||
      LongVaulting() || Climbing() || CrouchCoverAimingUp() || CoverEdgeAiming() || GoingToCover() || ExitingCover())
    return false;
  return !Covering();
}

// The combo flag lifts just the melee block; the other exclusions are tested first and hold with
// or without it.
bool CharacterAnimatorStateCheck::CanMeleeAttack(bool canMeleeCombo) {
  if (SwitchingWeapon() || ThrowingGrenade() || Vaulting() || Evading() || LongVaulting() || Climbing() ||
      CrouchCoverAimingUp() || CoverEdgeAiming() || GoingToCover() || ExitingCover() || Covering())
    return false;
  return !MeleeAttacking() || canMeleeCombo;
}

// Covering is left out on purpose of the callers: CanVault allows it under a condition, CanEvade
// refuses it.
bool CharacterAnimatorStateCheck::VaultExclusions() {
  return SwitchingWeapon() || MeleeAttacking() || ThrowingGrenade() || Vaulting() || Evading() || LongVaulting() ||
         Climbing() || CrouchCoverAimingUp() || CoverEdgeAiming() || GoingToCover() || ExitingCover();
}

// From cover a vault may start only when layer 0 is not blending; outside cover a blend does not
// matter.
bool CharacterAnimatorStateCheck::CanVault() {
  if (VaultExclusions()) return false;
  const std::shared_ptr<AnimatorInfoManager>& cache = cAnimatorInfoManager();
  return !Covering() || (cache && !cache->IsInTransition(0));
}

bool CharacterAnimatorStateCheck::CanClimb() { return CanVault(); }

bool CharacterAnimatorStateCheck::CanEvade() { return !VaultExclusions() && !Covering(); }

// The transition test asks the live animator, so a blend that began after the cache was filled
// already refuses the skill.
bool CharacterAnimatorStateCheck::CanUseSkill() {
  engine::Animator* live = cAnimator();
  if (!live || live->IsInTransition(0)) return false;
  return InLocomotion() || Sprinting();
}

// Neither a weapon switch nor a reload is among the exclusions, so cover can be entered during
// both.
bool CharacterAnimatorStateCheck::CanEnterCover() {
  if (MeleeAttacking() || ThrowingGrenade() || Vaulting() || Evading() || LongVaulting() || Climbing() ||
      CrouchCoverAimingUp() || CoverEdgeAiming() || Covering() || GoingToCover())
    return false;
  return !ExitingCover();
}

// A running reload does not block a switch, whereas CanReload refuses while a switch is running.
bool CharacterAnimatorStateCheck::CanSwitchWeapon() {
  if (ThrowingGrenade() || Vaulting() || Evading() || LongVaulting() || Climbing() || SwitchingWeapon()) return false;
  return !MeleeAttacking();
}

bool CharacterAnimatorStateCheck::CanReload() {
  if (ThrowingGrenade() || Vaulting() || Evading() || LongVaulting() || Climbing() || SwitchingWeapon() || MeleeAttacking())
    return false;
  return !Reloading();
}

// Aiming needs a cover state with some weight. The later refusals matter during blends, when a
// cover state can have weight while the character is still arriving or already leaving.
bool CharacterAnimatorStateCheck::CanCoverAim() {
  if (ThrowingGrenade()) return false;
  if (!(Covering() || CoverEdgeAiming() || CrouchCoverAimingUp())) return false;
  if (GoingToCover()) return false;
  return !ExitingCover();
}

}  // namespace Korvane
