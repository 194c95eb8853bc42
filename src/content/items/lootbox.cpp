/*
 * Draws one weighted entry from a lootbox and reads the lootbox and daily reward records. A draw
 * gathers the allowed entries while summing their chances, then walks that same list with a
 * running total until it reaches the random number.
 */
#include "content/items/lootbox.h"

#include <algorithm>
#include <limits>

#include "content/items/content_reader.h"
#include "content/items/databases.h"

namespace Korvane {

// The returned function holds a reference, so the generator must outlive it.
RandomValueSource RandomFrom(ThreadSafeRandom& random) {
  return [&random](int maxValue) { return random.GetRandomValue(maxValue); };
}

int32_t LootboxPVE::PickRandomly(const RandomValueSource& random, const std::vector<uint32_t>* excludedItems,
                                 const LootboxPVEItem*& lootbox) const {
  lootbox = nullptr;
  const bool filter = excludedItems && !excludedItems->empty();
  std::vector<const LootboxPVEItem*> candidates;
  candidates.reserve(items.size());
  int64_t sum = 0;
  for (const auto& entry : items) {
    // Only item rewards with a resolved record can be excluded; currency entries stay candidates
    // whatever the list holds.
    if (filter && entry.rewardType == LootBoxRewardType::Item && entry.item &&
        std::find(excludedItems->begin(), excludedItems->end(), entry.item->id) != excludedItems->end())
      continue;
    candidates.push_back(&entry);
    sum += entry.chance;
  }
  if (candidates.empty()) return -1;
  // s + 1 outcomes: 0 .. s inclusive.
  const int64_t outcomes = std::clamp<int64_t>(sum + 1, 1, std::numeric_limits<int>::max());
  const int r = random(static_cast<int>(outcomes));
  int64_t total = 0;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    total += candidates[i]->chance;
    // With chances 10 and 30 the draw is 0 to 40: 0 to 10 picks the first entry and 11 to 40 the
    // second.
    if (total >= r) {
      lootbox = candidates[i];
      // This index counts candidates, not items: if entry 0 was excluded, picking entry 1 returns
      // 0. Use the lootbox pointer to identify the entry.
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

void ReadRecord(ObjectReader& r, LootboxPVEItem& v) {
  r("rewardType", v.rewardType)("item", v.item)("amount", v.amount)("chance", v.chance)("percentage", v.percentage);
}

void LootboxPVE::ReadFields(ObjectReader& r) {
  Item::ReadFields(r);
  r("items", items);
}

void LootboxAds::ReadFields(ObjectReader& r) {
  Item::ReadFields(r);
  r("excludedFromRandomAdsReward", excludedFromRandomAdsReward)("rewardType", rewardType)("item", item)(
      "amount", amount)("chance", chance);
}

void ReadRecord(ObjectReader& r, DailyRewardItem& v) {
  r("itemName", v.itemName)("dailyRewardFor", v.dailyRewardFor)("amount", v.amount);
}

void ReadRecord(ObjectReader& r, DailyRewardsDocument& v) { r("dailyRewardItems", v.dailyRewardItems); }

}  // namespace Korvane
