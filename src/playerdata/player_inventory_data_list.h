#pragma once
// Loadouts of computer-driven players: a designer-authored list of preset loadouts, each with
// a weight, and three pools (weapons, helmets, vests) from which a drawn loadout may get some
// pieces swapped at random. The match rules' fill-ins and the hub's extras draw from it.
//
// PlayerWeaponData is a weapon with its attachments in a savable form: the items beside the
// identifiers a text record stores.

#include <cstdint>
#include <vector>

#include "playerdata/player_inventory_data.h"

namespace Korvane {

// A preset loadout and its weight in a draw. Its own message form is the weight alone (a
// packed uint32); the loadout travels only through SerializeInventoryData.
class FakePlayerInventoryData : public PlayerInventoryData {
 public:
  std::int32_t chance = 1;

  void Serialize(engine::NetworkWriter& writer) const override;
  void Deserialize(engine::NetworkReader& reader) override;
};

class PlayerInventoryDataList {
 public:
  std::vector<FakePlayerInventoryData> fakePlayerInventoryDatas;
  float randomizeInventoryProbability = 0.3f;
  std::vector<WeaponWithAttachments> randomWeapons;
  std::vector<EquippedHelmetItem> randomHelmets;
  std::vector<EquippedVestItem> randomVests;

  // One preset drawn by weight; null for an empty list. All weights 0: the first entry.
  const FakePlayerInventoryData* GetRandomInventoryData() const;
  // The entry a draw r in [0, total weight) falls on: the first whose running total exceeds
  // r; the first entry when none does. Null for an empty list.
  const FakePlayerInventoryData* PickInventoryData(std::int64_t r) const;
  // The sum of the weights (a negative weight counts as 0).
  std::int64_t TotalChance() const;

  // May swap the primary weapon, helmet and vest of `data` for pool entries: with
  // probability p all three; else the weapon with 0.75 p, then helmet and vest with 0.5 p,
  // or, failing that, the vest alone with 0.5 p. An empty pool gives an empty piece.
  void RandomizePlayerInventoryData(PlayerInventoryData& data) const;
};

class PlayerWeaponData {
 public:
  const WeaponItem* weaponItem = nullptr;
  std::vector<const WeaponAttachmentItem*> weaponAttachmentItemList;
  std::uint32_t weaponItemID = 0;
  std::vector<std::uint32_t> weaponAttachmentItemIDList;

  // Copies the identifiers of the weapon and its attachments into the identifier fields.
  bool Serialize();
  // Resolves the identifiers through the world's item database: false (and no weapon) when
  // the weapon identifier names no weapon; identifiers that name no attachment are dropped.
  bool Deserialize();
};

}  // namespace Korvane
