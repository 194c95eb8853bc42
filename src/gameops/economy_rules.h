#pragma once
// What each economy request checks and changes on a player record, apart from storing:
// the store runs these on the latest record inside one atomic step (economy_store.h), so a
// check and the change it allows can never be split by another writer. Each returns the
// refusal's message code, or null when it changed the record (and says which parts).

#include <cstdint>
#include <string>
#include <vector>

#include "content/items/progression.h"
#include "content/settings/content_set.h"
#include "gameops/player_store.h"
#include "playerdata/battle_data.h"
#include "playerdata/player_data.h"
#include "playerdata/transactions.h"

namespace Korvane::GameOps {

namespace EconomyMsg {
inline constexpr const char* InvalidTransaction = "IT";      // not sold for that currency
inline constexpr const char* InvalidUpgrade = "IU";          // not owned, or at its last level
inline constexpr const char* InvalidCode = "ICP";            // a redeem code that does not work
inline constexpr const char* AlreadyObtained = "MSG_AOTR";   // today's reward is taken
inline constexpr const char* FailedMission = "FAM";          // not on the board, or unfinished
inline constexpr const char* FailedToDecline = "FTDM";
}  // namespace EconomyMsg

// One good of the market, as the market content describes it. Prices of 0 mean "not sold
// for that currency".
struct MarketOffer {
  std::string id;
  bool available = true;
  std::uint32_t unlockLevel = 0;
  TargetCustomer targetCustomer = TargetCustomer::BothMaleAndFemale;
  std::vector<std::uint32_t> requiredItems;
  std::uint32_t diamondNeeded = 0, coinNeeded = 0, medalNeeded = 0;
  std::vector<std::uint32_t> goods;
  bool strictlyAvoidDoubleItem = false;
  // What an owned good gives back instead, per paying currency (diamond, coin, medal).
  bool enableCompensation = false;
  CurrencyAmount compensationForDiamond, compensationForCoin, compensationForMedal;
  CurrencyAmount currencyAmount;
  std::int32_t vipSubscriptionInHrs = 0;
  std::string battlePassToPurchase;
  bool avoidDoubleBattlePassPurchase = false;
};

// A pack of currency bought with another currency.
struct MarketCurrencyOffer {
  std::string id;
  InGameTransactionCurrency saleFor = InGameTransactionCurrency::Diamond;
  std::uint32_t amount = 0;
  CurrencyAmount currencyAmount;
  bool hasBonus = false;
  CurrencyAmount bonus;
};

// A reward's goods: the items (with compensation when owned) and currency.
struct Grant {
  std::vector<BattleLevelRewardItem> items;
  CurrencyAmount currencyAmount;
};

bool Affords(const PlayerData& record, const CurrencyAmount& price);
// Takes the price (the caller checked Affords) and returns the parts it changed.
std::uint32_t Pay(PlayerData& record, const CurrencyAmount& price);
// Adds the amounts, saturating, and returns the parts they changed.
std::uint32_t Give(PlayerData& record, const CurrencyAmount& amount);
// Adds the items the player may wear and does not own, at level 0; owned ones give their
// compensation when it is enabled. Then the currency.
std::uint32_t GiveGrant(PlayerData& record, const Grant& grant);

const char* UpgradeItem(const ContentSet& content, PlayerData& record, std::uint32_t itemId, RecordChange& change);
const char* DisintegrateItem(const ContentSet& content, PlayerData& record, std::uint32_t itemId,
                             RecordChange& change);
// `pass` is the player's record of the season's pass the offer sells, null when it sells
// none; `passBought` tells whether it became bought.
const char* PurchaseMarketItem(const MarketOffer& offer, InGameTransactionCurrency currency, PlayerData& record,
                               PlayerBattlePassData* pass, RecordChange& change, bool& passBought);
const char* PurchaseMarketCurrencyItem(const MarketCurrencyOffer& offer, InGameTransactionCurrency currency,
                                       PlayerData& record, RecordChange& change);

// Once a week since the content's dummy reset date, the owned items that reset weekly go,
// so once-a-week bundles can be bought again. The parts it changed, 0 when nothing was due.
std::uint32_t ResetDummyItems(const ContentSet& content, PlayerData& record, UtcTime now);

// The UTC day of a date in ticks, for the once-a-day rewards and missions.
std::int64_t DayOfTicks(std::int64_t ticks);

// Whether the character type may wear what is meant for `target`.
bool Fits(TargetCustomer target, CharacterType character);

}  // namespace Korvane::GameOps
