/*
 * Declares the records that describe how a character turns and aims, and the blender that works on
 * them. CharacterStateGroupSetting joins the two halves and passes Multiply and Add on to them, so
 * a mix is a sum of scaled records. CharacterStateGroupBlender plugs that record into
 * GroupBlenderBase and adds its own corrections in RefineBlendedGroupSetting. Its normalized-time
 * settings come in initial and final pairs, each marking the part of a clip over which a weight
 * ramps.
 */
#pragma once
// The soldiers' state-group blending: turning and aim settings per animator state group,
// refined by the progress of the cover-aim and throw-from-cover animations and capped while
// the weapon is switched or reloaded.

#include <string>

#include "character/animation/group_blender.h"
#include "engine/math/vector3.h"

namespace Korvane {

// The zero defaults matter: a fresh record adds nothing to a sum.
struct CharacterBasicControl {
  // An integer rather than a bool so that it can pass through Multiply and Add; scaling truncates
  // it and adding takes the maximum.
  int canRotate = 0;
  float rotateSpeed = 0;
  float maxAngleToForward = 0;
  float maxAngleToForwardTriggeringTurning = 0;
  float angleToStopTurning = 0;
  // Raised, never lowered, by the cover and grenade checks in RefineBlendedGroupSetting.
  float aimWeight = 0;
  float weaponAimWeight = 0;
  // Faded towards 0 while the weapon is switched or reloaded.
  float fbbIKWeight = 0;

  // Every field scaled; canRotate truncated towards zero.
  CharacterBasicControl Multiply(float scalar) const;
  // Field by field; canRotate the larger of the two.
  CharacterBasicControl Add(const CharacterBasicControl& other) const;

  static void DeclareFields(engine::Fields<CharacterBasicControl>& f) {
    using T = CharacterBasicControl;
    f.Field("canRotate", &T::canRotate)
        .Field("rotateSpeed", &T::rotateSpeed)
        .Field("maxAngleToForward", &T::maxAngleToForward)
        .Field("maxAngleToForwardTriggeringTurning", &T::maxAngleToForwardTriggeringTurning)
        .Field("angleToStopTurning", &T::angleToStopTurning)
        .Field("aimWeight", &T::aimWeight)
        .Field("weaponAimWeight", &T::weaponAimWeight)
        .Field("fbbIKWeight", &T::fbbIKWeight);
  }
};

struct CharacterAimPoseControl {
  float aimClampWeight = 0;
  float aimIKClampWeight = 0;
  // This weight and the next two are the ones limited during a weapon switch or reload; the clamp
  // weights above are left alone.
  float aimIKWeightWhenLookingForward = 0;
  float aimIKWeightWhenLookingUp = 0;
  float aimIKWeightWhenLookingDown = 0;
  engine::Vector3 armsOffsetWhenLookingUp{0, 0, 0};
  engine::Vector3 armsOffsetWhenLookingDown{0, 0, 0};
  float armBendGoalOffset = 0;
  float armBendGoalRotationWeight = 0;
  engine::Vector3 leftArmBendGoalOffsetWhenLookingDown{0, 0, 0};
  engine::Vector3 leftArmBendGoalOffsetWhenLookingUp{0, 0, 0};
  engine::Vector3 rightArmBendGoalOffsetWhenLookingDown{0, 0, 0};
  engine::Vector3 rightArmBendGoalOffsetWhenLookingUp{0, 0, 0};

  CharacterAimPoseControl Multiply(float scalar) const;
  // Sums every field, the vectors included, without a maximum or a clamp, so results above 1 are
  // possible if the shares add up to more than 1.
  CharacterAimPoseControl Add(const CharacterAimPoseControl& other) const;

  static void DeclareFields(engine::Fields<CharacterAimPoseControl>& f) {
    using T = CharacterAimPoseControl;
    f.Field("aimClampWeight", &T::aimClampWeight)
        .Field("aimIKClampWeight", &T::aimIKClampWeight)
        .Field("aimIKWeightWhenLookingForward", &T::aimIKWeightWhenLookingForward)
        .Field("aimIKWeightWhenLookingUp", &T::aimIKWeightWhenLookingUp)
        .Field("aimIKWeightWhenLookingDown", &T::aimIKWeightWhenLookingDown)
        .Field("armsOffsetWhenLookingUp", &T::armsOffsetWhenLookingUp)
        .Field("armsOffsetWhenLookingDown", &T::armsOffsetWhenLookingDown)
        .Field("armBendGoalOffset", &T::armBendGoalOffset)
        .Field("armBendGoalRotationWeight", &T::armBendGoalRotationWeight)
        .Field("leftArmBendGoalOffsetWhenLookingDown", &T::leftArmBendGoalOffsetWhenLookingDown)
        .Field("leftArmBendGoalOffsetWhenLookingUp", &T::leftArmBendGoalOffsetWhenLookingUp)
        .Field("rightArmBendGoalOffsetWhenLookingDown", &T::rightArmBendGoalOffsetWhenLookingDown)
        .Field("rightArmBendGoalOffsetWhenLookingUp", &T::rightArmBendGoalOffsetWhenLookingUp);
  }
};

struct CharacterStateGroupSetting {
  static constexpr const char* kGroupBlenderTypeName = "Korvane.GroupBlenderBase<CharacterStateGroupSetting>";

  CharacterBasicControl characterBasicControl;
  CharacterAimPoseControl characterAimPoseControl;

  // Assigns a fresh record, so new fields are reset to their member defaults without being listed
  // here.
  void Reset() { *this = CharacterStateGroupSetting{}; }
  CharacterStateGroupSetting Add(const CharacterStateGroupSetting& other) const;
  // Above 0.95 the record is returned unchanged, so integer switches survive only in heavy
  // contributions.
  CharacterStateGroupSetting Multiply(float scalar) const;

  static void DeclareFields(engine::Fields<CharacterStateGroupSetting>& f) {
    f.Field("characterBasicControl", &CharacterStateGroupSetting::characterBasicControl)
        .Field("characterAimPoseControl", &CharacterStateGroupSetting::characterAimPoseControl);
  }
};

// The ramp settings are public and registered by DeclareFields, while the layer indices are worked
// out at Awake.
class CharacterStateGroupBlender : public GroupBlenderBase<CharacterStateGroupSetting> {
  KORVANE_DECLARE_TYPE(CharacterStateGroupBlender, GroupBlenderBase<CharacterStateGroupSetting>, "Korvane.CharacterStateGroupBlender")

 public:
  // Start of the rising ramp, as a fraction of the clip: the weight is 0 here and reaches 1 at the
  // final value below.
  float initialNormalizedTimeOfGoingToCoverEdgeAimForIK = 0.4f;
  float finalNormalizedTimeOfGoingToCoverEdgeAimForIK = 0.75f;
  // Exit ramps run the other way: the weight is 1 at the initial time and 0 at the final one.
  float initialNormalizedTimeOfExitingCoverEdgeAimForIK = 0;
  float finalNormalizedTimeOfExitingCoverEdgeAimForIK = 0.65f;
  float initialNormalizedTimeOfGoingToCrouchCoverAimUpForIK = 0.4f;
  float finalNormalizedTimeOfGoingToCrouchCoverAimUpForIK = 0.75f;
  float initialNormalizedTimeOfExitingCrouchCoverAimUpForIK = 0;
  float finalNormalizedTimeOfExitingCrouchCoverAimUpForIK = 0.65f;
  // Kept apart from the ordinary crouch exit so that the two clips can be tuned separately.
  float initialNormalizedTimeOfExitingCrouchCoverAimUpInAlternateDirectionForIK = 0;
  float finalNormalizedTimeOfExitingCrouchCoverAimUpInAlternateDirectionForIK = 0.65f;
  float initialNormalizedTimeOfThrowingGrenadeFromCoverForIK = 0;
  float finalNormalizedTimeOfThrowingGrenadeFromCoverForIK = 0.25f;
  // Also the point at which a throw outside a transition changes from the rising window to the
  // falling one, so it should not lie before the end of the rise, 0.25 by default.
  float initialNormalizedTimeOfExitingThrowingGrenadeFromCoverForIK = 0.75f;
  float finalNormalizedTimeOfExitingThrowingGrenadeFromCoverForIK = 1;
  // Has to match a layer name in the animator; otherwise the lookup finds no layer to cap.
  std::string switchingWeaponLayer = "SwitchingWeapon";
  // The weight of these states on that layer sets how much of the cap is applied.
  AnimatorStates switchingWeaponStates;
  // A ceiling, not a factor: weights already below 0.6 are kept.
  float maxAimIKWeightWhenSwitchingWeapon = 0.6f;
  std::string reloadingLayer = "Reloading";
  AnimatorStates reloadingStates;
  float maxAimIKWeightWhenReloading = 0.6f;
  // Negative means unresolved, and Cap then does nothing for that layer.
  int switchingWeaponLayerIndex = -1;
  int reloadingLayerIndex = -1;

  CharacterStateGroupSetting RefineBlendedGroupSetting(CharacterStateGroupSetting setting);
  // This check and the three after it share a contract: the output is set to 0 first, and true
  // means a matching tag was found, not that the weight is above 0.
  bool CrouchCoverAimingUp(float& aimWeight);
  bool CoverEdgeAiming(float& aimWeight);
  bool ThrowingGrenadeFromCover(float& aimWeight);
  bool ExitingCrouchCoverAimUpInAlternateDirection(float& weight);

  static void DeclareFields(engine::Fields<CharacterStateGroupBlender>& f);

 protected:
  void Awake() override;

 private:
  // Layer 0 of the cache, or false when there is none.
  bool Layer0(const engine::StateSnapshot*& current, const engine::StateSnapshot*& next, bool& inTransition, float& t);
  // Changes the setting in place, so successive calls accumulate.
  void Cap(CharacterStateGroupSetting& setting, int layer, const AnimatorStates& states, float cap);
};

}  // namespace Korvane
