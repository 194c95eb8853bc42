/*
 * Applies the economy's changes to a player record in memory, without touching storage. The
 * request functions first run their refusal checks, then settle through Pay and Give, and collect
 * the bits of the touched parts in the change. Because the last check comes before the first
 * write, a refused request leaves the record as it was. Grants follow the same path without a
 * price, and the weekly reset edits the inventory alone.
 */
#include "gameops/economy_rules.h"

#include <algorithm>

#include "content/items/weapons.h"
#include "gameops/korvane_op_codes.h"
#include "gameops/results_store.h"

namespace Korvane::GameOps {
namespace {

bool Covers(std::uint32_t balance, std::uint32_t price) { return balance >= price; }

// Stops at zero, since an unsigned balance would wrap to a huge one: taking 5 from 3 leaves 0.
void Take(std::uint32_t& balance, std::uint32_t price) { balance -= std::min(balance, price); }

// Ticks of 100 nanoseconds: 86,400 seconds times 10,000,000.
constexpr std::int64_t kTicksPerDay = 864'000'000'000LL;

}  // namespace

// Rounds down on both sides of zero, where plain division would put the day before tick 0 into day
// 0 as well. Tick -1 gives -1 - 0 / kTicksPerDay = -1, and the last tick before that day gives -2.
std::int64_t DayOfTicks(std::int64_t ticks) {
  return ticks >= 0 ? ticks / kTicksPerDay : -1 - (-1 - ticks) / kTicksPerDay;
}

std::uint32_t ResetDummyItems(const ContentSet& content, PlayerData& record, UtcTime now) {
  using Weeks = std::chrono::duration<std::int64_t, std::ratio<7 * 86400>>;
  const auto start = content.gameSettings.dummyResetStartTime.GetDateTime(std::chrono::floor<std::chrono::seconds>(now));
  if (now < start) return 0;
  // Whole weeks since the start date serve as the season number: 10 days after it is week 1.
  const auto weeks = std::chrono::floor<Weeks>(now - start).count();
  InventoryData& inventory = *record.InventoryData;
  // The season stored last makes a repeated call in the same week do nothing. After a long absence
  // one reset covers all the missed weeks, as the current number is stored rather than the next
  // one.
  if (inventory.lastDummyItemResetSeason >= weeks) return 0;
  inventory.lastDummyItemResetSeason = static_cast<std::int32_t>(std::min<std::int64_t>(weeks, INT32_MAX));
  const auto weekly = [&content](const OwnedItemInfo& owned) {
    const auto* dummy = dynamic_cast<const DummyItem*>(content.itemDatabase.GetItemByID(owned.itemID));
    // An item that the content doesn't know, or that is no DummyItem, casts to null and stays.
    return dummy && dummy->resetType == DummyResetType::PerWeek;
  };
  inventory.items.erase(std::remove_if(inventory.items.begin(), inventory.items.end(), weekly), inventory.items.end());
  return InventoryPart;
}

// A character type outside the four named ones fits only goods meant for both.
bool Fits(TargetCustomer target, CharacterType character) {
  const bool male = character == CharacterType::Male || character == CharacterType::Male2;
  const bool female = character == CharacterType::Female || character == CharacterType::Female2;
  switch (target) {
    case TargetCustomer::BothMaleAndFemale: return true;
    case TargetCustomer::MaleOnly: return male;
    case TargetCustomer::FemaleOnly: return female;
  }
  return false;
}

// Every amount must be covered by its own balance; one currency never stands in for another.
// Stamina is signed, so a negative value is ruled out before the cast, which would turn -1 into
// 4294967295. A price without stamina passes whatever the stamina is.
bool Affords(const PlayerData& record, const CurrencyAmount& price) {
  const CurrencyData& money = *record.CurrencyData;
  return Covers(money.Diamond, price.diamondAmount) && Covers(money.Coin, price.coinAmount) &&
         Covers(money.Medal, price.medalAmount) && Covers(money.Steel, price.steelAmount) &&
         Covers(money.Copper, price.copperAmount) && Covers(money.ArenaTicket, price.arenaTicketAmount) &&
         (price.staminaAmount == 0 ||
          (record.RestData->stamina >= 0 && static_cast<std::uint32_t>(record.RestData->stamina) >= price.staminaAmount));
}

std::uint32_t Pay(PlayerData& record, const CurrencyAmount& price) {
  CurrencyData& money = *record.CurrencyData;
  Take(money.Diamond, price.diamondAmount);
  Take(money.Coin, price.coinAmount);
  Take(money.Medal, price.medalAmount);
  Take(money.Steel, price.steelAmount);
  Take(money.Copper, price.copperAmount);
  Take(money.ArenaTicket, price.arenaTicketAmount);
  std::uint32_t parts = 0;
  // With stamina blanked out, IsZero tells whether any balance in CurrencyData was charged, so a
  // price in stamina alone reports RestPart and not CurrencyPart.
  CurrencyAmount moneyOnly = price;
  moneyOnly.staminaAmount = 0;
  if (!moneyOnly.IsZero()) parts |= CurrencyPart;
  if (price.staminaAmount != 0) {
    // The cap keeps the cast and the negation within the signed range.
    record.RestData->ChangeStamina(-static_cast<std::int32_t>(std::min<std::uint32_t>(price.staminaAmount, INT32_MAX)));
    parts |= RestPart;
  }
  return parts;
}

std::uint32_t Give(PlayerData& record, const CurrencyAmount& amount) {
  CurrencyData& money = *record.CurrencyData;
  money.Diamond = SaturatingAdd(money.Diamond, amount.diamondAmount);
  money.Coin = SaturatingAdd(money.Coin, amount.coinAmount);
  money.Medal = SaturatingAdd(money.Medal, amount.medalAmount);
  money.Steel = SaturatingAdd(money.Steel, amount.steelAmount);
  money.Copper = SaturatingAdd(money.Copper, amount.copperAmount);
  money.ArenaTicket = SaturatingAdd(money.ArenaTicket, amount.arenaTicketAmount);
  std::uint32_t parts = 0;
  CurrencyAmount moneyOnly = amount;
  moneyOnly.staminaAmount = 0;
  // The parts follow the amounts asked for, so a balance already at its ceiling is still reported
  // as changed.
  if (!moneyOnly.IsZero()) parts |= CurrencyPart;
  if (amount.staminaAmount != 0) {
    record.RestData->ChangeStamina(static_cast<std::int32_t>(std::min<std::uint32_t>(amount.staminaAmount, INT32_MAX)));
    parts |= RestPart;
  }
  return parts;
}

std::uint32_t GiveGrant(PlayerData& record, const Grant& grant) {
  std::uint32_t parts = 0;
  for (const auto& entry : grant.items) {
    // An item with a negative id, or one the character can't wear, is passed over entirely and
    // gives no compensation either.
    if (entry.item.id < 0 || !Fits(entry.targetCustomer, record.CharacterType)) continue;
    const auto id = static_cast<std::uint32_t>(entry.item.id);
    if (record.InventoryData->TryAddItem(id, 0)) {
      parts |= InventoryPart;
    } else if (entry.enableCompensation) {
      parts |= Give(record, entry.compensation);
    }
  }
  return parts | Give(record, grant.currencyAmount);
}

const char* UpgradeItem(const ContentSet& content, PlayerData& record, std::uint32_t itemId, RecordChange& change) {
  const auto steps = UpgradeCosts(content.itemDatabase, itemId);
  if (!steps) return GameOpsMsg::InvalidRequest;
  const OwnedItemInfo* owned = record.InventoryData->GetOwnedItem(itemId);
  // The current level is the index of the next step's price. With three steps, levels 0 to 2 can
  // rise, paying steps 0 to 2, and level 3 is the last. This check also keeps the index below
  // within the list.
  if (!owned || owned->itemLevel >= steps->size()) return EconomyMsg::InvalidUpgrade;
  const CurrencyAmount& price = (*steps)[owned->itemLevel];
  if (!Affords(record, price)) return GameOpsMsg::NotAffordable;
  change.parts |= Pay(record, price);
  for (auto& item : record.InventoryData->items) {
    if (item.itemID == itemId) ++item.itemLevel;
  }
  change.parts |= InventoryPart;
  return nullptr;
}

const char* DisintegrateItem(const ContentSet& content, PlayerData& record, std::uint32_t itemId,
                             RecordChange& change) {
  if (!UpgradeCosts(content.itemDatabase, itemId)) return GameOpsMsg::InvalidRequest;
  const OwnedItemInfo* owned = record.InventoryData->GetOwnedItem(itemId);
  // At level 0 there is nothing to take back.
  if (!owned || owned->itemLevel == 0) return GameOpsMsg::InvalidOperation;
  CurrencyAmount cost, gain;
  if (!CalculateDisintegrationCostAndGain(content.transactionSettings, content.itemDatabase, itemId, owned->itemLevel,
                                          cost, gain))
    return GameOpsMsg::InvalidOperation;
  if (!Affords(record, cost)) return GameOpsMsg::NotAffordable;
  // The cost must be covered by what the player had before the gain, and both were worked out from
  // the level that is cleared below. The item itself stays owned.
  change.parts |= Pay(record, cost);
  change.parts |= Give(record, gain);
  for (auto& item : record.InventoryData->items) {
    if (item.itemID == itemId) item.itemLevel = 0;
  }
  change.parts |= InventoryPart;
  return nullptr;
}

const char* PurchaseMarketItem(const MarketOffer& offer, InGameTransactionCurrency currency, PlayerData& record,
                               PlayerBattlePassData* pass, RecordChange& change, bool& passBought) {
  // Cleared first because the store may run a rule again on a fresh record, and a value from an
  // earlier run must not survive.
  passBought = false;
  const InventoryData& owned = *record.InventoryData;
  if (!offer.available || record.LevelingData->level < offer.unlockLevel ||
      !Fits(offer.targetCustomer, record.CharacterType))
    return GameOpsMsg::NotAvailable;
  for (const std::uint32_t required : offer.requiredItems) {
    if (!owned.CheckForItem(required)) return GameOpsMsg::NotAvailable;
  }
  CurrencyAmount price;
  // Each case that goes on sets this along with the price, so it is not null when the goods are
  // handed out.
  const CurrencyAmount* compensation = nullptr;
  switch (currency) {
    case InGameTransactionCurrency::Diamond:
      price.diamondAmount = offer.diamondNeeded;
      compensation = &offer.compensationForDiamond;
      break;
    case InGameTransactionCurrency::Coin:
      price.coinAmount = offer.coinNeeded;
      compensation = &offer.compensationForCoin;
      break;
    case InGameTransactionCurrency::Medal:
      price.medalAmount = offer.medalNeeded;
      compensation = &offer.compensationForMedal;
      break;
    default: return EconomyMsg::InvalidTransaction;
  }
  if (price.IsZero()) return EconomyMsg::InvalidTransaction;
  // Refuses only when every good is owned: with goods 7 and 9 and just 7 owned, the sale goes on.
  if (offer.strictlyAvoidDoubleItem && !offer.goods.empty() &&
      std::all_of(offer.goods.begin(), offer.goods.end(), [&](std::uint32_t id) { return owned.CheckForItem(id); }))
    return GameOpsMsg::NotAvailable;
  if (!offer.battlePassToPurchase.empty()) {
    // A pass of another season is not for sale now.
    if (!pass) return GameOpsMsg::NotAvailable;
    if (offer.avoidDoubleBattlePassPurchase && pass->Purchased) return GameOpsMsg::NotAvailable;
  }
  // The last refusal; from here on the record and the pass are changed.
  if (!Affords(record, price)) return GameOpsMsg::NotAffordable;

  change.parts |= Pay(record, price);
  for (const std::uint32_t id : offer.goods) {
    if (record.InventoryData->TryAddItem(id, 0)) {
      change.parts |= InventoryPart;
    } else if (offer.enableCompensation) {
      // Paid once for each good that could not be added, at the rate of the currency used.
      change.parts |= Give(record, *compensation);
    }
  }
  change.parts |= Give(record, offer.currencyAmount);
  if (offer.vipSubscriptionInHrs > 0 && record.VIPSubscriptionData->Extend(offer.vipSubscriptionInHrs))
    change.parts |= VIPPart;
  // Relies on the caller passing null when the offer sells no pass, as any pass given here becomes
  // bought. If it was bought before and the offer allows a repeat, the rest of the offer is still
  // delivered but passBought stays false.
  if (pass && !pass->Purchased) {
    pass->Purchased = true;
    passBought = true;
  }
  return nullptr;
}

const char* PurchaseMarketCurrencyItem(const MarketCurrencyOffer& offer, InGameTransactionCurrency currency,
                                       PlayerData& record, RecordChange& change) {
  // The pack has one selling currency, and its amount is read in that currency.
  if (currency != offer.saleFor) return EconomyMsg::InvalidTransaction;
  CurrencyAmount price;
  switch (currency) {
    case InGameTransactionCurrency::Diamond: price.diamondAmount = offer.amount; break;
    case InGameTransactionCurrency::Coin: price.coinAmount = offer.amount; break;
    default: return EconomyMsg::InvalidTransaction;  // medals buy no currency
  }
  if (price.IsZero()) return EconomyMsg::InvalidTransaction;
  if (!Affords(record, price)) return GameOpsMsg::NotAffordable;
  // Paying before giving means the pack's own contents can't help to cover its price.
  change.parts |= Pay(record, price);
  change.parts |= Give(record, offer.currencyAmount);
  if (offer.hasBonus) change.parts |= Give(record, offer.bonus);
  return nullptr;
}

}  // namespace Korvane::GameOps
