/*
 * Converts a loadout between item pointers, used while running, and item IDs, used for saving.
 * Serialize fills the ID fields from the pointers, and Deserialize looks the IDs up in the item
 * database, falling back to a complete default loadout if a slot does not resolve. Attachments are
 * kept per weapon and hold one item of each kind when equipped through this class. Asking for a
 * weapon's attachments creates its entry on first use.
 */
#include "character/equipment/player_loadout.h"

#include <typeinfo>

#include "content/items/databases.h"
#include "content/settings/settings_documents.h"

namespace Korvane {

namespace {

// Null covers a missing database, an ID that finds no item and an item of another type, so callers
// need one check only.
template <class T>
const T* Resolve(uint32_t id) {
  const ItemDatabase* database = ItemDatabase::instance();
  return database ? dynamic_cast<const T*>(database->GetItemByID(id)) : nullptr;
}

// Takes the first match in database order, and an item of a class derived from T matches too.
template <class T>
const T* FirstOfKind() {
  const ItemDatabase* database = ItemDatabase::instance();
  if (!database) return nullptr;
  for (const auto& item : database->GetItems())
    if (const auto* typed = dynamic_cast<const T*>(item.get())) return typed;
  return nullptr;
}

// Two attachments are of one kind when their exact classes are equal; a derived class is a
// different kind. Neither argument may be null.
bool SameKind(const WeaponAttachmentItem* a, const WeaponAttachmentItem* b) { return typeid(*a) == typeid(*b); }

// An empty slot is saved as ID 0.
uint32_t IdOf(const ItemSystem::Item* item) { return item ? item->GetID() : 0; }

}  // namespace

const WeaponItem* WeaponConfig::GetWeapon() const { return Resolve<WeaponItem>(weaponID); }

// An absent result means the saved config is unusable, which differs from a present but empty
// list. One attachment ID that does not resolve rejects the whole config.
std::optional<std::vector<const WeaponAttachmentItem*>> WeaponConfig::GetWeaponAttachmentItems() const {
  const WeaponItem* weapon = GetWeapon();
  if (!weapon) return std::nullopt;
  std::vector<const WeaponAttachmentItem*> list;
  for (uint32_t id : weaponAttachmentIDs) {
    const auto* attachment = Resolve<WeaponAttachmentItem>(id);
    if (!attachment) return std::nullopt;
    list.push_back(attachment);
  }
  // Defaults fill only the kinds the saved list lacks. Example: with kind A saved and defaults of
  // kinds A and B, the saved A stays and the default B is appended.
  for (const WeaponAttachmentItem* fallback : weapon->GetDefaultWeaponAttachmentItems()) {
    if (!fallback) continue;
    bool present = false;
    for (const WeaponAttachmentItem* a : list) present = present || SameKind(a, fallback);
    if (!present) list.push_back(fallback);
  }
  return list;
}

// Only IDs and weapon configs are declared, not the item pointers. Serialize therefore has to run
// before the fields are written, and Deserialize after they are read.
void PlayerLoadout::DeclareFields(engine::Fields<PlayerLoadout>& f) {
  f.Field("primaryWeaponID", &PlayerLoadout::primaryWeaponID)
      .Field("secondaryWeaponID", &PlayerLoadout::secondaryWeaponID)
      .Field("meleeWeaponID", &PlayerLoadout::meleeWeaponID)
      .Field("grenadeID", &PlayerLoadout::grenadeID)
      .Field("helmetID", &PlayerLoadout::helmetID)
      .Field("vestID", &PlayerLoadout::vestID)
      .Field("bagID", &PlayerLoadout::bagID)
      .Field("skinID", &PlayerLoadout::skinID)
      .Field("fullSkinID", &PlayerLoadout::fullSkinID)
      .Field("weaponConfigs", &PlayerLoadout::weaponConfigs);
}

// Guns come from the character settings, the other slots from the first fitting item in the
// database; either source missing leaves its slots null. The ID fields keep their old values until
// the next Serialize.
void PlayerLoadout::Reset() {
  const CharacterSettings* settings = CharacterSettings::instance();
  primaryWeapon = settings ? settings->defaultPrimaryWeapon.get() : nullptr;
  secondaryWeapon = settings ? settings->defaultSecondaryWeapon.get() : nullptr;
  weaponAttachmentsDictionary.clear();
  meleeWeapon = FirstOfKind<MeleeWeaponItem>();
  grenade = FirstOfKind<GrenadeItem>();
  helmet = FirstOfKind<HelmetItem>();
  vest = FirstOfKind<VestItem>();
  bag = FirstOfKind<BagItem>();
  skin = FirstOfKind<SkinItem>();
  fullSkin = FirstOfKind<FullSkinItem>();
}

PlayerLoadout::Attachments* PlayerLoadout::GetWeaponAttachmentItems(const WeaponItem* weaponItem) {
  if (!weaponItem) return nullptr;
  for (auto& [weapon, attachments] : weaponAttachmentsDictionary)
    if (weapon == weaponItem) return &attachments;
  // A weapon seen for the first time gets its default attachments. The entry becomes part of the
  // loadout, so Serialize saves it even if the player changed nothing.
  weaponAttachmentsDictionary.emplace_back(weaponItem, weaponItem->GetDefaultWeaponAttachmentItems());
  return &weaponAttachmentsDictionary.back().second;
}

void PlayerLoadout::EquipWeaponAttachment(const WeaponItem* weapon, const WeaponAttachmentItem* weaponAttachment) {
  if (!weapon || !weaponAttachment) return;
  // The lookup returns null only for a null weapon, which was ruled out above. The list is edited
  // in place.
  Attachments& list = *GetWeaponAttachmentItems(weapon);
  // Removing the same kind first makes the new attachment replace the old one rather than sit
  // beside it.
  std::erase_if(list, [&](const WeaponAttachmentItem* a) { return a && SameKind(a, weaponAttachment); });
  list.push_back(weaponAttachment);
}

void PlayerLoadout::Serialize() {
  primaryWeaponID = IdOf(primaryWeapon);
  secondaryWeaponID = IdOf(secondaryWeapon);
  meleeWeaponID = IdOf(meleeWeapon);
  grenadeID = IdOf(grenade);
  helmetID = IdOf(helmet);
  vestID = IdOf(vest);
  bagID = IdOf(bag);
  skinID = IdOf(skin);
  fullSkinID = IdOf(fullSkin);
  // Configs are rebuilt from the dictionary, so saving twice does not double them.
  weaponConfigs.clear();
  for (const auto& [weapon, attachments] : weaponAttachmentsDictionary) {
    WeaponConfig config{IdOf(weapon), {}};
    for (const WeaponAttachmentItem* a : attachments)
      if (a) config.weaponAttachmentIDs.push_back(a->GetID());
    weaponConfigs.push_back(std::move(config));
  }
}

bool PlayerLoadout::Deserialize() {
  primaryWeapon = Resolve<WeaponItem>(primaryWeaponID);
  secondaryWeapon = Resolve<WeaponItem>(secondaryWeaponID);
  meleeWeapon = Resolve<MeleeWeaponItem>(meleeWeaponID);
  grenade = Resolve<GrenadeItem>(grenadeID);
  helmet = Resolve<HelmetItem>(helmetID);
  vest = Resolve<VestItem>(vestID);
  bag = Resolve<BagItem>(bagID);
  skin = Resolve<SkinItem>(skinID);
  fullSkin = Resolve<FullSkinItem>(fullSkinID);
  // The null tests come first so that weaponType is read only from guns that resolved. A gun saved
  // in the wrong slot is as invalid as a missing one.
  const bool valid = primaryWeapon && secondaryWeapon && meleeWeapon && grenade && helmet && vest && bag && skin &&
                     fullSkin && primaryWeapon->weaponType == WeaponType::PrimaryWeapon &&
                     secondaryWeapon->weaponType == WeaponType::SecondaryWeapon;
  if (!valid) {
    // One bad slot discards the entire saved loadout, attachments included: an unknown vest ID
    // also resets both guns.
    Reset();
    return false;
  }
  weaponAttachmentsDictionary.clear();
  for (const WeaponConfig& config : weaponConfigs) {
    const WeaponItem* weapon = config.GetWeapon();
    auto attachments = config.GetWeaponAttachmentItems();
    // A bad config is skipped without failing the load; that weapon gets its defaults when its
    // attachments are next asked for.
    if (!weapon || !attachments) continue;
    bool replaced = false;
    for (auto& entry : weaponAttachmentsDictionary)
      if (entry.first == weapon) {
        // If a weapon has several configs, the last usable one wins and keeps the first one's
        // position.
        entry.second = *attachments;
        replaced = true;
      }
    if (!replaced) weaponAttachmentsDictionary.emplace_back(weapon, std::move(*attachments));
  }
  return true;
}

}  // namespace Korvane
