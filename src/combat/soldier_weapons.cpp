/*
 * Answers the animation's questions about a soldier's weapons and passes its commands on. Gun
 * matters go through SoldierGunView, which looks the current gun up again on each call; switching,
 * enabling and melee matters go to the PlayerInventory on the same object. Neither the gun nor the
 * inventory is kept between calls, so both may change or be absent at any time, and then queries
 * give neutral answers and commands do nothing.
 */
#include "combat/soldier_weapons.h"

#include "character/equipment/player_inventory.h"
#include "combat/character_generic_weapon.h"
#include "combat/character_weapon.h"
#include "combat/weapon_attachments.h"
#include "content/items/weapons.h"

namespace Korvane {

// ---- the gun in hand

CharacterWeapon* SoldierGunView::gun() const { return CurrentWeaponOf(soldier_); }

// Zero stands for no gun here and in the two type getters below, so a caller that must tell the
// cases apart has to ask hasCurrentWeapon or test currentWeapon for null.
int SoldierGunView::weaponAnimationID() const {
  CharacterWeapon* g = gun();
  return g ? g->weaponAnimationID : 0;
}
int SoldierGunView::reloadType() const {
  CharacterWeapon* g = gun();
  return g ? g->reloadType : 0;
}
int SoldierGunView::boltActionType() const {
  CharacterWeapon* g = gun();
  return g ? g->boltActionType : 0;
}
bool SoldierGunView::isProcessingShot() const {
  CharacterWeapon* g = gun();
  return g && g->IsProcessingShooting();
}
bool SoldierGunView::CanReload() const {
  CharacterWeapon* g = gun();
  return g && g->CanReload();
}
bool SoldierGunView::CanBoltAction() const {
  CharacterWeapon* g = gun();
  return g && g->CanBoltAction();
}
void SoldierGunView::MountMagazineToWeapon() {
  if (CharacterWeapon* g = gun()) g->MountMagazineToWeapon();
}
void SoldierGunView::MountMagazineToSecondaryHand() {
  if (CharacterWeapon* g = gun()) g->MountMagazineToSecondaryHand();
}
void SoldierGunView::MountMagazineToWeaponSmoothly(float smoothTime) {
  if (CharacterWeapon* g = gun()) g->MountMagazineToWeaponSmoothly(smoothTime);
}
void SoldierGunView::MountMagazineToSecondaryHandSmoothly(float smoothTime) {
  if (CharacterWeapon* g = gun()) g->MountMagazineToSecondaryHandSmoothly(smoothTime);
}
void SoldierGunView::DropMagazine(engine::Vector3 velocity) {
  if (CharacterWeapon* g = gun()) g->DropMagazine(velocity);
}
void SoldierGunView::ShowMagazine(bool show) {
  CharacterWeapon* g = gun();
  if (!g) return;
  if (show) g->ShowMagazine();
  else g->HideMagazine();
}

namespace {

// The rail's grips for the character's sex; none without a rail.
engine::Transform* RailGrip(const CharacterWeapon* weapon, bool left) {
  // Only a CharacterGenericWeapon can carry a rail. The cast also yields null for a null weapon,
  // which is why weapon may be read freely once a rail has been found.
  auto* generic = dynamic_cast<const CharacterGenericWeapon*>(weapon);
  WeaponRail* rail = generic ? generic->weaponRail() : nullptr;
  if (!rail) return nullptr;
  // Two character types share the female grips; the remaining types use the default pair.
  const bool female =
      weapon->characterType == CharacterType::Female || weapon->characterType == CharacterType::Female2;
  if (female) return left ? rail->femaleLeftSecondaryHand.Get() : rail->femaleRightSecondaryHand.Get();
  return left ? rail->leftSecondaryHand.Get() : rail->rightSecondaryHand.Get();
}

}  // namespace

engine::Transform* SoldierGunView::leftSecondaryHand() const { return RailGrip(gun(), true); }
engine::Transform* SoldierGunView::rightSecondaryHand() const { return RailGrip(gun(), false); }
engine::Vector3 SoldierGunView::weaponPositionOffset() const {
  CharacterWeapon* g = gun();
  return g ? g->weaponPositionOffset : engine::Vector3{0, 0, 0};
}
bool SoldierGunView::GetCorrection(int32_t stateFullPathHash, float normalizedTime,
                                   WeaponHandlingAnimationCorrection& correction) const {
  CharacterWeapon* g = gun();
  if (!g) {
    // The caller's correction is cleared, so values from an earlier gun cannot linger in it if the
    // result is ignored.
    correction = {};
    return false;
  }
  return g->GetCorrection(stateFullPathHash, normalizedTime, correction);
}
void SoldierGunView::SetMagazineMounting(bool enable, const MagazineMounting& mounting, float leftHandedWeight) {
  CharacterWeapon* g = gun();
  if (!g) return;
  // The setup goes in before the switch, so mounting is never enabled with the previous call's
  // values. It is also updated when enable is false.
  g->UpdateMagazineMountingSetup(mounting, leftHandedWeight);
  g->EnableMagazineMounting(enable);
}
void SoldierGunView::DisableMagazineMounting() {
  // Unlike SetMagazineMounting with false, this leaves the mounting setup as it was.
  if (CharacterWeapon* g = gun()) g->EnableMagazineMounting(false);
}

// ---- the soldier's weapons

PlayerInventory* SoldierWeapons::playerInventory() const { return GetComponent<PlayerInventory>(); }

bool SoldierWeapons::hasCurrentWeapon() const { return view_.gun() != nullptr; }

bool SoldierWeapons::isMagazineEmpty() const {
  CharacterWeapon* g = view_.gun();
  // Having no gun does not count as an empty magazine: 0 rounds in a held gun gives true, empty
  // hands give false.
  return g && g->GetCurrentClipCapacity() <= 0;
}

bool SoldierWeapons::TryAutoAim(bool attempt) {
  CharacterWeapon* g = view_.gun();
  return g && g->TryAutoAim(attempt);
}

std::optional<int> SoldierWeapons::meleeAttackType() const {
  PlayerInventory* inv = playerInventory();
  const MeleeWeaponItem* melee = inv ? inv->GetCurrentMeleeWeaponItem() : nullptr;
  // No melee weapon is reported as nullopt and not as 0, so an attack type of 0 stays a usable
  // value.
  if (!melee) return std::nullopt;
  return melee->meleeAttackType;
}

void SoldierWeapons::ApplyReplicatedWeaponTypes() {
  if (PlayerInventory* inv = playerInventory()) inv->ApplyWeaponTypesSynchronization();
}

// The pointer is to the view, not the gun, so it stays the same across a switch and lives as long
// as this component. It is null only while no gun is held, so callers should ask again and not
// take an old pointer as proof of a gun.
ISoldierWeapon* SoldierWeapons::currentWeapon() const { return view_.gun() ? &view_ : nullptr; }

bool SoldierWeapons::ShouldSwitchWeapon(int& animationID) const {
  PlayerInventory* inv = playerInventory();
  // Without an inventory the answer is false and animationID is left untouched, so it should be
  // read only after true.
  return inv && inv->ShouldSwitchWeapon(animationID);
}
void SoldierWeapons::ApplyWeaponSwitch(bool force) {
  if (PlayerInventory* inv = playerInventory()) inv->ApplyWeaponSwitch(force);
}
void SoldierWeapons::ForceApplyingWeaponSwitch() {
  if (PlayerInventory* inv = playerInventory()) inv->ForceApplyingWeaponSwitch();
}
void SoldierWeapons::EnableCurrentWeapon() {
  if (PlayerInventory* inv = playerInventory()) inv->EnableCurrentWeapon();
}
void SoldierWeapons::DisableAllWeapons(bool forceDisableOnly) {
  if (PlayerInventory* inv = playerInventory()) inv->DisableAllWeapons(forceDisableOnly);
}
void SoldierWeapons::EnableCurrentMeleeWeapons() {
  if (PlayerInventory* inv = playerInventory()) inv->EnableCurrentMeleeWeapons();
}
void SoldierWeapons::DisableAllMeleeWeapons() {
  if (PlayerInventory* inv = playerInventory()) inv->DisableAllMeleeWeapons();
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::SoldierWeapons)
