#pragma once
// Lootboxes (one weighted random entry) and the daily login calendar.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "content/items/item.h"
#include "foundation/thread_safe_random.h"

namespace Korvane {

enum class LootBoxRewardType { SilverCoin, GoldCoin, Copper, Steel, Medal, Stamina, ArenaTicket, Item };

// A uniform integer in 0 .. maxValue - 1 (0 when maxValue is 0): a ThreadSafeRandom, or a
// scripted one in tests.
using RandomValueSource = std::function<int(int maxValue)>;
RandomValueSource RandomFrom(ThreadSafeRandom& random);

struct LootboxPVEItem {
  LootBoxRewardType rewardType = LootBoxRewardType::SilverCoin;
  ItemSystem::ItemRef<ItemSystem::Item> item;
  uint32_t amount = 0;
  int32_t chance = 0;
  float percentage = 0;
};

class LootboxPVE final : public ItemSystem::Item {
  KORVANE_ITEM_KIND(LootboxPVE, "Korvane.LootboxPVE")
  std::vector<LootboxPVEItem> items;

  // excludedItems null or empty: every entry is a candidate. The draw is uniform over
  // 0 .. sum of chances (both ends), so the first candidate also wins 0. Returns the index
  // among the candidates and the entry, or -1 and null.
  int32_t PickRandomly(const RandomValueSource& random, const std::vector<uint32_t>* excludedItems,
                       const LootboxPVEItem*& lootbox) const;
  void ReadFields(ObjectReader& r) override;
};

class LootboxAds final : public ItemSystem::Item {
  KORVANE_ITEM_KIND(LootboxAds, "Korvane.LootboxAds")
  bool excludedFromRandomAdsReward = false;
  LootBoxRewardType rewardType = LootBoxRewardType::SilverCoin;
  ItemSystem::ItemRef<ItemSystem::Item> item;
  uint32_t amount = 0;
  int32_t chance = 1;
  void ReadFields(ObjectReader& r) override;
};

enum class DailyRewardFor { SilverCoin, GoldCoin, Medal, Copper, Steel, None, ArenaTicket };

struct DailyRewardItem {
  std::string itemName = "Daily Reward";
  DailyRewardFor dailyRewardFor = DailyRewardFor::SilverCoin;
  uint32_t amount = 0;
};

// One entry per calendar day, in order.
struct DailyRewardsDocument : SettingsDocument<DailyRewardsDocument> {
  std::vector<DailyRewardItem> dailyRewardItems;
};

void ReadRecord(ObjectReader& r, DailyRewardsDocument& v);

template <>
struct EnumNames<LootBoxRewardType> {
  static constexpr const char* names[] = {"SilverCoin", "GoldCoin", "Copper", "Steel",
                                          "Medal",      "Stamina",  "ArenaTicket", "Item"};
};
template <>
struct EnumNames<DailyRewardFor> {
  static constexpr const char* names[] = {"SilverCoin", "GoldCoin", "Medal", "Copper", "Steel", "None", "ArenaTicket"};
};

}  // namespace Korvane
