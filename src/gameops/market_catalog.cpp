#include "gameops/market_catalog.h"

#include <fstream>
#include <optional>
#include <sstream>

#include "content/items/currency.h"
#include "content/items/progression.h"
#include "content/settings/content_set.h"

namespace Korvane::GameOps {

namespace {

using MarketItemRef = ItemSystem::ItemRef<ItemSystem::Item>;

// An enum whose values have gaps: its name, or its number when it is one of `values`.
template <std::size_t N>
void ReadGappedEnum(ObjectReader& r, std::string_view key, const std::pair<const char*, int> (&values)[N], int& out) {
  const Json* value = r.Take(key);
  if (!value) return;
  for (const auto& [name, number] : values) {
    if ((value->is_string() && value->get_ref<const std::string&>() == name) ||
        (value->is_number_integer() && value->get<std::int64_t>() == number)) {
      out = number;
      return;
    }
  }
  r.context().Error(r.FieldPath(key), "unknown value");
}

constexpr std::pair<const char*, int> kMarketCategories[] = {
    {"PrimaryWeapon", 0}, {"SecondaryWeapon", 1}, {"Helmet", 2}, {"Vest", 3},     {"Bags", 4},
    {"Skin", 5},          {"MeleeWeapon", 6},     {"FullSkin", 7}, {"Bundle", 10}, {"Event", 11}};
constexpr std::pair<const char*, int> kMarketSaleFor[] = {{"Diamond", 0}, {"Coin", 1}, {"Medal", 3}};

struct MarketSpecialSaleJson {
  std::string eventItemDescription, recommendationDescription, specialOfferDescription;
  bool isRecommended = false, isSpecialOffer = false, hasBonus = false;
  CurrencyAmount bonus;
};
void ReadRecord(ObjectReader& r, MarketSpecialSaleJson& v) {
  r("eventItemDescription", v.eventItemDescription)("isRecommended", v.isRecommended)(
      "recommendationDescription", v.recommendationDescription)("isSpecialOffer", v.isSpecialOffer)(
      "specialOfferDescription", v.specialOfferDescription)("hasBonus", v.hasBonus)("bonus", v.bonus);
}

struct MarketSaleJson {
  bool limitedTime = false, saleForDiamond = false, saleForCoin = false, saleForMedal = false;
  std::int32_t limitTimeInHrs = 0;
  std::uint32_t diamondNeeded = 0, coinNeeded = 0, medalNeeded = 0;
};
void ReadRecord(ObjectReader& r, MarketSaleJson& v) {
  r("limitedTime", v.limitedTime)("limitTimeInHrs", v.limitTimeInHrs)("saleForDiamond", v.saleForDiamond)(
      "diamondNeeded", v.diamondNeeded)("saleForCoin", v.saleForCoin)("coinNeeded", v.coinNeeded)(
      "saleForMedal", v.saleForMedal)("medalNeeded", v.medalNeeded);
}

struct MarketGoodJson {
  MarketItemRef item;
  bool strictlyAvoidDoubleItem = false, enableCompensation = false, showStatsInPreview = false;
  CurrencyAmount compensationForDiamond, compensationForCoin, compensationForMedal;
};
void ReadRecord(ObjectReader& r, MarketGoodJson& v) {
  r("item", v.item)("strictlyAvoidDoubleItem", v.strictlyAvoidDoubleItem)("enableCompensation", v.enableCompensation)(
      "showStatsInPreview", v.showStatsInPreview)("compensationForDiamond", v.compensationForDiamond)(
      "compensationForCoin", v.compensationForCoin)("compensationForMedal", v.compensationForMedal);
}

// The fields every entry has; the pictures and names are the screens' and are not read.
struct MarketEntryJson {
  std::string id, nameKey;
  bool available = true;
  MarketSpecialSaleJson specialSaleInfo;
};
void ReadMarketEntry(ObjectReader& r, MarketEntryJson& v) {
  r("id", v.id)("nameKey", v.nameKey)("available", v.available)("specialSaleInfo", v.specialSaleInfo);
  r.Take("_name");
  r.Take("displayInfo");
}

struct MarketItemJson {
  MarketEntryJson entry;
  int category = 0;
  std::uint32_t unlockLevel = 0;
  TargetCustomer targetCustomer = TargetCustomer::BothMaleAndFemale;
  std::vector<MarketItemRef> requiredItems;
  std::vector<MarketGoodJson> transactionItems;
  std::int32_t vipSubscriptionInHrs = 0;
  ItemSystem::ItemRef<BattlePass> battlePassToPurchase;
  bool avoidDoubleBattlePassPurchase = false;
  CurrencyAmount currencyAmount;
  MarketSaleJson saleInfo;
};
void ReadRecord(ObjectReader& r, MarketItemJson& v) {
  ReadMarketEntry(r, v.entry);
  ReadGappedEnum(r, "category", kMarketCategories, v.category);
  r("unlockLevel", v.unlockLevel)("targetCustomer", v.targetCustomer)("requiredItems", v.requiredItems)(
      "transactionItems", v.transactionItems)("vipSubscriptionInHrs", v.vipSubscriptionInHrs)(
      "battlePassToPurchase", v.battlePassToPurchase)("avoidDoubleBattlePassPurchase", v.avoidDoubleBattlePassPurchase)(
      "currencyAmount", v.currencyAmount)("saleInfo", v.saleInfo);
}

struct MarketCurrencyItemJson {
  MarketEntryJson entry;
  CurrencyAmount currencyAmount;
  int saleFor = 0;
  std::uint32_t amount = 0;
};
void ReadRecord(ObjectReader& r, MarketCurrencyItemJson& v) {
  ReadMarketEntry(r, v.entry);
  r("currencyAmount", v.currencyAmount);
  if (const Json* sale = r.Take("saleInfo")) {
    ObjectReader s(r.context(), *sale, r.FieldPath("saleInfo"));
    if (s.ok()) {
      ReadGappedEnum(s, "saleFor", kMarketSaleFor, v.saleFor);
      s("amount", v.amount);
    }
  }
}

struct MarketDocumentJson {
  std::vector<MarketItemJson> marketItems;
  std::vector<MarketCurrencyItemJson> marketCurrencyItems;
};
void ReadRecord(ObjectReader& r, MarketDocumentJson& v) {
  r("marketItems", v.marketItems)("marketCurrencyItems", v.marketCurrencyItems);
}

MarketOffer MarketOfferOf(const MarketItemJson& in) {
  MarketOffer offer;
  offer.id = in.entry.id;
  offer.available = in.entry.available;
  offer.unlockLevel = in.unlockLevel;
  offer.targetCustomer = in.targetCustomer;
  for (const MarketItemRef& required : in.requiredItems) {
    if (required.item) offer.requiredItems.push_back(static_cast<std::uint32_t>(required.id));
  }
  offer.diamondNeeded = in.saleInfo.diamondNeeded;
  offer.coinNeeded = in.saleInfo.coinNeeded;
  offer.medalNeeded = in.saleInfo.medalNeeded;
  for (const MarketGoodJson& good : in.transactionItems) {
    if (good.item.item) offer.goods.push_back(static_cast<std::uint32_t>(good.item.id));
    // One good that may not be bought twice makes the whole entry so; the first good's
    // compensation stands for the entry's.
    offer.strictlyAvoidDoubleItem = offer.strictlyAvoidDoubleItem || good.strictlyAvoidDoubleItem;
  }
  if (!in.transactionItems.empty()) {
    const MarketGoodJson& main = in.transactionItems.front();
    offer.enableCompensation = main.enableCompensation;
    offer.compensationForDiamond = main.compensationForDiamond;
    offer.compensationForCoin = main.compensationForCoin;
    offer.compensationForMedal = main.compensationForMedal;
  }
  offer.currencyAmount = in.currencyAmount;
  offer.vipSubscriptionInHrs = in.vipSubscriptionInHrs;
  if (in.battlePassToPurchase.item) offer.battlePassToPurchase = in.battlePassToPurchase.item->identifier;
  offer.avoidDoubleBattlePassPurchase = in.avoidDoubleBattlePassPurchase;
  return offer;
}

MarketCurrencyOffer MarketOfferOf(const MarketCurrencyItemJson& in) {
  MarketCurrencyOffer offer;
  offer.id = in.entry.id;
  offer.saleFor = in.saleFor == 0   ? InGameTransactionCurrency::Diamond
                  : in.saleFor == 1 ? InGameTransactionCurrency::Coin
                                    : InGameTransactionCurrency::Medal;
  offer.amount = in.amount;
  offer.currencyAmount = in.currencyAmount;
  offer.hasBonus = in.entry.specialSaleInfo.hasBonus;
  offer.bonus = in.entry.specialSaleInfo.bonus;
  return offer;
}

}  // namespace

const MarketOffer* MarketContent::FindItem(const std::string& id) const {
  const auto it = itemAt_.find(id);
  return it == itemAt_.end() ? nullptr : &items[it->second];
}

const MarketCurrencyOffer* MarketContent::FindCurrencyItem(const std::string& id) const {
  const auto it = currencyItemAt_.find(id);
  return it == currencyItemAt_.end() ? nullptr : &currencyItems[it->second];
}

MarketCatalog MarketContent::Catalog() const {
  const std::shared_ptr<const MarketContent> self = shared_from_this();
  return MarketCatalog{[self](const std::string& id) { return self->FindItem(id); },
                       [self](const std::string& id) { return self->FindCurrencyItem(id); }};
}

void MarketContent::BuildIndex() {
  itemAt_.clear();
  currencyItemAt_.clear();
  for (std::size_t i = 0; i < items.size(); ++i) itemAt_[items[i].id] = i;
  for (std::size_t i = 0; i < currencyItems.size(); ++i) currencyItemAt_[currencyItems[i].id] = i;
}

std::string MarketLoadResult::ErrorText() const {
  std::string text;
  for (const LoadError& error : errors) {
    if (!text.empty()) text += '\n';
    text += error.ToString();
  }
  return text;
}

MarketLoadResult ReadMarketContent(const std::string& text, const std::string& file, const ContentSet& content) {
  MarketLoadResult result;
  LoadContext ctx;
  ctx.file = file;
  const Json json = Json::parse(text, nullptr, false);
  if (json.is_discarded()) {
    result.errors.push_back({file, "", "not a JSON document"});
    return result;
  }
  MarketDocumentJson document;
  ReadValue(ctx, json, "", document);
  ctx.Link(content.databases());
  for (std::size_t i = 0; i < document.marketItems.size(); ++i) {
    if (document.marketItems[i].entry.id.empty())
      ctx.Error("marketItems[" + std::to_string(i) + "].id", "an entry needs an identifier");
  }
  for (std::size_t i = 0; i < document.marketCurrencyItems.size(); ++i) {
    if (document.marketCurrencyItems[i].entry.id.empty())
      ctx.Error("marketCurrencyItems[" + std::to_string(i) + "].id", "an entry needs an identifier");
  }
  if (!ctx.errors.empty()) {
    result.errors = std::move(ctx.errors);
    return result;
  }
  auto market = std::make_shared<MarketContent>();
  for (const MarketItemJson& item : document.marketItems) market->items.push_back(MarketOfferOf(item));
  for (const MarketCurrencyItemJson& item : document.marketCurrencyItems) market->currencyItems.push_back(MarketOfferOf(item));
  market->BuildIndex();
  result.content = std::move(market);
  return result;
}

MarketLoadResult LoadMarketContent(const std::filesystem::path& file, const ContentSet& content) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    MarketLoadResult result;
    result.errors.push_back({file.string(), "", "cannot be read"});
    return result;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return ReadMarketContent(text.str(), file.string(), content);
}

}  // namespace Korvane::GameOps
