#pragma once
// The market document (marketdatabase/MarketDatabase.json) as records: every market item
// (goods for diamonds, coins or medals) and every currency item (an amount of a currency for
// another currency). The phone's catalogue and the master's sales both read it here, so the
// two sides refuse the same files alike.
//
// Reading is strict like every content document: an unknown key, a wrong kind, an entry
// without identifier or an item or battle pass the content does not hold is an error naming
// the file and the field, and no document is given.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "content/items/content_reader.h"
#include "content/items/currency.h"
#include "content/items/databases.h"
#include "content/items/item.h"
#include "content/items/progression.h"

namespace Korvane {

enum class MarketItemCategory : int32_t {
  PrimaryWeapon = 0,
  SecondaryWeapon = 1,
  Helmet = 2,
  Vest = 3,
  Bags = 4,
  Skin = 5,
  MeleeWeapon = 6,
  FullSkin = 7,
  Bundle = 10,
  Event = 11,
};

// The category's name in the content ("PrimaryWeapon", …).
const char* MarketItemCategoryName(MarketItemCategory category);

enum class DisplayInfoBackground : int32_t { Default = 0, Bg1 = 1, Bg2 = 2 };
// What a currency item is priced in.
enum class SaleFor : int32_t { Diamond = 0, Coin = 1, Medal = 3 };

template <>
struct EnumNames<DisplayInfoBackground> {
  static constexpr const char* names[] = {"Default", "Bg1", "Bg2"};
};

struct DisplayInfo {
  std::string description;                   // term of an extra line of a bundle's contents
  ItemSystem::BundleAssetReference sprite;       // rows, feature cards, currency-row icon
  ItemSystem::BundleAssetReference largeSprite;  // bundle rows, currency-row background
  DisplayInfoBackground backgroundType = DisplayInfoBackground::Default;
};

struct SpecialSaleInfo {
  std::string eventItemDescription;
  bool isRecommended = false;  // promoted on the market's front page
  std::string recommendationDescription;
  bool isSpecialOffer = false;
  std::string specialOfferDescription;
  bool hasBonus = false;
  CurrencyAmount bonus;  // its diamond amount is the bonus a currency row shows apart
};

struct SaleInfo {
  bool limitedTime = false;
  int32_t limitTimeInHrs = 0;
  bool saleForDiamond = false;
  uint32_t diamondNeeded = 0;
  bool saleForCoin = false;
  uint32_t coinNeeded = 0;  // 0: no coin price
  bool saleForMedal = false;
  uint32_t medalNeeded = 0;
};

// One good of an entry.
struct TransactionItem {
  ItemSystem::ItemRef<ItemSystem::Item> item;
  bool strictlyAvoidDoubleItem = false;
  bool enableCompensation = false;
  bool showStatsInPreview = false;
  CurrencyAmount compensationForDiamond, compensationForCoin, compensationForMedal;
};

struct CurrencySaleInfo {
  SaleFor saleFor = SaleFor::Diamond;
  uint32_t amount = 0;
};

// What every entry has.
struct MarketEntryRecord {
  std::string id;
  std::string nameKey;
  bool available = true;
  DisplayInfo displayInfo;
  SpecialSaleInfo specialSaleInfo;
};

// What a market item has besides.
struct MarketItemTerms {
  MarketItemCategory category = MarketItemCategory::PrimaryWeapon;
  uint32_t unlockLevel = 0;
  TargetCustomer targetCustomer = TargetCustomer::BothMaleAndFemale;
  std::vector<ItemSystem::ItemRef<ItemSystem::Item>> requiredItems;
  std::vector<TransactionItem> transactionItems;  // the first is the main item
  int32_t vipSubscriptionInHrs = 0;
  ItemSystem::ItemRef<BattlePass> battlePassToPurchase;
  bool avoidDoubleBattlePassPurchase = false;
  CurrencyAmount currencyAmount;
  SaleInfo saleInfo;
};

// What a currency item has besides.
struct MarketCurrencyTerms {
  CurrencyAmount currencyAmount;  // what it gives
  CurrencySaleInfo saleInfo;
};

struct MarketItemRecord : MarketEntryRecord, MarketItemTerms {};
struct MarketCurrencyItemRecord : MarketEntryRecord, MarketCurrencyTerms {};

struct MarketDocument {
  std::vector<MarketItemRecord> marketItems;
  std::vector<MarketCurrencyItemRecord> marketCurrencyItems;
};

struct MarketDocumentReadResult {
  std::optional<MarketDocument> document;  // none when any error was found
  std::vector<LoadError> errors;
  bool ok() const { return document.has_value(); }
};

// The document's text, its references resolved against `databases`; `file` names it in the
// errors.
MarketDocumentReadResult ReadMarketDocument(const std::string& text, const std::string& file,
                                            const ItemDatabases& databases);

// The errors one a line, as LoadError::ToString gives them.
std::string LoadErrorsText(const std::vector<LoadError>& errors);

}  // namespace Korvane
