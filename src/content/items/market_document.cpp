/*
 * Parses the market's JSON text into item and currency entries and collects the errors met on the
 * way. The text becomes a JSON tree, nested ReadRecord overloads fill the records from it, a link
 * step resolves the item references, and a last pass looks for missing identifiers. Errors gather
 * in one load context, and the document is handed over only if there are none, so a caller gets
 * either a whole document or a list of errors.
 */
#include "content/items/market_document.h"

#include <utility>

namespace Korvane {

namespace {

// An enum whose values have gaps: its name, or its number when it is one of `values`.
template <class E, std::size_t N>
void ReadGappedEnum(ObjectReader& r, std::string_view key, const std::pair<const char*, E> (&values)[N], E& out) {
  // When there is no value to take, out keeps what it had, which is the record's default, and
  // nothing is reported here.
  const Json* value = r.Take(key);
  if (!value) return;
  for (const auto& [name, number] : values) {
    // Names must match exactly, case included. The type tests guard the reads that follow them,
    // since get_ref throws on a value that is not a string. A number written as 2.0 is not an
    // integer to the JSON library and matches nothing.
    if ((value->is_string() && value->get_ref<const std::string&>() == name) ||
        (value->is_number_integer() && value->get<std::int64_t>() == static_cast<std::int64_t>(number))) {
      out = number;
      return;
    }
  }
  r.context().Error(r.FieldPath(key), "unknown value");
}

// Serves both directions: reading looks up a name or number here, and MarketItemCategoryName turns
// a value back into its name. A new category needs a row, or documents that use it are rejected
// and its name comes out empty.
constexpr std::pair<const char*, MarketItemCategory> kCategories[] = {
    {"PrimaryWeapon", MarketItemCategory::PrimaryWeapon}, {"SecondaryWeapon", MarketItemCategory::SecondaryWeapon},
    {"Helmet", MarketItemCategory::Helmet},               {"Vest", MarketItemCategory::Vest},
    {"Bags", MarketItemCategory::Bags},                   {"Skin", MarketItemCategory::Skin},
    {"MeleeWeapon", MarketItemCategory::MeleeWeapon},     {"FullSkin", MarketItemCategory::FullSkin},
    {"Bundle", MarketItemCategory::Bundle},               {"Event", MarketItemCategory::Event}};
constexpr std::pair<const char*, SaleFor> kSaleFor[] = {
    {"Diamond", SaleFor::Diamond}, {"Coin", SaleFor::Coin}, {"Medal", SaleFor::Medal}};

}  // namespace

// The result points to a string literal, so it stays valid for the whole run and must not be
// freed. A value without a row gives an empty string, not null.
const char* MarketItemCategoryName(MarketItemCategory category) {
  for (const auto& [name, value] : kCategories)
    if (value == category) return name;
  return "";
}

void ReadRecord(ObjectReader& r, DisplayInfo& v) {
  r("description", v.description)("sprite", v.sprite)("largeSprite", v.largeSprite)("backgroundType",
                                                                                     v.backgroundType);
}

void ReadRecord(ObjectReader& r, SpecialSaleInfo& v) {
  r("eventItemDescription", v.eventItemDescription)("isRecommended", v.isRecommended)(
      "recommendationDescription", v.recommendationDescription)("isSpecialOffer", v.isSpecialOffer)(
      "specialOfferDescription", v.specialOfferDescription)("hasBonus", v.hasBonus)("bonus", v.bonus);
}

void ReadRecord(ObjectReader& r, SaleInfo& v) {
  r("limitedTime", v.limitedTime)("limitTimeInHrs", v.limitTimeInHrs)("saleForDiamond", v.saleForDiamond)(
      "diamondNeeded", v.diamondNeeded)("saleForCoin", v.saleForCoin)("coinNeeded", v.coinNeeded)(
      "saleForMedal", v.saleForMedal)("medalNeeded", v.medalNeeded);
}

void ReadRecord(ObjectReader& r, TransactionItem& v) {
  r("item", v.item)("strictlyAvoidDoubleItem", v.strictlyAvoidDoubleItem)("enableCompensation", v.enableCompensation)(
      "showStatsInPreview", v.showStatsInPreview)("compensationForDiamond", v.compensationForDiamond)(
      "compensationForCoin", v.compensationForCoin)("compensationForMedal", v.compensationForMedal);
}

namespace {
// Takes the common base, so both kinds of market entry read their shared fields through it before
// their own.
void ReadEntry(ObjectReader& r, MarketEntryRecord& v) {
  r("id", v.id)("nameKey", v.nameKey)("available", v.available)("displayInfo", v.displayInfo)("specialSaleInfo",
                                                                                               v.specialSaleInfo);
  r.Take("_name");  // the authoring tool's cache of the name
}

}  // namespace

void ReadRecord(ObjectReader& r, MarketItemRecord& v) {
  ReadEntry(r, v);
  // Read apart from the chained fields because EnumNames is indexed by value and cannot describe
  // an enum with gaps.
  ReadGappedEnum(r, "category", kCategories, v.category);
  r("unlockLevel", v.unlockLevel)("targetCustomer", v.targetCustomer)("requiredItems", v.requiredItems)(
      "transactionItems", v.transactionItems)("vipSubscriptionInHrs", v.vipSubscriptionInHrs)(
      "battlePassToPurchase", v.battlePassToPurchase)("avoidDoubleBattlePassPurchase", v.avoidDoubleBattlePassPurchase)(
      "currencyAmount", v.currencyAmount)("saleInfo", v.saleInfo);
}

void ReadRecord(ObjectReader& r, MarketCurrencyItemRecord& v) {
  ReadEntry(r, v);
  r("currencyAmount", v.currencyAmount);
  // A currency entry's sale has its own shape, one currency and one amount, unlike SaleInfo. It is
  // read by hand because saleFor also needs the gapped lookup; passing the field path on places
  // its errors under this entry.
  if (const Json* sale = r.Take("saleInfo")) {
    ObjectReader s(r.context(), *sale, r.FieldPath("saleInfo"));
    if (s.ok()) {
      ReadGappedEnum(s, "saleFor", kSaleFor, v.saleInfo.saleFor);
      s("amount", v.saleInfo.amount);
    }
  }
}

void ReadRecord(ObjectReader& r, MarketDocument& v) {
  r("marketItems", v.marketItems)("marketCurrencyItems", v.marketCurrencyItems);
}

MarketDocumentReadResult ReadMarketDocument(const std::string& text, const std::string& file,
                                            const ItemDatabases& databases) {
  MarketDocumentReadResult result;
  // The null callback and false make a syntax error return a discarded value instead of throwing.
  const Json json = Json::parse(text, nullptr, false);
  if (json.is_discarded()) {
    result.errors.push_back({file, "", "not a JSON document"});
    return result;
  }
  // Read in place: the item references point into the records until they are resolved.
  MarketDocument document;
  LoadContext ctx;
  ctx.file = file;
  ReadValue(ctx, json, "", document);
  // Linking needs the fully read document, and it adds its errors to the same context, so it has
  // to run before the error check below.
  ctx.Link(databases);
  const auto needIdentifier = [&ctx](const std::string& list, std::size_t i, const MarketEntryRecord& entry) {
    // Gives a path such as "marketItems[2].id". The check also runs after read or link errors, so
    // one load reports them together.
    if (entry.id.empty()) ctx.Error(list + "[" + std::to_string(i) + "].id", "an entry needs an identifier");
  };
  for (std::size_t i = 0; i < document.marketItems.size(); ++i) needIdentifier("marketItems", i, document.marketItems[i]);
  for (std::size_t i = 0; i < document.marketCurrencyItems.size(); ++i)
    needIdentifier("marketCurrencyItems", i, document.marketCurrencyItems[i]);
  // A single error drops the whole document; entries that were read correctly are not returned.
  if (!ctx.errors.empty()) {
    result.errors = std::move(ctx.errors);
    return result;
  }
  result.document = std::move(document);
  return result;
}

std::string LoadErrorsText(const std::vector<LoadError>& errors) {
  std::string text;
  for (const LoadError& error : errors) {
    // The newline goes before each error but the first, so two errors give two lines with no
    // trailing break, and an empty list gives empty text.
    if (!text.empty()) text += '\n';
    text += error.ToString();
  }
  return text;
}

}  // namespace Korvane
