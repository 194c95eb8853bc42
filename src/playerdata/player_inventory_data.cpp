/*
 * Turns a loadout into packed identifiers and levels and back, and checks it against an owned
 * inventory. Writing reduces item pointers to identifiers; reading looks them up in the current
 * item database, so that must be in place before a loadout is read. The small helpers each handle
 * one slot, and the two inventory methods call them in the same fixed order. The loadout only
 * points at items and does not own them.
 */
#include "playerdata/player_inventory_data.h"

#include "content/items/databases.h"
#include "playerdata/binary_form.h"
#include "playerdata/player_data.h"

namespace Korvane {

namespace {

// Null for an unknown identifier, an item of another kind, or when there is no database; in that
// last case every slot reads as empty.
template <class T>
const T* Resolve(std::uint32_t id) {
  const ItemDatabase* database = ItemDatabase::instance();
  if (!database) return nullptr;
  return dynamic_cast<const T*>(database->GetItemByID(id));
}

std::uint32_t IdOf(const ItemSystem::Item* item) { return item ? item->GetID() : kEmptySlotItemID; }

void WriteWeapon(engine::NetworkWriter& writer, const WeaponWithAttachments& weapon) {
  writer.WritePackedUInt32(IdOf(weapon.weapon));
  std::uint32_t set = 0;
  // The count precedes the identifiers, so set entries are counted first. Three entries with one
  // null are written as 2 and two identifiers.
  for (const auto* attachment : weapon.weaponAttachments) set += attachment ? 1 : 0;
  writer.WritePackedUInt32(set);
  for (const auto* attachment : weapon.weaponAttachments)
    if (attachment) writer.WritePackedUInt32(attachment->GetID());
  writer.WritePackedUInt32(weapon.itemLevel);
}

void ReadWeapon(engine::NetworkReader& reader, WeaponWithAttachments& weapon) {
  const auto* item = Resolve<WeaponItem>(reader.ReadPackedUInt32());
  std::uint32_t count = reader.ReadPackedUInt32();
  if (count > PlayerInventoryData::MaxAttachmentsPerWeapon) {
    reader.Fail("too many weapon attachments");
    // Reading goes on after the failure, but with no attachments to reserve or read.
    count = 0;
  }
  count = CheckedCount(reader, count, 1);
  std::vector<const WeaponAttachmentItem*> attachments;
  attachments.reserve(count);
  for (std::uint32_t i = 0; i < count && !reader.Failed(); ++i)
    attachments.push_back(Resolve<WeaponAttachmentItem>(reader.ReadPackedUInt32()));
  // Read even when the weapon did not resolve, since the next slot's bytes start after it.
  const std::uint32_t level = reader.ReadPackedUInt32();
  weapon.weapon = item;
  weapon.weaponAttachments = std::move(attachments);
  weapon.itemLevel = level;
}

template <class T>
void WriteEquipped(engine::NetworkWriter& writer, const EquippedItemOf<T>& equipped) {
  writer.WritePackedUInt32(IdOf(equipped.item));
  writer.WritePackedUInt32(equipped.itemLevel);
}

template <class T>
EquippedItemOf<T> ReadEquipped(engine::NetworkReader& reader) {
  // Two statements on purpose: constructor arguments have no fixed order of evaluation, and the
  // identifier must be read before the level.
  const T* item = Resolve<T>(reader.ReadPackedUInt32());
  const std::uint32_t level = reader.ReadPackedUInt32();
  return EquippedItemOf<T>(item, level);
}

}  // namespace

WeaponWithAttachments& PlayerInventoryData::GetWeaponWithAttachments(std::int32_t weaponType) {
  return weaponType == static_cast<std::int32_t>(WeaponType::PrimaryWeapon) ? primaryWeapon : secondaryWeapon;
}

const WeaponWithAttachments& PlayerInventoryData::GetWeaponWithAttachments(std::int32_t weaponType) const {
  return weaponType == static_cast<std::int32_t>(WeaponType::PrimaryWeapon) ? primaryWeapon : secondaryWeapon;
}

void PlayerInventoryData::SerializeInventoryData(engine::NetworkWriter& writer) const {
  WriteWeapon(writer, primaryWeapon);
  WriteWeapon(writer, secondaryWeapon);
  writer.WritePackedUInt32(IdOf(meleeWeapon));
  writer.WritePackedUInt32(IdOf(grenade));
  WriteEquipped(writer, helmet);
  WriteEquipped(writer, vest);
  WriteEquipped(writer, bag);
  WriteEquipped(writer, skin);
  WriteEquipped(writer, fullSkin);
}

void PlayerInventoryData::DeserializeInventoryData(engine::NetworkReader& reader) {
  ReadWeapon(reader, primaryWeapon);
  ReadWeapon(reader, secondaryWeapon);
  meleeWeapon = Resolve<MeleeWeaponItem>(reader.ReadPackedUInt32());
  grenade = Resolve<GrenadeItem>(reader.ReadPackedUInt32());
  helmet = ReadEquipped<HelmetItem>(reader);
  vest = ReadEquipped<VestItem>(reader);
  bag = ReadEquipped<BagItem>(reader);
  skin = ReadEquipped<SkinItem>(reader);
  fullSkin = ReadEquipped<FullSkinItem>(reader);
}

// Looks at the items only, not levels or attachments. Skin and full skin are separate slots, so a
// player without a full skin has an empty one.
bool PlayerInventoryData::HasEmptySlot() const {
  return !primaryWeapon.weapon || !secondaryWeapon.weapon || !meleeWeapon || !grenade || !helmet.item ||
         !vest.item || !bag.item || !skin.item || !fullSkin.item;
}

bool PlayerInventoryData::IsOwnedIn(const InventoryData& inventory) const {
  // The owned level must reach the equipped one: a helmet equipped at level 3 passes if owned at 5
  // and fails if owned at 2.
  const auto withLevel = [&](const ItemSystem::Item* item, std::uint32_t level) {
    return !item || inventory.CheckForItem(item->GetID(), level);
  };
  // Melee weapon and grenade carry no level in the loadout, so owning them at any level is enough.
  const auto owned = [&](const ItemSystem::Item* item) { return !item || inventory.CheckForItem(item->GetID()); };
  return withLevel(primaryWeapon.weapon, primaryWeapon.itemLevel) &&
         withLevel(secondaryWeapon.weapon, secondaryWeapon.itemLevel) && owned(meleeWeapon) && owned(grenade) &&
         withLevel(helmet.item, helmet.itemLevel) && withLevel(vest.item, vest.itemLevel) &&
         withLevel(bag.item, bag.itemLevel) && withLevel(skin.item, skin.itemLevel) &&
         withLevel(fullSkin.item, fullSkin.itemLevel);
}

}  // namespace Korvane
