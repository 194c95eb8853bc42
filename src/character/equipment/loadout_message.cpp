/*
 * Repairs the caller's loadout in place, then copies guns, attachments and item levels out of it
 * into a fresh message. The repair has to come first, because levels are looked up for, and
 * attachments filtered on, the items that end up in the slots. Both steps consult the same
 * inventory, while the defaults come from the character settings.
 */
#include "character/equipment/loadout_message.h"

#include "content/items/databases.h"
#include "content/settings/settings_documents.h"

namespace Korvane {

namespace {

// A slot counts as changed whenever the default is assigned, even if that default is null.
template <class T>
bool FixSlot(const T*& slot, const ItemSystem::ItemRef<T>& fallback, const InventoryData& owned) {
  if (slot && owned.CheckForItem(slot->GetID())) return false;
  slot = fallback.get();
  return true;
}

// An empty slot has level 0.
uint32_t LevelOf(const ItemSystem::Item* item, const InventoryData& owned) {
  return item ? owned.GetItemLevel(item->GetID()) : 0;
}

}  // namespace

bool FixPlayerLoadout(PlayerLoadout& loadout, const InventoryData& owned) {
  const CharacterSettings* settings = CharacterSettings::instance();
  // Without settings there are no defaults to fall back on, so the loadout stays as it came.
  if (!settings) return false;
  bool changed = false;
  // The |= form runs its right side each time, so later slots are repaired even after an earlier
  // one changed; a short-circuiting || would stop at the first.
  changed |= FixSlot(loadout.primaryWeapon, settings->defaultPrimaryWeapon, owned);
  changed |= FixSlot(loadout.secondaryWeapon, settings->defaultSecondaryWeapon, owned);
  changed |= FixSlot(loadout.meleeWeapon, settings->defaultMeleeWeapon, owned);
  changed |= FixSlot(loadout.grenade, settings->defaultGrenade, owned);
  changed |= FixSlot(loadout.helmet, settings->defaultHelmet, owned);
  changed |= FixSlot(loadout.vest, settings->defaultVest, owned);
  changed |= FixSlot(loadout.bag, settings->defaultBag, owned);
  changed |= FixSlot(loadout.skin, settings->defaultSkin, owned);
  changed |= FixSlot(loadout.fullSkin, settings->defaultFullSkin, owned);
  return changed;
}

PlayerInventoryData LoadoutMessage(PlayerLoadout& loadout, const InventoryData& owned) {
  FixPlayerLoadout(loadout, owned);
  // The cast picks the enhancements out of all owned items and drops IDs that do not resolve to
  // one. Without a database the list stays empty.
  std::vector<const EnhancementItem*> enhancements;
  if (const ItemDatabase* database = ItemDatabase::instance())
    for (const OwnedItemInfo& info : owned.items)
      if (const auto* e = dynamic_cast<const EnhancementItem*>(database->GetItemByID(info.itemID)))
        enhancements.push_back(e);

  PlayerInventoryData message;
  for (WeaponType type : {WeaponType::PrimaryWeapon, WeaponType::SecondaryWeapon}) {
    WeaponWithAttachments& holder = message.GetWeaponWithAttachments(static_cast<int32_t>(type));
    holder.weapon = type == WeaponType::PrimaryWeapon ? loadout.primaryWeapon : loadout.secondaryWeapon;
    holder.itemLevel = LevelOf(holder.weapon, owned);
    // Null comes back only for an empty gun slot, so holder.weapon can be dereferenced below. For
    // a gun without an entry this call also adds its default attachments to the loadout.
    if (const auto* chosen = loadout.GetWeaponAttachmentItems(holder.weapon)) {
      // The filter works on a copy, so attachments it removes stay in the player's own loadout.
      holder.weaponAttachments = *chosen;
      holder.weapon->FilterAllowedWeaponAttachments(static_cast<int32_t>(holder.itemLevel), &enhancements,
                                                    holder.weaponAttachments);
    }
  }
  message.meleeWeapon = loadout.meleeWeapon;
  message.grenade = loadout.grenade;
  message.helmet = {loadout.helmet, LevelOf(loadout.helmet, owned)};
  message.vest = {loadout.vest, LevelOf(loadout.vest, owned)};
  message.bag = {loadout.bag, LevelOf(loadout.bag, owned)};
  message.skin = {loadout.skin, LevelOf(loadout.skin, owned)};
  message.fullSkin = {loadout.fullSkin, LevelOf(loadout.fullSkin, owned)};
  return message;
}

}  // namespace Korvane
