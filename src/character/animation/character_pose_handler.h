#pragma once
// CharacterPoseHandler: finishes a soldier's pose once per frame after the animator has
// posed the skeleton. From the animator's cached state it decides how left-handed and how
// two-handed the pose is; it mirrors the view transform and the weapon to the left side when
// left-handed, moves the secondary hand to its grip on the weapon (with a finger pose), aims
// the upper body at the aim target with the aim solver, re-places both arms and the weapon in
// the new aim frame with the two limb solvers (recoil and the weapon's own offset included),
// and lets the secondary hand carry the weapon when the animation asks for it. It also says
// whether the character can be seen, and animates a dropped weapon falling.
//
// The solvers (engine::LimbIK per arm, engine::AimIK over the spine on the same object) are
// disabled at creation: this component sets their goals and solves them, in a fixed order.
// Every blend gives its end exactly above a weight of 0.99 and its start at 0.01 or less.
//
// Nothing of the pose is done in a process that runs only a server (a spawned game server or
// a dedicated server without a client): UpdatePose changes nothing there and IsVisible is
// false. A rig that lacks a transform the step needs, or a NaN aim target, skips the step
// with one warning per object; a solver meeting a zero-length bone leaves its bones alone.
//
// Recoil: the weapon side calls AddRecoil(1, its RecoilControl) after each successful shot.
// Main thread only.

#include <cstdint>
#include <vector>

#include "character/animation/animator_info_manager.h"
#include "character/animation/animator_state_sets.h"
#include "character/animation/character_state_group_blender.h"
#include "character/animation/hand_poser.h"
#include "character/animation/pose_recoil.h"
#include "engine/anim/animator.h"
#include "engine/anim/ik.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/render/renderer.h"

namespace Korvane {

// Answers whether something of the character can be seen.
class IVisibilityCheck {
 public:
  virtual ~IVisibilityCheck() = default;
  virtual bool IsVisible() = 0;
};

// What the pose asks of the gun in hand; the weapon implements it.
class IPoseWeapon {
 public:
  virtual ~IPoseWeapon() = default;
  // The grips of the secondary hand (right-handed holding, and its mirror); null when none.
  virtual engine::Transform* leftSecondaryHand() const = 0;
  virtual engine::Transform* rightSecondaryHand() const = 0;
  // The weapon holder's offset from the primary hand, in the hand's frame.
  virtual engine::Vector3 weaponPositionOffset() const = 0;
  // The correction of a weapon-handling state at its normalized time; false without one.
  virtual bool GetCorrection(int32_t stateFullPathHash, float normalizedTime,
                             WeaponHandlingAnimationCorrection& correction) const = 0;
  // The magazine's place on the secondary hand while a correction applies.
  virtual void SetMagazineMounting(bool enable, const MagazineMounting& mounting, float leftHandedWeight) = 0;
  virtual void DisableMagazineMounting() = 0;
};

class IWeaponDropInfo {
 public:
  virtual ~IWeaponDropInfo() = default;
  virtual bool weaponDropped() const = 0;
  virtual engine::Vector3 weaponDropPosition() const = 0;
};

class CharacterPoseHandler : public engine::Behaviour, public IVisibilityCheck {
  KORVANE_DECLARE_TYPE(CharacterPoseHandler, engine::Behaviour, "Korvane.CharacterPoseHandler")

 public:
  engine::Ref<engine::Animator> targetAnimator;
  engine::Ref<engine::Transform> rootTransform;
  engine::Ref<engine::Transform> viewTransform;
  engine::Ref<engine::Transform> aimTransform;
  engine::Ref<engine::Transform> weaponAuxiliaryTransform;
  engine::Ref<HandPoser> leftHandPoser, rightHandPoser;
  engine::Ref<engine::Transform> head, hips;
  AnimatorStates useWeaponAuxiliaryStates;
  engine::Ref<engine::LimbIK> leftArmIK, rightArmIK;
  std::vector<engine::Ref<engine::Transform>> spine;
  AnimatorStates twoHandedStates;
  AnimatorStates forcedSingleHandedStates;
  AnimatorStates leftHandedStates;
  AnimatorStates forcedRightHandedStates;
  engine::Ref<engine::Transform> rightHandedWeaponTransform;
  AnimatorStates secondaryHandHoldingWeaponPosStates;
  AnimatorStates secondaryHandHoldingWeaponRotStates;
  AnimatorStates weaponHandlingStates;
  float dropSmoothTime = 0.15f;
  engine::Vector3 weaponUpAxis{1, 0, 0};
  bool disableHumanPoseFix = true;
  std::vector<engine::Ref<engine::Renderer>> renderers;

  // ---- the pose step
  void UpdatePose(bool ragdolled, engine::Vector3 aimTarget, IPoseWeapon* currentWeapon,
                  const CharacterStateGroupSetting& setting, const IWeaponDropInfo* weaponDropInfo);
  void UpdatePose(engine::Vector3 aimTarget, IPoseWeapon* currentWeapon, const CharacterStateGroupSetting& setting) {
    UpdatePose(false, aimTarget, currentWeapon, setting, nullptr);
  }
  void HandleWeaponDrop(const IWeaponDropInfo& weaponDropInfo);
  // A shot's kick; magnitudes of 0.01 or less are dropped.
  void AddRecoil(float magnitude, const RecoilControl& recoilControl);
  void UpdateViewTransformHandedness(float leftHandedWeight);

  // ---- weights from the animator's cached state (0 without a cache)
  float GetLeftHandedWeight();
  float GetTwoHandedWeight();
  void GetWeaponHoldingWeight(float& auxiliaryWeight, float& positionHoldWeight, float& rotationHoldWeight);
  float GetWeaponHandlingWeight(int32_t& fullPathHash, float& normalizedTime);
  // The presence of a set over the layers: each layer's set weight times the layer's weight
  // (1 for layer 0; layers under 0.01 skipped), the largest.
  float GetLayeredWeight(const AnimatorStates& states);

  // ---- visibility
  bool IsVisible() override;
  bool IsCharacterVisible();
  void RegisterVisibilityCheck(IVisibilityCheck* check);
  void UnregisterVisibilityCheck(IVisibilityCheck* check);

  // ---- arm placement, in the order the pose step runs them
  void RecordArmsPose();
  void UpdateAimIK(float verticalAimAngle, engine::Vector3 target, engine::Vector3 direction,
                   const CharacterStateGroupSetting& setting);
  void UpdateFbbIK(IPoseWeapon* currentWeapon, const CharacterStateGroupSetting& setting, float weaponAimWeight,
                   float verticalAimAngle, engine::Quaternion aimRotation, float leftHandedWeight);
  void ModifyPosRot(engine::Vector3& primaryHandPosition, engine::Quaternion& primaryHandRotation,
                    engine::Vector3& secondaryHandPosition, engine::Quaternion& secondaryHandRotation,
                    engine::Vector3& weaponPosition, engine::Quaternion& weaponRotation, IPoseWeapon* currentWeapon,
                    engine::Quaternion aimRotation, float leftHandedWeight);
  void UpdateArmBendGoal(engine::Transform* armBendGoal, engine::Transform* hand, engine::Transform* forearm,
                         engine::Transform* upperArm, const CharacterStateGroupSetting& setting);
  void MountingWeaponToSecondaryHand(engine::Transform* secondaryHand, engine::Transform* mounting, float weight);
  void UpdateWeaponHandedness(float leftHandedWeight);
  engine::Vector3 GetClampedAimTarget(engine::Vector3 aimTarget, float clampWeight);

  // ---- parts
  engine::Animator* cAnimator();
  AnimatorInfoManager* cAnimatorInfoManager();
  engine::AimIK* aimIK() const { return aimIK_.Get(); }
  RecoilHandler& recoilHandler() { return recoilHandler_; }
  engine::Transform* leftUpperArm() const;
  engine::Transform* leftForearm() const;
  engine::Transform* leftHand() const;
  engine::Transform* rightUpperArm() const;
  engine::Transform* rightForearm() const;
  engine::Transform* rightHand() const;
  engine::Transform* leftHandTarget() const { return leftHandTarget_.Get(); }
  engine::Transform* rightHandTarget() const { return rightHandTarget_.Get(); }
  engine::Transform* leftArmBendGoal() const { return leftArmBendGoal_.Get(); }
  engine::Transform* rightArmBendGoal() const { return rightArmBendGoal_.Get(); }
  engine::Transform* leftHandGoal() const { return leftHandGoal_.Get(); }
  engine::Transform* rightHandGoal() const { return rightHandGoal_.Get(); }

  // The pose is left out here: a spawned game server, or a server without a client.
  static bool IsServerOnlyProcess();

  // Set-up: the two limb solvers on this object become the arms, their chains the animator's
  // arm bones rooted at this object; the spine the animator's spine and chest.
  void UpdateIK();

  static void DeclareFields(engine::Fields<CharacterPoseHandler>& f);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  // The transforms the step cannot do without; warns once when one is missing.
  bool RigComplete();
  static float LayeredWeight(const AnimatorStates& states, const AnimatorInfoManager* cache);
  bool ServerOnly();

  engine::Ref<engine::AimIK> aimIK_;
  engine::Ref<engine::Transform> leftHandTarget_, rightHandTarget_;
  engine::Ref<engine::Transform> leftArmBendGoal_, rightArmBendGoal_, leftHandGoal_, rightHandGoal_;
  engine::Vector3 leftHandLocalPos_{0, 0, 0}, rightHandLocalPos_{0, 0, 0};
  engine::Quaternion leftHandLocalRot_ = engine::Quaternion::identity, rightHandLocalRot_ = engine::Quaternion::identity;
  engine::Vector3 weaponLocalPos_{0, 0, 0};
  engine::Quaternion weaponLocalRot_ = engine::Quaternion::identity;
  engine::Vector3 dropVelocity_{0, 0, 0};
  engine::Quaternion preDropWeaponRotation_ = engine::Quaternion::identity;
  engine::Vector3 lastWeaponPosition_{0, 0, 0};
  engine::Quaternion lastWeaponRotation_ = engine::Quaternion::identity;
  RecoilHandler recoilHandler_;
  std::shared_ptr<AnimatorInfoManager> cAnimatorInfoManager_;
  std::vector<IVisibilityCheck*> visibilityChecks_;
  const engine::AnimatorController* checkedController_ = nullptr;
  bool hasSecondaryHandPoserFloat_ = false;
  bool warnedRig_ = false;
  bool warnedTarget_ = false;
  long long serverOnlyFrame_ = -1;
  bool serverOnly_ = false;
};

}  // namespace Korvane
