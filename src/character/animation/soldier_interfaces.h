#pragma once
// What the animation library needs of the weapons, the inventory and the character above it.
// The weapon, equipment and player libraries sit higher and implement these; the animation
// code only calls through them, so it never names those libraries.

#include <cstdint>

#include "engine/core/transform.h"
#include "engine/math/vector3.h"

namespace Korvane {

// A weapon in a soldier's hand, as the animation sees it.
class ISoldierWeapon {
 public:
  virtual ~ISoldierWeapon() = default;
  // The identifier of the weapon family's animations; selects the weapon layers.
  virtual int weaponAnimationID() const = 0;
  virtual int reloadType() const { return 0; }
  virtual int boltActionType() const { return 0; }
  virtual bool isProcessingShot() const { return false; }
  virtual bool CanReload() const { return false; }
  virtual bool CanBoltAction() const { return false; }
  // Magazine moves driven by reload animations.
  virtual void MountMagazineToWeapon() {}
  virtual void MountMagazineToSecondaryHand() {}
  virtual void MountMagazineToWeaponSmoothly(float smoothTime) { (void)smoothTime; }
  virtual void MountMagazineToSecondaryHandSmoothly(float smoothTime) { (void)smoothTime; }
  virtual void DropMagazine(engine::Vector3 velocity) { (void)velocity; }
  virtual void ShowMagazine(bool show) { (void)show; }
};

// Found on a character's root: its current weapon (null for none).
class ISoldierWeaponOwner {
 public:
  virtual ~ISoldierWeaponOwner() = default;
  virtual ISoldierWeapon* currentWeapon() const = 0;
};

// The soldier's inventory and the weapons on its body, as the weapon switch uses them.
class ISoldierInventory {
 public:
  virtual ~ISoldierInventory() = default;
  virtual ISoldierWeapon* currentWeapon() const = 0;
  // Whether a switch is due, and the animation identifier of the weapon it brings.
  virtual bool ShouldSwitchWeapon(int& animationID) const = 0;
  virtual void ApplyWeaponSwitch(bool force) = 0;
  virtual void ForceApplyingWeaponSwitch() = 0;
  virtual void EnableCurrentWeapon() = 0;
  virtual void DisableAllWeapons(bool forceDisableOnly) = 0;
  // The melee weapons of the current loadout.
  virtual void EnableCurrentMeleeWeapons() {}
  virtual void DisableAllMeleeWeapons() {}
};

// The soldier's body in the world: where it stands and how it moves.
class ISoldierActor {
 public:
  virtual ~ISoldierActor() = default;
  virtual engine::Transform* transform() const = 0;
  virtual void Move(engine::Vector3 velocity, float deltaTime) = 0;
  // The vault and climb matching places the body exactly: a move by exactly `movement` that
  // drops any carried speed, and the carried speed itself.
  virtual void StrictlyMove(engine::Vector3 movement) { transform()->SetPosition(transform()->position() + movement); }
  virtual void ResetInertia() {}
  virtual void SetInertia(engine::Vector3 velocity) { (void)velocity; }
};

// The action registry of the soldier.
class ISoldierActions {
 public:
  virtual ~ISoldierActions() = default;
  // Whether any action runs, or the given one.
  virtual bool IsTakingAction() const = 0;
  virtual bool IsTakingAction(int action) const = 0;
  virtual bool TakeAction(int action) = 0;
  virtual void StopAction(int action) = 0;
};

}  // namespace Korvane

namespace Korvane {

// Found on a character's root: who controls it and which team it plays for.
class ISoldierIdentity {
 public:
  virtual ~ISoldierIdentity() = default;
  virtual bool hasAuthority() const = 0;
  virtual bool isLocalPlayer() const = 0;
  // 0 for no team: an enemy of everyone.
  virtual int8_t GetTeamID() const = 0;
};

}  // namespace Korvane

namespace Korvane {

// The player's vault and climb matching as replication sees it.
class ISoldierMatchingInfo {
 public:
  virtual ~ISoldierMatchingInfo() = default;
  virtual bool syncIsMatching() const = 0;
  virtual bool syncIsMatchingEnded() const = 0;
  virtual uint8_t matchingID() const = 0;
  virtual uint8_t syncMatchingID() const = 0;
  virtual void SynchronizeMatchingID() = 0;
};

// The registry's numbers of the actions the soldier's animation takes.
namespace SoldierActionId {
inline constexpr int CoverL = 0;
inline constexpr int CoverR = 1;
inline constexpr int CrouchCoverL = 2;
inline constexpr int CrouchCoverR = 3;
inline constexpr int ExitCover = 4;
inline constexpr int Vault = 5;
inline constexpr int LongVault = 6;
inline constexpr int Climb = 7;
inline constexpr int ThrowGrenadeWhenCovering = 12;
inline constexpr int ThrowGrenadeFromCoverLeft = 13;
inline constexpr int ThrowGrenadeFromCoverRight = 14;
inline constexpr int ThrowGrenadeFromCoverUp = 15;
inline constexpr int SwitchWeapon = 8;
inline constexpr int Reload = 9;
inline constexpr int BoltAction = 10;
inline constexpr int ThrowGrenade = 11;
inline constexpr int MeleeAttack = 16;
inline constexpr int Evade = 17;
}  // namespace SoldierActionId

}  // namespace Korvane
