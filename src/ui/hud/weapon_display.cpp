/*
 * Polls the local player's inventory and turns it into label text and a gun icon.
 * WeaponDisplay::LateUpdate first refreshes the counts of the gun it already shows, then compares
 * that gun with the wanted one and, on a change, remembers the new gun and starts its icon load as
 * a routine. The remembered gun and counts decide what is rewritten. GrenadeAmountDisplay does the
 * same for a single number.
 */
#include "ui/hud/weapon_display.h"

#include "character/equipment/player_inventory.h"
#include "character/player/player_motor.h"
#include "combat/character_weapon.h"
#include "combat/player_soldier.h"
#include "content/items/weapons.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/routines/routine_waits.h"
#include "ui/toolkit/ui_helpers.h"

namespace Korvane::UI {

namespace {

PlayerInventory* LocalInventory() {
  // The cast gives null both for no local motor and for one that is not a soldier, so callers have
  // a single null to test.
  auto* soldier = dynamic_cast<PlayerSoldier*>(PlayerMotor::mine());
  return soldier ? soldier->playerInventory() : nullptr;
}

}  // namespace

void WeaponDisplay::Awake() { SetText(nullText); }

CharacterWeapon* WeaponDisplay::targetWeapon() {
  PlayerInventory* inventory = LocalInventory();
  if (!inventory) return nullptr;
  CharacterWeaponProxy* proxy = inventory->GetCharacterWeaponProxy(inventory->GetTargetWeapon().weapon);
  return proxy ? dynamic_cast<CharacterWeapon*>(proxy->weapon()) : nullptr;
}

void WeaponDisplay::SetAmmoText(std::int32_t currentClipCapacity, std::int32_t ammoAmount) {
  // One reused buffer and the cached digits: a steady display allocates nothing.
  text_.clear();
  text_ += UIUtility::GetCachedDigitString(currentClipCapacity);
  text_ += " / ";
  text_ += UIUtility::GetCachedDigitString(ammoAmount);
  if (auto* label = ammoText.Get()) label->text = text_;
}

void WeaponDisplay::UpdateAmmoText(std::int32_t currentClipCapacity, std::int32_t ammoAmount) {
  SetAmmoText(currentClipCapacity, ammoAmount);
  lastWeaponAmmo = currentClipCapacity;
  lastAmmoAmount = ammoAmount;
}

// Leaves the remembered counts alone, so after "--" they no longer tell what the label says.
void WeaponDisplay::SetText(const std::string& text) {
  if (auto* label = ammoText.Get(); label && label->text != text) label->text = text;
}

void WeaponDisplay::LoadWeaponSprite(const WeaponItem* weaponItem) {
  if (iconLoad_) StopCoroutine(iconLoad_);
  iconLoad_ = {};
  if (weaponItem) iconLoad_ = StartCoroutine(LoadIcon(weaponItem->icon.assetName));
}

// Takes the name by value: the routine keeps its own copy across the wait, where a reference could
// dangle by the time it resumes.
engine::Routine WeaponDisplay::LoadIcon(std::string sprite) {
  // Icons come with the interface's sprites: the load completes on the next frame.
  co_await engine::NextFrame{};
  if (auto* image = weaponSpriteAnimator.Get()) image->sprite = sprite;
}

void WeaponDisplay::LateUpdate() {
  PlayerInventory* inventory = LocalInventory();
  CharacterWeapon* shown = lastWeapon.Get();
  std::int32_t magazine = 0, reserve = 0;
  if (shown) {
    magazine = shown->GetCurrentClipCapacity();
    const WeaponItem* item = shown->GetIdentity();
    reserve = inventory && item ? inventory->GetAmmoAmount(item->ammo.get()) : 0;
  }
  if (!PlayerMotor::mine()) return;
  if (shown && shown->initialized()) {
    // A label back from "--" is rewritten even when the counts are the ones remembered.
    const bool blank = ammoText && ammoText->text == nullText;
    if (magazine != lastWeaponAmmo || reserve != lastAmmoAmount || blank) UpdateAmmoText(magazine, reserve);
  } else {
    SetText(nullText);
  }
  CharacterWeapon* target = targetWeapon();
  // A target that is not initialized yet is tried again each frame, and the previous gun stays
  // shown until then.
  if (!target || target == shown || !target->initialized()) return;
  const WeaponItem* item = target->GetIdentity();
  if (!item) {
    // A gun the content does not know keeps the icon and counts of the one before.
    if (unknownLogged_ != target) engine::Debug::LogWarning("WeaponDisplay: the weapon in hand has no weapon item");
    // This branch runs each frame while such a gun is in hand; remembering the gun keeps the
    // warning to one.
    unknownLogged_ = target;
    return;
  }
  lastWeapon = engine::Ref<CharacterWeapon>(target);
  LoadWeaponSprite(item);
  UpdateAmmoText(magazine, reserve);
}

void GrenadeAmountDisplay::Update() {
  PlayerInventory* inventory = LocalInventory();
  const std::int32_t amount = inventory ? inventory->GetCurrentGrenadeAmount() : 0;
  // Empty until the first update, so a starting amount of 0 is written too.
  if (!lastAmount || *lastAmount != amount) {
    if (auto* label = text.Get()) label->text = std::to_string(amount);
  }
  lastAmount = amount;
}

}  // namespace Korvane::UI

KORVANE_DEFINE_TYPE(Korvane::UI::WeaponDisplay)
KORVANE_DEFINE_TYPE(Korvane::UI::GrenadeAmountDisplay)
