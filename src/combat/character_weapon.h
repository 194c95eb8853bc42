#pragma once
// CharacterWeapon: a character's gun model as the rest of the match sees it. It is the root
// component of a gun template, so the gun the equipment mounts is this; the character's
// equipment sets it up with its owner (damage dealer, carried ammunition, the receiver told
// of each shot) and its attachments; the character's motor asks it each physics step to aim
// and to shoot; the damage dealing handler asks it for the damage of a hit. It owns the
// weapon motor, which does the firing, and performs what a shot does besides damage.
// The base answers for a model without firing logic; CharacterGenericWeapon is the firearm.

#include <cstdint>
#include <memory>
#include <vector>

#include "character/animation/character_pose_handler.h"
#include "character/equipment/weapon_proxies.h"
#include "character/player/player_weapon.h"
#include "combat/damage_interfaces.h"
#include "combat/magazine_mounting.h"
#include "combat/weapon_motor.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/physics/rigidbody.h"
#include <unordered_map>

namespace Korvane {

class WeaponItem;
class WeaponAttachment;
class IWeaponHolderPose;

class CharacterWeapon : public CharacterWeaponModel, public IPlayerWeapon {
  KORVANE_DECLARE_TYPE(CharacterWeapon, CharacterWeaponModel, "Korvane.CharacterWeapon")

 public:
  // Set on the model.
  engine::Ref<engine::Transform> shootTransform;  // muzzle point and tracer direction
  engine::Vector3 weaponPositionOffset{0, 0, 0};
  std::int32_t reloadType = 1, boltActionType = 1;
  CharacterType characterType = CharacterType::None;

  virtual const WeaponItem* GetIdentity() const { return nullptr; }
  virtual bool hasAuthority() const { return false; }
  virtual bool isLocalPlayer() const { return false; }
  // Created on first request; none without an identity.
  virtual WeaponMotor* weaponMotor() { return nullptr; }
  virtual bool aiming() const { return false; }
  virtual void SetAiming(bool) {}
  virtual bool displayCrosshair() const { return false; }
  virtual float aimSpeed() const;
  virtual float aimMagnification() const { return 1; }
  virtual float additionalKickbackReturnSpeed() const { return 0; }
  bool initialized() const { return initialized_; }

  IDamageDealer* damageDealer() const { return damageDealer_.Get(); }
  IAmmoInventory* ammoInventory() const { return ammoInventory_; }
  engine::Transform* muzzle() const;

  // In this order when the weapon is equipped. Without a pose handler given, the carrier's
  // own (on its object or below) takes the shots' recoil.
  void SetupWeapon(CharacterType characterType, IAmmoInventory* ammoInventory, CharacterPoseHandler* poseHandler,
                   IDamageDealer* damageDealer,
                   IAfterSuccessfulShootingCallbackReceiver* afterSuccessfulShootingCallbackReceiver) override;
  // Keeps of `items` what the level and enhancements allow.
  void SetupWeaponAttachment(std::uint32_t weaponLevel, const std::vector<const WeaponAttachmentItem*>& items,
                             const std::vector<const EnhancementItem*>* enhancementItems) override;
  const std::vector<const WeaponAttachmentItem*>& weaponAttachmentItems() const { return weaponAttachmentItems_; }
  // Every attachment model under the gun, inactive ones included (found on the first
  // attachment set-up, all hidden then).
  const std::vector<engine::Ref<WeaponAttachment>>& weaponAttachments() const { return weaponAttachments_; }
  // The character's pose as the gun's cosmetic parts see it (none before set-up).
  IWeaponHolderPose* weaponHolderPose() const;
  // The carrier's pose after the animator (none before set-up or on a body without one).
  CharacterPoseHandler* poseHandler() const { return poseHandler_.Get(); }
  virtual void Reset();

  // ---- what the carrier asks
  bool CanShoot() override { return false; }
  bool CanAim() override { return false; }
  bool CanUseScope() override { return false; }
  bool CanWeaponAim() override { return false; }
  bool CanWeaponAutoAim() override { return false; }
  virtual bool TryAutoAim(bool /*attempt*/) { return false; }
  void WhileAiming(bool, bool) override {}
  bool WhileShooting(bool, float) override { return false; }
  float detectionRange() const override;
  float baseInaccuracy() const;
  float inaccuracy() const;
  bool HasAmmoToShoot() const;
  std::int32_t GetCurrentClipCapacity() const;
  std::int32_t GetMaxClipCapacity() const;
  virtual bool CanReload() { return false; }
  virtual bool CanBoltAction() { return false; }
  virtual bool IsProcessingShooting() { return false; }
  virtual void AfterSuccessfulShooting();
  virtual void EmptyAmmo() {}
  virtual void Reload() {}
  virtual void BoltAction() {}

  // ---- the magazine (cosmetic)
  engine::Ref<engine::Rigidbody> magazine;  // none: nothing of this happens
  MagazineMountingState magazineMountingState = MagazineMountingState::MountedToWeapon;
  engine::Ref<engine::Transform> magazineMountingTransform;  // the home pose, made at start-up
  bool enableMagazineMounting = false;
  MagazineMounting magazineMounting;
  float leftHandedWeight = 0;
  float magazineMountingStartTime = 0, magazineMountingEndTime = 0;
  WeaponHandlingAnimationCorrectionsSetting weaponHandlingAnimationCorrectionsSettingForMale;
  WeaponHandlingAnimationCorrectionsSetting weaponHandlingAnimationCorrectionsSettingForFemale;

  // The character's animation events (acted on only where a client runs).
  void MountMagazineToWeapon();
  void MountMagazineToSecondaryHand();
  void MountMagazineToWeaponSmoothly(float smoothTime);
  void MountMagazineToSecondaryHandSmoothly(float smoothTime);
  void DropMagazine(engine::Vector3 dropVelocity);
  void ShowMagazine();
  void HideMagazine();
  // The pose handler's, each frame after the animator.
  void EnableMagazineMounting(bool enable) { enableMagazineMounting = enable; }
  void UpdateMagazineMountingSetup(const MagazineMounting& mounting, float leftHandedWeightValue) {
    magazineMounting = mounting;
    leftHandedWeight = leftHandedWeightValue;
  }
  // False (and a zero correction) for a state without corrections.
  bool GetCorrection(std::int32_t animatorStateFullPathHash, float normalizedTime,
                     WeaponHandlingAnimationCorrection& correction) const;
  void SortWeaponHandlingAnimationCorrections();
  // Places the magazine between its home pose (0) and the hand (1).
  void HandleMountMagazineToSecondaryHand(float t);

  // ---- damage and casts (the motor's)
  float CalculateDamage(IDamageReceiver* receiver, std::uint8_t bodyPart, bool aiming, bool& isCritical);
  bool GetAimAssistPoint(engine::Vector3 cameraPosition, engine::Vector3 cameraForward, int& aimLevel,
                         engine::Vector3& aimPoint);
  bool DamageFilter(engine::Collider* collider);
  bool IsAttackTarget(engine::Collider* collider);
  int GetAttackableLayer();
  float GetAttackRange();

 protected:
  void Awake() override { InitializeMagazine(); }
  void FixedUpdate() override { FixedStep(); }
  void LateUpdate() override { PlaceMagazine(); }
  virtual void FixedStep() {}
  // The motor, for the const queries (never creates one).
  virtual const WeaponMotor* existingMotor() const { return nullptr; }

 private:
  InterfaceRef<IDamageDealer> damageDealer_;
  IAmmoInventory* ammoInventory_ = nullptr;
  InterfaceRef<IAfterSuccessfulShootingCallbackReceiver> afterShotReceiver_;
  std::vector<const WeaponAttachmentItem*> weaponAttachmentItems_;
  std::vector<engine::Ref<WeaponAttachment>> weaponAttachments_;
  bool attachmentsCollected_ = false;
  InterfaceRef<IWeaponHolderPose> pose_;
  engine::Ref<CharacterPoseHandler> poseHandler_;
  std::unordered_map<std::int32_t, const WeaponHandlingAnimationCorrections*> weaponHandlingAnimationCorrectionsDict_;
  void InitializeMagazine();
  void PlaceMagazine();
  void FillCorrections();
  bool initialized_ = false;
};

// Whoever holds guns answers which one is in hand (none when unarmed or between weapons).
class ICharacterWeaponOwner {
 public:
  virtual ~ICharacterWeaponOwner() = default;
  virtual CharacterWeapon* GetCurrentWeapon() const = 0;
};

// The gun a character holds: the one its equipment handler has mounted where it has one,
// else its weapon owner's answer; none when unarmed, between weapons or when the mounted
// model is no gun of this code.
CharacterWeapon* CurrentWeaponOf(const engine::Component& character);

}  // namespace Korvane
