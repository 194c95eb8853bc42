#pragma once
// CharacterGenericWeapon: the firearm. Its identity is the gun's content item; its authority
// is that of its owner's network identity (taken from the damage dealer at set-up), so a
// copy on a peer that does not own the shooter fires with unlimited rounds. The scope that
// decides aiming is the first scope among the attachments the gun was set up with.
// PlayerGenericWeapon is the gun of a player soldier: it traces the local player's shots and
// kicks the local camera.

#include <functional>
#include <memory>

#include "combat/character_weapon.h"
#include "combat/fire_effects.h"
#include "combat/generic_weapon_motor.h"
#include "combat/weapon_attachments.h"

namespace Korvane {

class GenericWeaponItem;
class WeaponScopeItem;

class CharacterGenericWeapon : public CharacterWeapon {
  KORVANE_DECLARE_TYPE(CharacterGenericWeapon, CharacterWeapon, "Korvane.CharacterGenericWeapon")

 public:
  const GenericWeaponItem* identity = nullptr;
  bool boltActionBeforeReload = false;
  bool showCrosshairWhenNotAiming = true;
  std::vector<engine::Ref<FireEffect>> fireEffects;

  const WeaponItem* GetIdentity() const override;
  bool hasAuthority() const override;
  bool isLocalPlayer() const override;
  WeaponMotor* weaponMotor() override { return genericWeaponMotor(); }
  GenericWeaponMotor* genericWeaponMotor();
  engine::NetworkIdentity* networkIdentity() const { return networkIdentity_.Get(); }
  const GenericWeaponInfo& weaponInfo();
  const WeaponScopeItem* scope() const { return scope_; }

  bool aiming() const override { return aiming_; }
  void SetAiming(bool value) override { aiming_ = value; }
  float aimSpeed() const override;
  float aimMagnification() const override;
  float additionalKickbackReturnSpeed() const override;

  // A gun mounted from a template without an identity takes that of its proxy's item.
  void SetupWeapon(CharacterType characterType, IAmmoInventory* ammoInventory, CharacterPoseHandler* poseHandler,
                   IDamageDealer* damageDealer, IAfterSuccessfulShootingCallbackReceiver* receiver) override;
  void SetupWeaponAttachment(std::uint32_t weaponLevel, const std::vector<const WeaponAttachmentItem*>& items,
                             const std::vector<const EnhancementItem*>* enhancementItems) override;
  void ResetWeapon() override;
  // Switches the scope attachment, if any.
  void EnableScope(bool enable);
  // The attachment models now shown, one per kind (none when the kind shows nothing).
  WeaponScope* weaponScope() const { return weaponScope_.Get(); }
  WeaponMuzzle* weaponMuzzle() const { return weaponMuzzle_.Get(); }
  WeaponRail* weaponRail() const { return weaponRail_.Get(); }
  WeaponSideRail* weaponSideRail() const { return weaponSideRail_.Get(); }
  WeaponSkin* weaponSkin() const { return weaponSkin_.Get(); }
  // Each given the equipped items (already filtered); the skin alone also from the skin
  // selection screen's preview.
  void SetupWeaponScope(const std::vector<const WeaponAttachmentItem*>& items);
  void SetupWeaponMuzzle(const std::vector<const WeaponAttachmentItem*>& items);
  void SetupWeaponRail(const std::vector<const WeaponAttachmentItem*>& items);
  void SetupWeaponSideRail(const std::vector<const WeaponAttachmentItem*>& items);
  void SetupWeaponSkin(const std::vector<const WeaponAttachmentItem*>& items);

  bool CanShoot() override { return true; }
  bool CanAim() override;
  bool CanUseScope() override;
  bool CanWeaponAim() override;
  bool CanWeaponAutoAim() override;
  bool TryAutoAim(bool attempt) override;
  void WhileAiming(bool aiming, bool usingScope) override;
  bool WhileShooting(bool shooting, float deltaTime) override;
  bool CanReload() override;
  bool CanBoltAction() override;
  bool IsProcessingShooting() override;
  void AfterSuccessfulShooting() override;
  void EmptyAmmo() override;
  void Reload() override;
  void BoltAction() override;
  bool isAttachmentReady() const { return isAttachmentReady_; }
  bool shooting() const { return shooting_; }
  // Another shooter's motor in place of the gun's own, made when the gun first needs one: a
  // player's gun in a computer-driven soldier's hand shoots from the soldier, not from a
  // local camera. Given before the gun's set-up.
  using MotorMaker = std::function<std::unique_ptr<GenericWeaponMotor>(CharacterGenericWeapon&)>;
  void UseMotor(MotorMaker maker) {
    motorMaker_ = std::move(maker);
    motor_.reset();
  }

 protected:
  virtual std::unique_ptr<GenericWeaponMotor> CreateGenericWeaponMotor();
  void FixedStep() override;
  void OnDisable() override { isAttachmentReady_ = false; }
  const WeaponMotor* existingMotor() const override { return motor_.get(); }
  bool BoltPending() const;

 private:
  std::unique_ptr<GenericWeaponMotor> motor_;
  MotorMaker motorMaker_;
  engine::Ref<engine::NetworkIdentity> networkIdentity_;
  const WeaponScopeItem* scope_ = nullptr;
  engine::Ref<WeaponScope> weaponScope_;
  engine::Ref<WeaponMuzzle> weaponMuzzle_;
  engine::Ref<WeaponRail> weaponRail_;
  engine::Ref<WeaponSideRail> weaponSideRail_;
  engine::Ref<WeaponSkin> weaponSkin_;
  bool aiming_ = false;
  bool shooting_ = false;
  float lastAutoZoomTime_ = 0;
  bool activatedAutoAim_ = false;
  bool isAttachmentReady_ = false;
};

class PlayerGenericWeapon : public CharacterGenericWeapon {
  KORVANE_DECLARE_TYPE(PlayerGenericWeapon, CharacterGenericWeapon, "Korvane.PlayerGenericWeapon")

 public:
  bool displayCrosshair() const override;
  void AfterSuccessfulShooting() override;

 protected:
  std::unique_ptr<GenericWeaponMotor> CreateGenericWeaponMotor() override;
};

}  // namespace Korvane
