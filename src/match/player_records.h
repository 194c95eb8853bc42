#pragma once
// The two player records the match carries for each player besides the account data: the
// equipped loadout (which the client sends on admission and with message 15000) and the
// clan record. Item identifiers are the item database's; 0 is an empty slot.
//
// Neither record belongs to the match: they are defined here until the player-data and
// clan records that the master's operations also read land beside the account data.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/net/network_writer.h"

namespace Korvane {

struct EquippedItemData {
  std::uint32_t item = 0;
  std::uint32_t itemLevel = 0;
  friend bool operator==(const EquippedItemData&, const EquippedItemData&) = default;
};

struct WeaponWithAttachments {
  std::uint32_t weapon = 0;
  std::vector<std::uint32_t> weaponAttachments;
  std::uint32_t itemLevel = 0;
  friend bool operator==(const WeaponWithAttachments&, const WeaponWithAttachments&) = default;
};

class PlayerInventoryData {
 public:
  // More attachments than a weapon can carry is not an honest loadout.
  static constexpr std::uint32_t kMaxAttachments = 16;

  WeaponWithAttachments primaryWeapon;
  WeaponWithAttachments secondaryWeapon;
  EquippedItemData meleeWeapon;
  EquippedItemData grenade;
  EquippedItemData helmet;
  EquippedItemData vest;
  EquippedItemData bag;
  EquippedItemData skin;
  EquippedItemData fullSkin;

  // Every field as packed unsigned 32-bit numbers, in declaration order; a weapon is its
  // identifier, the attachment count and identifiers, then its level.
  void Serialize(engine::NetworkWriter& writer) const;
  // Fails the reader (and leaves this record as it was) when the bytes do not hold a whole
  // record or list more attachments than allowed.
  void Deserialize(engine::NetworkReader& reader);
  // The nine item identifiers that are set, primary weapon first.
  std::vector<std::uint32_t> EquippedItemIds() const;

  friend bool operator==(const PlayerInventoryData&, const PlayerInventoryData&) = default;
};

class PlayerClanData {
 public:
  static constexpr std::size_t kMaxNameBytes = 64;

  std::uint32_t clanId = 0;
  std::string clanName;
  std::uint32_t emblem = 0;
  std::uint8_t position = 0;

  void Serialize(engine::NetworkWriter& writer) const;
  // Fails the reader (and leaves this record as it was) on a short record or a long name.
  void Deserialize(engine::NetworkReader& reader);

  friend bool operator==(const PlayerClanData&, const PlayerClanData&) = default;
};

}  // namespace Korvane
