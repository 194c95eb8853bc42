/*
 * Turns the market document's records into the offers the economy sells and indexes them by
 * identifier. LoadMarketContent reads the file's bytes and hands them to ReadMarketContent, which
 * has the text parsed against the content's databases, converts each record with a MarketOfferOf
 * overload and builds the index last. A load error ends this before a content is made, so a result
 * holds either errors or a finished content. Catalog then gives out lookups that share ownership
 * of that content, which must therefore live in a shared_ptr.
 */
#include "gameops/market_catalog.h"

#include <fstream>
#include <optional>
#include <sstream>

#include "content/items/currency.h"
#include "content/items/market_document.h"
#include "content/items/progression.h"
#include "content/settings/content_set.h"

namespace Korvane::GameOps {

namespace {

using MarketItemRef = ItemSystem::ItemRef<ItemSystem::Item>;

MarketOffer MarketOfferOf(const MarketItemRecord& in) {
  MarketOffer offer;
  offer.id = in.id;
  offer.available = in.available;
  offer.unlockLevel = in.unlockLevel;
  offer.targetCustomer = in.targetCustomer;
  // A reference that points at no item is dropped, here and among the goods below, so the offer
  // lists only ids that were resolved.
  for (const MarketItemRef& required : in.requiredItems) {
    if (required.item) offer.requiredItems.push_back(static_cast<std::uint32_t>(required.id));
  }
  offer.diamondNeeded = in.saleInfo.diamondNeeded;
  offer.coinNeeded = in.saleInfo.coinNeeded;
  offer.medalNeeded = in.saleInfo.medalNeeded;
  for (const TransactionItem& good : in.transactionItems) {
    if (good.item.item) offer.goods.push_back(static_cast<std::uint32_t>(good.item.id));
    // One good that may not be bought twice makes the whole entry so; the first good's
    // compensation stands for the entry's.
    offer.strictlyAvoidDoubleItem = offer.strictlyAvoidDoubleItem || good.strictlyAvoidDoubleItem;
  }
  // An entry without goods, such as one that gives currency only, has no first good to read, so
  // its compensation fields keep their defaults.
  if (!in.transactionItems.empty()) {
    const TransactionItem& main = in.transactionItems.front();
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

MarketCurrencyOffer MarketOfferOf(const MarketCurrencyItemRecord& in) {
  MarketCurrencyOffer offer;
  offer.id = in.id;
  // Two prices are tested by name and whatever is left counts as Medal, so a new kind of SaleFor
  // would be sold for medals until it gets a case here.
  offer.saleFor = in.saleInfo.saleFor == SaleFor::Diamond ? InGameTransactionCurrency::Diamond
                  : in.saleInfo.saleFor == SaleFor::Coin  ? InGameTransactionCurrency::Coin
                                                          : InGameTransactionCurrency::Medal;
  offer.amount = in.saleInfo.amount;
  offer.currencyAmount = in.currencyAmount;
  offer.hasBonus = in.specialSaleInfo.hasBonus;
  offer.bonus = in.specialSaleInfo.bonus;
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
  // Throws std::bad_weak_ptr when no shared_ptr owns this object, for instance one made on the
  // stack.
  const std::shared_ptr<const MarketContent> self = shared_from_this();
  return MarketCatalog{[self](const std::string& id) { return self->FindItem(id); },
                       [self](const std::string& id) { return self->FindCurrencyItem(id); }};
}

// Positions are kept, not pointers, so they hold when a vector's storage moves, but a change of
// the entries needs a new call. With the same id at 0 and at 3 the index ends at 3, while both
// entries stay in `items`.
void MarketContent::BuildIndex() {
  itemAt_.clear();
  currencyItemAt_.clear();
  for (std::size_t i = 0; i < items.size(); ++i) itemAt_[items[i].id] = i;
  for (std::size_t i = 0; i < currencyItems.size(); ++i) currencyItemAt_[currencyItems[i].id] = i;
}

std::string MarketLoadResult::ErrorText() const { return LoadErrorsText(errors); }

MarketLoadResult ReadMarketContent(const std::string& text, const std::string& file, const ContentSet& content) {
  MarketLoadResult result;
  MarketDocumentReadResult read = ReadMarketDocument(text, file, content.databases());
  if (!read.ok()) {
    result.errors = std::move(read.errors);
    return result;
  }
  auto market = std::make_shared<MarketContent>();
  for (const MarketItemRecord& item : read.document->marketItems) market->items.push_back(MarketOfferOf(item));
  for (const MarketCurrencyItemRecord& item : read.document->marketCurrencyItems)
    market->currencyItems.push_back(MarketOfferOf(item));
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
