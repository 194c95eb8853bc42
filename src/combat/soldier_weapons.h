#pragma once
// SoldierWeapons: the soldier's guns as its animated layer and its pose see them. It sits on
// the soldier's object beside the PlayerInventory; the animated layer finds it as its
// IPlayerAnimatorWeapons and the weapon switch as its ISoldierInventory. The gun in hand is
// shown to the animation through one view (ISoldierWeapon, IPoseWeapon) that always speaks
// for the current gun, so a switch never leaves the animation holding a stale weapon.

#include <optional>

#include "character/animation/character_pose_handler.h"
#include "character/animation/soldier_interfaces.h"
#include "character/player/player_animator.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"

namespace Korvane {

class CharacterWeapon;
class PlayerInventory;

// The current gun of one soldier as the animation and the pose use it; empty answers
// without a gun.
class SoldierGunView final : public ISoldierWeapon, public IPoseWeapon {
 public:
  explicit SoldierGunView(const engine::Component& soldier) : soldier_(soldier) {}
  CharacterWeapon* gun() const;

  int weaponAnimationID() const override;
  int reloadType() const override;
  int boltActionType() const override;
  bool isProcessingShot() const override;
  bool CanReload() const override;
  bool CanBoltAction() const override;
  void MountMagazineToWeapon() override;
  void MountMagazineToSecondaryHand() override;
  void MountMagazineToWeaponSmoothly(float smoothTime) override;
  void MountMagazineToSecondaryHandSmoothly(float smoothTime) override;
  void DropMagazine(engine::Vector3 velocity) override;
  void ShowMagazine(bool show) override;

  engine::Transform* leftSecondaryHand() const override;
  engine::Transform* rightSecondaryHand() const override;
  engine::Vector3 weaponPositionOffset() const override;
  bool GetCorrection(int32_t stateFullPathHash, float normalizedTime,
                     WeaponHandlingAnimationCorrection& correction) const override;
  void SetMagazineMounting(bool enable, const MagazineMounting& mounting, float leftHandedWeight) override;
  void DisableMagazineMounting() override;

 private:
  const engine::Component& soldier_;
};

class SoldierWeapons : public engine::Behaviour, public IPlayerAnimatorWeapons, public ISoldierInventory {
  KORVANE_DECLARE_TYPE(SoldierWeapons, engine::Behaviour, "Korvane.SoldierWeapons")

 public:
  SoldierWeapons() : view_(*this) {}

  // The gun in hand for the pose step (null without one).
  IPoseWeapon* poseWeapon() override { return view_.gun() ? &view_ : nullptr; }

  // ---- IPlayerAnimatorWeapons
  ISoldierInventory& inventory() override { return *this; }
  bool hasCurrentWeapon() const override;
  bool isMagazineEmpty() const override;
  bool TryAutoAim(bool attempt) override;
  std::optional<int> meleeAttackType() const override;
  void ApplyReplicatedWeaponTypes() override;

  // ---- ISoldierInventory (the PlayerInventory's; nothing without one)
  ISoldierWeapon* currentWeapon() const override;
  bool ShouldSwitchWeapon(int& animationID) const override;
  void ApplyWeaponSwitch(bool force) override;
  void ForceApplyingWeaponSwitch() override;
  void EnableCurrentWeapon() override;
  void DisableAllWeapons(bool forceDisableOnly) override;
  void EnableCurrentMeleeWeapons() override;
  void DisableAllMeleeWeapons() override;

 private:
  PlayerInventory* playerInventory() const;
  mutable SoldierGunView view_;
};

}  // namespace Korvane
