/*
 * Draws a preset loadout by weight, may overwrite some pieces of a given loadout from the pools,
 * and converts a weapon between item pointers and numeric identifiers. A draw sums the weights,
 * rolls a number below that sum and walks a running sum to the entry it lands in. Summing and
 * picking clamp negative weights alike, so their ranges agree.
 */
#include "playerdata/player_inventory_data_list.h"

#include <algorithm>
#include <limits>

#include "content/items/databases.h"
#include "engine/core/random.h"
#include "foundation/list_extension.h"

namespace Korvane {

void FakePlayerInventoryData::Serialize(engine::NetworkWriter& writer) const {
  writer.WritePackedUInt32(static_cast<std::uint32_t>(chance));
}

void FakePlayerInventoryData::Deserialize(engine::NetworkReader& reader) {
  const std::uint32_t read = reader.ReadPackedUInt32();
  // A failed read keeps the previous chance.
  if (!reader.Failed()) chance = static_cast<std::int32_t>(read);
}

std::int64_t PlayerInventoryDataList::TotalChance() const {
  std::int64_t total = 0;
  // The 64-bit sum holds many large 32-bit weights without overflow.
  for (const auto& entry : fakePlayerInventoryDatas) total += std::max(entry.chance, 0);
  return total;
}

const FakePlayerInventoryData* PlayerInventoryDataList::PickInventoryData(std::int64_t r) const {
  if (fakePlayerInventoryDatas.empty()) return nullptr;
  std::int64_t running = 0;
  for (const auto& entry : fakePlayerInventoryDatas) {
    running += std::max(entry.chance, 0);
    // The strict comparison keeps zero weights out of the draw: with weights 2, 0, 3, r of 0 or 1
    // gives the first entry and 2 to 4 the third.
    if (running > r) return &entry;
  }
  return &fakePlayerInventoryDatas.front();
}

const FakePlayerInventoryData* PlayerInventoryDataList::GetRandomInventoryData() const {
  if (fakePlayerInventoryDatas.empty()) return nullptr;
  const std::int64_t total = TotalChance();
  std::int64_t r = 0;
  // Range takes int bounds, so a larger total scales a fraction instead; capping at total - 1
  // stops a result equal to the total from falling through to the first entry.
  if (total > std::numeric_limits<int>::max()) {
    r = std::min<std::int64_t>(static_cast<std::int64_t>(engine::Random::Fraction() * static_cast<double>(total)),
                               total - 1);
  } else if (total > 0) {
    r = engine::Random::Range(0, static_cast<int>(total));
  }
  return PickInventoryData(r);
}

void PlayerInventoryDataList::RandomizePlayerInventoryData(PlayerInventoryData& data) const {
  using QeUtility::ListExtension;
  const float p = randomizeInventoryProbability;
  auto weapon = [&] {
    data.primaryWeapon = randomWeapons.empty() ? WeaponWithAttachments{} : ListExtension::Sample(randomWeapons);
  };
  auto helmet = [&] { data.helmet = ListExtension::Sample(randomHelmets); };
  auto vest = [&] { data.vest = ListExtension::Sample(randomVests); };
  // Each Fraction call is a new roll. With p = 0.3 the later thresholds are 0.225 for the weapon
  // and 0.15 for each armour roll.
  if (engine::Random::Fraction() < p) {
    weapon();
    helmet();
    vest();
    return;
  }
  if (engine::Random::Fraction() < 0.75f * p) weapon();
  if (engine::Random::Fraction() < 0.5f * p) {
    helmet();
    vest();
  } else if (engine::Random::Fraction() < 0.5f * p) {
    vest();
  }
}

bool PlayerWeaponData::Serialize() {
  weaponItemID = weaponItem ? weaponItem->GetID() : 0;
  weaponAttachmentItemIDList.clear();
  // Null attachments are skipped, so the identifier list can be shorter than the item list.
  for (const WeaponAttachmentItem* attachment : weaponAttachmentItemList)
    if (attachment) weaponAttachmentItemIDList.push_back(attachment->GetID());
  return true;
}

bool PlayerWeaponData::Deserialize() {
  const ItemDatabase* database = ItemDatabase::instance();
  weaponItem = database ? dynamic_cast<const WeaponItem*>(database->GetItemByID(weaponItemID)) : nullptr;
  // This also covers a missing database, so the loop below can use the pointer unchecked.
  if (!weaponItem) return false;
  weaponAttachmentItemList.clear();
  for (std::uint32_t id : weaponAttachmentItemIDList)
    if (const auto* attachment = dynamic_cast<const WeaponAttachmentItem*>(database->GetItemByID(id)))
      weaponAttachmentItemList.push_back(attachment);
  return true;
}

}  // namespace Korvane
