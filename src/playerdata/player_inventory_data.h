#pragma once
// What a player carries and wears into a match: two weapons with their attachments and
// upgrade levels, a melee weapon, a grenade, and helmet, vest, bag, skin and full skin with
// their levels. The client sends it with its spawn request; the game server checks every
// piece against the owned inventory; the match replicates it through the same form.
//
// The form is the multiplayer layer's, every value a packed uint32, in this order: per weapon
// (primary, then secondary) its identifier, the count of set attachments, their identifiers
// and its level; the melee weapon; the grenade; then identifier and level of helmet, vest,
// bag, skin and full skin. Items resolve through the world's item database: an identifier of
// no item, or of an item of another kind than the slot's, reads as an empty slot.
//
// An empty slot has no value of its own; it is written as identifier 0, which no record of
// the content uses (identifiers count from 1), so it reads back as empty.

#include <cstdint>
#include <vector>

#include "content/items/weapons.h"
#include "engine/net/network_message.h"
#include "engine/net/network_writer.h"

namespace Korvane {

// The identifier an empty slot goes out as.
inline constexpr std::uint32_t kEmptySlotItemID = 0;

class WeaponWithAttachments {
 public:
  const WeaponItem* weapon = nullptr;
  // Read entries may be empty (an identifier that names no attachment); writing skips them.
  std::vector<const WeaponAttachmentItem*> weaponAttachments;
  std::uint32_t itemLevel = 0;
};

// Worn equipment of one kind and its upgrade level. (The content's EquippedItem is the
// document form of a preview setup: an identifier reference, not a resolved item.)
template <class T>
class EquippedItemOf {
 public:
  EquippedItemOf() = default;
  EquippedItemOf(const T* item, std::uint32_t itemLevel) : item(item), itemLevel(itemLevel) {}

  const T* item = nullptr;
  std::uint32_t itemLevel = 0;

  const EquipmentItem* GetItem() const { return item; }
  std::uint32_t GetItemLevel() const { return itemLevel; }
  // The equipment items' own ordering of the two items.
  int CompareTo(const EquippedItemOf& other) const { return item ? item->CompareTo(other.item) : 0; }
};

using EquippedHelmetItem = EquippedItemOf<HelmetItem>;
using EquippedVestItem = EquippedItemOf<VestItem>;
using EquippedBagItem = EquippedItemOf<BagItem>;
using EquippedSkinItem = EquippedItemOf<SkinItem>;
using EquippedFullSkinItem = EquippedItemOf<FullSkinItem>;

class InventoryData;

class PlayerInventoryData : public engine::MessageBase {
 public:
  // More attachment identifiers than one weapon can carry fail the reader.
  static constexpr std::uint32_t MaxAttachmentsPerWeapon = 32;

  WeaponWithAttachments primaryWeapon;
  WeaponWithAttachments secondaryWeapon;
  const MeleeWeaponItem* meleeWeapon = nullptr;
  const GrenadeItem* grenade = nullptr;
  EquippedHelmetItem helmet;
  EquippedVestItem vest;
  EquippedBagItem bag;
  EquippedSkinItem skin;
  EquippedFullSkinItem fullSkin;

  // The secondary weapon for any type but PrimaryWeapon (0).
  WeaponWithAttachments& GetWeaponWithAttachments(std::int32_t weaponType);
  const WeaponWithAttachments& GetWeaponWithAttachments(std::int32_t weaponType) const;

  void Serialize(engine::NetworkWriter& writer) const override { SerializeInventoryData(writer); }
  // A body that does not hold the whole form fails the reader (see Failed()); the slots
  // read before the failure are kept, so a caller checks the reader before it uses any.
  void Deserialize(engine::NetworkReader& reader) override { DeserializeInventoryData(reader); }

  void SerializeInventoryData(engine::NetworkWriter& writer) const;
  void DeserializeInventoryData(engine::NetworkReader& reader);

  // Whether a slot is empty: no weapon, melee weapon, grenade or piece of equipment.
  bool HasEmptySlot() const;

  // Every equipped piece against the owned inventory: weapons, helmet, vest, bag, skin and
  // full skin with their levels, melee weapon and grenade by identifier only. Attachments are
  // not compared. An empty slot carries nothing to check and passes: the content's defaults
  // leave some slots empty for a new player (no full skin), and an identifier the content does
  // not hold reads as empty, so it brings nothing into the match either.
  bool IsOwnedIn(const InventoryData& inventory) const;
};

}  // namespace Korvane
