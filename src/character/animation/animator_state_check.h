#pragma once
// The questions game code asks about a soldier's animation (is he reloading, leaving cover,
// may he throw a grenade now), answered from the per-update cache by tag tests and state-set
// tests, most with a weight that follows the animator's cross-fades.

#include <memory>
#include <string>

#include "character/animation/animator_info_manager.h"
#include "character/animation/animator_state_sets.h"
#include "engine/core/ref.h"

namespace Korvane {

// The tag test on one layer: outside a transition 1 or 0; in one, 1 for both states, 1 - t
// for the current alone, t for the next alone.
struct AnimatorStateCheck {
  AnimatorStateCheck() = delete;
  static bool CheckTag(const engine::Animator& animator, int layerIndex, int32_t tagHash, float& weight);
  static bool CheckTag(const AnimatorInfoManager& cache, int layerIndex, int32_t tagHash, float& weight);
};

class CharacterAnimatorStateCheck {
 public:
  AnimatorStates coveringStates;
  AnimatorStates crouchCoveringStates;
  AnimatorStates coverAimingStates;
  AnimatorStates leftCoveringStates;
  AnimatorStates coverEdgeAimingStates;
  AnimatorStates crouchCoverAimingUpStates;
  AnimatorStates animationImportantStates;
  std::string switchingWeaponLayer = "SwitchingWeapon";
  std::string reloadingLayer = "Reloading";
  std::string throwingGrenadeLayer = "ThrowingGrenade";
  int switchingWeaponLayerIndex = -1;
  int reloadingLayerIndex = -1;
  int throwingGrenadeLayerIndex = -1;

  void Setup(engine::Animator* characterAnimator);
  engine::Animator* cAnimator() const { return cAnimator_.Get(); }
  const std::shared_ptr<AnimatorInfoManager>& cAnimatorInfoManager();

  // False with weight 0 for a negative layer (or no cache); else the tag test on the cache.
  bool CheckTag(int layerIndex, int32_t tagHash, float& weight);

#define KORVANE_STATE_QUESTION(Name) \
  bool Name(float& weight);          \
  bool Name() {                      \
    float ignored;                   \
    return Name(ignored);            \
  }
  KORVANE_STATE_QUESTION(InLocomotion)
  KORVANE_STATE_QUESTION(InCoverLocomotion)
  KORVANE_STATE_QUESTION(Covering)
  KORVANE_STATE_QUESTION(CrouchCovering)
  KORVANE_STATE_QUESTION(CoverEdgeAiming)
  KORVANE_STATE_QUESTION(CrouchCoverAimingUp)
  KORVANE_STATE_QUESTION(GoingToCover)
  KORVANE_STATE_QUESTION(CoverEdgeAimingExact)
  KORVANE_STATE_QUESTION(CrouchCoverAimingUpExact)
  KORVANE_STATE_QUESTION(GoingToCoverEdgeAim)
  KORVANE_STATE_QUESTION(ExitingCoverEdgeAim)
  KORVANE_STATE_QUESTION(GoingToCrouchCoverAimUp)
  KORVANE_STATE_QUESTION(ExitingCrouchCoverAimUp)
  KORVANE_STATE_QUESTION(ExitingCrouchCoverAimUpInAlternateDirection)
  KORVANE_STATE_QUESTION(ThrowingGrenadeWhenCovering)
  KORVANE_STATE_QUESTION(ThrowingGrenadeFromCover)
  KORVANE_STATE_QUESTION(ThrowingGrenadeFromCoverUp)
  KORVANE_STATE_QUESTION(Sprinting)
  KORVANE_STATE_QUESTION(Evading)
  KORVANE_STATE_QUESTION(Vaulting)
  KORVANE_STATE_QUESTION(LongVaulting)
  KORVANE_STATE_QUESTION(Climbing)
  KORVANE_STATE_QUESTION(Reloading)
  KORVANE_STATE_QUESTION(ThrowingGrenade)
  KORVANE_STATE_QUESTION(MeleeAttacking)
  // The weight tells how much of the held weapon is shown.
  KORVANE_STATE_QUESTION(SwitchingWeapon)
  KORVANE_STATE_QUESTION(ExitingCover)
  KORVANE_STATE_QUESTION(IsCoveringFacingLeft)
#undef KORVANE_STATE_QUESTION
  bool InAnimationImportantState();

  bool CanThrowGrenade();
  bool CanSprint();
  bool CanMeleeAttack(bool canMeleeCombo);
  bool CanVault();
  bool CanClimb();
  bool CanEvade();
  bool CanUseSkill();
  bool CanEnterCover();
  bool CanSwitchWeapon();
  bool CanReload();
  bool CanCoverAim();

  static void DeclareFields(engine::Fields<CharacterAnimatorStateCheck>& f) {
    using T = CharacterAnimatorStateCheck;
    f.Field("coveringStates", &T::coveringStates)
        .Field("crouchCoveringStates", &T::crouchCoveringStates)
        .Field("coverAimingStates", &T::coverAimingStates)
        .Field("leftCoveringStates", &T::leftCoveringStates)
        .Field("coverEdgeAimingStates", &T::coverEdgeAimingStates)
        .Field("crouchCoverAimingUpStates", &T::crouchCoverAimingUpStates)
        .Field("animationImportantStates", &T::animationImportantStates)
        .Field("switchingWeaponLayer", &T::switchingWeaponLayer)
        .Field("reloadingLayer", &T::reloadingLayer)
        .Field("throwingGrenadeLayer", &T::throwingGrenadeLayer);
  }

 private:
  bool SetTest(AnimatorStates& states, float& weight);
  // A tag test whose transition progress comes from the live animator.
  bool CheckTagLiveProgress(int layerIndex, int32_t tagHash, float& weight);
  bool VaultExclusions();

  engine::Ref<engine::Animator> cAnimator_;
  std::shared_ptr<AnimatorInfoManager> _cAnimatorInfoManager;
};

}  // namespace Korvane
