/*
 * Turns animator names into 32-bit constants while compiling, so code that uses them passes and
 * compares integers and hashes no string at run time. Each value depends on its string literal
 * alone, and the constants share no state and need no set-up. Parameters come first, grouped by
 * kind, and state tags last. All have the same type, so the suffix of the field name is the only
 * sign of the kind, and the compiler accepts a trigger's hash where a float's was meant.
 */
#pragma once
// The hashes of every animator parameter and state tag that character code reads or writes,
// for all characters. A controller defines its parameters and tags under exactly these names.
// Field name: the name with a lower-case first letter, then the kind; two fields keep their
// historical spelling ("Mutliplier") while hashing the correctly spelled names.

#include <cstdint>

#include "engine/anim/string_hash.h"

namespace Korvane {

// As static constexpr members, these values can serve as case labels or template arguments. The
// type is signed and a hash may use the top bit, so a negative value is as valid as a positive
// one.
struct Hash {
  // The struct is only a scope: Hash::aimYawFloat needs no object, and declaring one does not
  // compile.
  Hash() = delete;


  // Float parameters.
  static constexpr int32_t moveVerticalFloat = engine::StringHash("MoveVertical");
  static constexpr int32_t moveHorizontalFloat = engine::StringHash("MoveHorizontal");
  static constexpr int32_t moveMagnitudeFloat = engine::StringHash("MoveMagnitude");
  static constexpr int32_t movementSpeedFloat = engine::StringHash("MovementSpeed");
  static constexpr int32_t turningSpeedFloat = engine::StringHash("TurningSpeed");
  static constexpr int32_t coverHorizontalFloat = engine::StringHash("CoverHorizontal");
  static constexpr int32_t aimYawFloat = engine::StringHash("AimYaw");
  static constexpr int32_t coverPeekingWeightFloat = engine::StringHash("CoverPeekingWeight");
  // A separate name from the boolean LeftHanded further down; the two hashes are unrelated, so
  // writing one parameter leaves the other as it was.
  static constexpr int32_t leftHandedWeightFloat = engine::StringHash("LeftHandedWeight");
  static constexpr int32_t runningWeightFloat = engine::StringHash("RunningWeight");
  static constexpr int32_t evadeAngleFloat = engine::StringHash("EvadeAngle");
  static constexpr int32_t playingPianoWeightFloat = engine::StringHash("PlayingPianoWeight");
  static constexpr int32_t turningAngleFloat = engine::StringHash("TurningAngle");
  static constexpr int32_t conversationAngleFloat = engine::StringHash("ConversationAngle");
  static constexpr int32_t disableSecondaryHandIKFloat = engine::StringHash("DisableSecondaryHandIK");
  static constexpr int32_t disableSecondaryHandPoserFloat = engine::StringHash("DisableSecondaryHandPoser");
  static constexpr int32_t locomotionOffsetFloat = engine::StringHash("LocomotionOffset");
  static constexpr int32_t locomotionTypeFloat = engine::StringHash("LocomotionType");
  // The value comes from the literal, so renaming the field changes only the code that mentions
  // it, while editing the literal changes the parameter that is addressed.
  static constexpr int32_t locomotionSpeedMutliplierFloat = engine::StringHash("LocomotionSpeedMultiplier");
  static constexpr int32_t sprintSpeedMutliplierFloat = engine::StringHash("SprintSpeedMultiplier");

  // Integer parameters.
  static constexpr int32_t exitCoverTypeInt = engine::StringHash("ExitCoverType");
  static constexpr int32_t weaponAnimationIDInt = engine::StringHash("WeaponAnimationID");
  // Has its own hash, which cannot be derived from that of WeaponAnimationID; the two are
  // addressed separately.
  static constexpr int32_t nextWeaponAnimationIDInt = engine::StringHash("NextWeaponAnimationID");
  // MeleeAttackType, ReloadType, BoltActionType and DamageReactionType each have a trigger of the
  // same stem below. The integer and the trigger are two parameters, so setting one does not set
  // the other.
  static constexpr int32_t meleeAttackTypeInt = engine::StringHash("MeleeAttackType");
  static constexpr int32_t reloadTypeInt = engine::StringHash("ReloadType");
  static constexpr int32_t boltActionTypeInt = engine::StringHash("BoltActionType");
  static constexpr int32_t idleTypeInt = engine::StringHash("IdleType");
  static constexpr int32_t damageReactionTypeInt = engine::StringHash("DamageReactionType");
  static constexpr int32_t dyingTypeInt = engine::StringHash("DyingType");

  // Boolean parameters.
  static constexpr int32_t hasAuthorityBool = engine::StringHash("HasAuthority");
  // Left and right are two booleans here, so both can be false, or both true, as far as the
  // parameters go. IsCoverAimingRight below is a single boolean and has no third value for neither
  // side.
  static constexpr int32_t isCoverMovingLeftBool = engine::StringHash("IsCoverMovingLeft");
  static constexpr int32_t isCoverMovingRightBool = engine::StringHash("IsCoverMovingRight");
  static constexpr int32_t coverAimBool = engine::StringHash("CoverAim");
  // Differs from coverAimBool by its ending alone, yet names another parameter. Swapping the two
  // still compiles.
  static constexpr int32_t coverAimingBool = engine::StringHash("CoverAiming");
  static constexpr int32_t isCoverAimingRightBool = engine::StringHash("IsCoverAimingRight");
  static constexpr int32_t forceChangingFaceDirectionBool = engine::StringHash("ForceChangingFaceDirection");
  static constexpr int32_t isForcedFacingRightBool = engine::StringHash("IsForcedFacingRight");
  static constexpr int32_t leftCoverEdgeAimBool = engine::StringHash("LeftCoverEdgeAim");
  static constexpr int32_t rightCoverEdgeAimBool = engine::StringHash("RightCoverEdgeAim");
  static constexpr int32_t crouchCoveringBool = engine::StringHash("CrouchCovering");
  // The tag crouchCoverAimUpTag hashes the same name, so the two constants are equal.
  static constexpr int32_t crouchCoverAimUpBool = engine::StringHash("CrouchCoverAimUp");
  // Spelled "Exit" and "AimingUp", while the similar state tag has "Exiting" and "AimUp". The two
  // hashes differ, so neither constant can stand in for the other.
  static constexpr int32_t exitCrouchCoverAimingUpInAlternateDirectionBool = engine::StringHash("ExitCrouchCoverAimingUpInAlternateDirection");
  static constexpr int32_t leftHandedBool = engine::StringHash("LeftHanded");
  static constexpr int32_t sprintBool = engine::StringHash("Sprint");
  static constexpr int32_t cancelEmotionActionBool = engine::StringHash("CancelEmotionAction");
  // Leaving the piano is a boolean but UsePiano is a trigger, so the two need different animator
  // setters.
  static constexpr int32_t exitPianoBool = engine::StringHash("ExitPiano");
  static constexpr int32_t useRandomIdleBool = engine::StringHash("UseRandomIdle");
  // "Turn" is the parameter; the state tag is "Turning" and has a different hash.
  static constexpr int32_t turnBool = engine::StringHash("Turn");
  static constexpr int32_t converseBool = engine::StringHash("Converse");
  static constexpr int32_t resetTakingDamageBool = engine::StringHash("ResetTakingDamage");
  static constexpr int32_t idleBool = engine::StringHash("Idle");
  static constexpr int32_t resetIdleBool = engine::StringHash("ResetIdle");
  static constexpr int32_t isDeadBool = engine::StringHash("IsDead");
  static constexpr int32_t isDyingBool = engine::StringHash("IsDying");

  // Triggers.
  static constexpr int32_t coverLTrigger = engine::StringHash("CoverL");
  // The cover triggers shorten the side to one letter, while the grenade triggers below spell out
  // Left and Right. The literal has to keep the short form, or the hash changes.
  static constexpr int32_t coverRTrigger = engine::StringHash("CoverR");
  static constexpr int32_t crouchCoverLTrigger = engine::StringHash("CrouchCoverL");
  static constexpr int32_t crouchCoverRTrigger = engine::StringHash("CrouchCoverR");
  static constexpr int32_t exitCoverTrigger = engine::StringHash("ExitCover");
  static constexpr int32_t switchWeaponTrigger = engine::StringHash("SwitchWeapon");
  // Reload is also a state tag, as are Vault, LongVault, Climb, ThrowGrenade,
  // ThrowGrenadeWhenCovering, MeleeAttack and Evade. Equal names give equal hashes, so
  // reloadTrigger == reloadTag, and a switch listing both as cases does not compile.
  static constexpr int32_t reloadTrigger = engine::StringHash("Reload");
  static constexpr int32_t boltActionTrigger = engine::StringHash("BoltAction");
  static constexpr int32_t vaultTrigger = engine::StringHash("Vault");
  static constexpr int32_t longVaultTrigger = engine::StringHash("LongVault");
  static constexpr int32_t climbTrigger = engine::StringHash("Climb");
  static constexpr int32_t throwGrenadeTrigger = engine::StringHash("ThrowGrenade");
  static constexpr int32_t throwGrenadeWhenCoveringTrigger = engine::StringHash("ThrowGrenadeWhenCovering");
  // The tags have ThrowGrenadeFromCover and ThrowGrenadeFromCoverUp but none for left or right, so
  // the tags listed here cannot tell those two throws apart.
  static constexpr int32_t throwGrenadeFromCoverLeftTrigger = engine::StringHash("ThrowGrenadeFromCoverLeft");
  static constexpr int32_t throwGrenadeFromCoverRightTrigger = engine::StringHash("ThrowGrenadeFromCoverRight");
  static constexpr int32_t throwGrenadeFromCoverUpTrigger = engine::StringHash("ThrowGrenadeFromCoverUp");
  static constexpr int32_t meleeAttackTrigger = engine::StringHash("MeleeAttack");
  static constexpr int32_t evadeTrigger = engine::StringHash("Evade");
  // Wave, Salute, Dance and GangnamDance have no tags of their own names in the list below.
  static constexpr int32_t waveTrigger = engine::StringHash("Wave");
  static constexpr int32_t saluteTrigger = engine::StringHash("Salute");
  static constexpr int32_t danceTrigger = engine::StringHash("Dance");
  static constexpr int32_t gangnamDanceTrigger = engine::StringHash("GangnamDance");
  static constexpr int32_t usePianoTrigger = engine::StringHash("UsePiano");
  static constexpr int32_t damageReactionTrigger = engine::StringHash("DamageReaction");

  // State tags.
  static constexpr int32_t locomotionTag = engine::StringHash("Locomotion");
  // A tag is compared as a whole hash, not by parts of its name: CoverIdle matches neither Idle
  // nor Locomotion. Code that accepts several related states must test each tag.
  static constexpr int32_t coverIdleTag = engine::StringHash("CoverIdle");
  static constexpr int32_t coverLocomotionTag = engine::StringHash("CoverLocomotion");
  static constexpr int32_t goingToCoverTag = engine::StringHash("GoingToCover");
  static constexpr int32_t exitingCoverTag = engine::StringHash("ExitingCover");
  // Going to, holding and leaving the edge aim carry three tags. A test for coverEdgeAimTag alone
  // is false in states tagged with the other two.
  static constexpr int32_t goingToCoverEdgeAimTag = engine::StringHash("GoingToCoverEdgeAim");
  static constexpr int32_t coverEdgeAimTag = engine::StringHash("CoverEdgeAim");
  static constexpr int32_t exitingCoverEdgeAimTag = engine::StringHash("ExitingCoverEdgeAim");
  static constexpr int32_t goingToCrouchCoverAimUpTag = engine::StringHash("GoingToCrouchCoverAimUp");
  static constexpr int32_t crouchCoverAimUpTag = engine::StringHash("CrouchCoverAimUp");
  static constexpr int32_t exitingCrouchCoverAimUpTag = engine::StringHash("ExitingCrouchCoverAimUp");
  // Not covered by a test for exitingCrouchCoverAimUpTag, although the name begins the same way.
  static constexpr int32_t exitingCrouchCoverAimUpInAlternateDirectionTag = engine::StringHash("ExitingCrouchCoverAimUpInAlternateDirection");
  static constexpr int32_t holsterWeaponTag = engine::StringHash("HolsterWeapon");
  static constexpr int32_t equipWeaponTag = engine::StringHash("EquipWeapon");
  static constexpr int32_t meleeAttackTag = engine::StringHash("MeleeAttack");
  // Distinct from MeleeAttack, so a check for one does not find the other.
  static constexpr int32_t attackTag = engine::StringHash("Attack");
  static constexpr int32_t reloadTag = engine::StringHash("Reload");
  static constexpr int32_t vaultTag = engine::StringHash("Vault");
  static constexpr int32_t evadeTag = engine::StringHash("Evade");
  static constexpr int32_t longVaultTag = engine::StringHash("LongVault");
  static constexpr int32_t climbTag = engine::StringHash("Climb");
  static constexpr int32_t sprintTag = engine::StringHash("Sprint");
  static constexpr int32_t throwGrenadeTag = engine::StringHash("ThrowGrenade");
  static constexpr int32_t throwGrenadeWhenCoveringTag = engine::StringHash("ThrowGrenadeWhenCovering");
  static constexpr int32_t throwGrenadeFromCoverTag = engine::StringHash("ThrowGrenadeFromCover");
  static constexpr int32_t throwGrenadeFromCoverUpTag = engine::StringHash("ThrowGrenadeFromCoverUp");
  static constexpr int32_t emotionActionTag = engine::StringHash("EmotionAction");
  static constexpr int32_t goingToUsePianoTag = engine::StringHash("GoingToUsePiano");
  static constexpr int32_t usingPianoTag = engine::StringHash("UsingPiano");
  static constexpr int32_t exitingPianoTag = engine::StringHash("ExitingPiano");
  // The same value as idleBool; what it means depends on whether it is used as a parameter or
  // compared with a state's tag.
  static constexpr int32_t idleTag = engine::StringHash("Idle");
  static constexpr int32_t turningTag = engine::StringHash("Turning");
  static constexpr int32_t spawningTag = engine::StringHash("Spawning");
  // The hash of the word "Empty", a tag like the others that has to be assigned to a state, and
  // not a marker for a state without a tag.
  static constexpr int32_t emptyTag = engine::StringHash("Empty");
};

}  // namespace Korvane
