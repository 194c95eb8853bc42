/*
 * Holds the market catalogue, answers lookups and listings from it, and turns an entry's purchase
 * into a transaction request. Reading copies the document's records into two vectors in content
 * order, then OnEnable indexes them by identifier, and the finished catalogue is installed as the
 * current world's. The lookups and listings hand out raw pointers into those vectors, so they hold
 * only while that catalogue lives and its vectors stay unchanged. A purchase maps the payment
 * method to a currency, reports it to an optional recording hook and sends the entry's identifier,
 * or fails at once when the method has no currency.
 */
#include "ui/market/market_database.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <utility>

#include "client/playerdata/operations/transaction_operation.h"
#include "content/items/weapons.h"
#include "content/localization/localization_message_center.h"
#include "engine/core/world_local.h"
#include "foundation/list_extension.h"
#include "ui/market/market_services.h"

namespace Korvane {

namespace {

// One slot per world. The slot shares ownership, so a catalogue also held elsewhere outlives its
// replacement here.
engine::WorldLocal<std::shared_ptr<const MarketDatabase>> installed;

// Builds a random identifier in the 8-4-4-4-12 layout of a version 4 UUID: 36 characters plus the
// terminator fill the 37-byte buffer.
std::string NewGuidText() {
  std::random_device device;
  std::mt19937_64 random(device());
  const std::uint64_t high = random(), low = random();
  char text[37];
  // The masks make room for the fixed bits before they are set: low twelve bits 0xabc become 4abc
  // (version 4), and a fourth group of 0xffff is cut to 0x3fff and becomes bfff (variant 8 to b).
  std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(high >> 32),
                static_cast<unsigned>((high >> 16) & 0xFFFF), static_cast<unsigned>((high & 0x0FFF) | 0x4000),
                static_cast<unsigned>(((low >> 48) & 0x3FFF) | 0x8000),
                static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFULL));
  return text;
}

// Answers before the caller's Purchase returns, so the callback must cope with running inside that
// call. An empty callback is skipped.
void NotAvailable(const SuccessCallback& callback) {
  if (callback) callback(false, std::string("Not available"));
}

// Takes the list by value so that callers can move theirs in. Without shuffle the content order is
// kept.
template <class T>
std::vector<const T*> Shuffled(std::vector<const T*> list, bool shuffle) {
  if (shuffle) QeUtility::ListExtension::Shuffle(list);
  return list;
}

}  // namespace

// A null item gives false, since dynamic_cast of a null pointer is null.
bool IsPlaceholderGood(const ItemSystem::Item* item) { return dynamic_cast<const DummyItem*>(item) != nullptr; }

// ---- entries ---------------------------------------------------------------------------------

MarketItemBase::MarketItemBase() { id = NewGuidText(); }

// Translates anew on each call, so a changed language shows at once. The returned reference is to
// the entry's own cache, which the next call overwrites; copy it to keep a text.
const std::string& MarketItemBase::name() const {
  _name = LocalizationMessageCenter::GetTermTranslation(nameKey);
  if (_name.empty()) _name = nameKey;
  return _name;
}

void MarketItemBase::Purchase(PurchaseMethod, SuccessCallback callback) const { NotAvailable(callback); }

// Goes through the default base constructor, so the entry gets a fresh identifier; entries built
// from a record skip that step.
MarketItem::MarketItem(std::string key, MarketItemCategory itemCategory) {
  nameKey = std::move(key);
  category = itemCategory;
}

const ItemSystem::Item* MarketItem::mainItem() const {
  return transactionItems.empty() ? nullptr : transactionItems.front().item.item;
}

void MarketItem::Purchase(PurchaseMethod method, SuccessCallback callback) const {
  InGameTransactionCurrency currency = InGameTransactionCurrency::Unclassified;
  switch (method) {
    case PurchaseMethod::Diamond: currency = InGameTransactionCurrency::Diamond; break;
    case PurchaseMethod::Coin: currency = InGameTransactionCurrency::Coin; break;
    case PurchaseMethod::Medal: currency = InGameTransactionCurrency::Medal; break;
    // The qualified call picks the base version directly; a virtual call would come back here
    // without end.
    default: return MarketItemBase::Purchase(method, std::move(callback));
  }
  // The hook runs before the request is sent, so it sees attempts, including those refused later.
  if (const auto& record = MarketServices::Get().recordPurchaseMarketItem) record(*this, currency);
  TransactionOperation::InitiateMarketItemTransaction(id, currency, std::move(callback));
}

MarketCurrencyItem::MarketCurrencyItem(std::string key) { nameKey = std::move(key); }

void MarketCurrencyItem::Purchase(PurchaseMethod method, SuccessCallback callback) const {
  InGameTransactionCurrency currency = InGameTransactionCurrency::Unclassified;
  switch (method) {
    case PurchaseMethod::Coin: currency = InGameTransactionCurrency::Coin; break;
    case PurchaseMethod::Diamond: currency = InGameTransactionCurrency::Diamond; break;
    // Medal has no case here, so it ends in this branch, before the hook and the request.
    default: return MarketItemBase::Purchase(method, std::move(callback));
  }
  if (const auto& record = MarketServices::Get().recordPurchaseMarketCurrencyItem) record(*this, currency);
  TransactionOperation::InitiateMarketCurrencyItemTransaction(id, currency, std::move(callback));
}

// ---- the catalogue ---------------------------------------------------------------------------

const MarketDatabase* MarketDatabase::instance() { return installed.Get().get(); }
// Replacing or uninstalling drops this world's share of the old catalogue. If that was the last
// one, pointers taken from instance() or from its listings dangle.
void MarketDatabase::Install(std::shared_ptr<const MarketDatabase> database) { installed.Get() = std::move(database); }
void MarketDatabase::Uninstall() { installed.Get().reset(); }

// The maps hold addresses of vector elements, so this must run after the vectors are filled and
// again after any change that moves their elements. Clearing first lets it be repeated without
// stale entries.
void MarketDatabase::OnEnable() {
  marketItemDictionary.clear();
  marketCurrencyItemDictionary.clear();
  for (const MarketItem& item : marketItems) marketItemDictionary[item.id] = &item;
  for (const MarketCurrencyItem& item : marketCurrencyItems) marketCurrencyItemDictionary[item.id] = &item;
}

const MarketItem* MarketDatabase::GetMarketItemByID(const std::string& id) const {
  const auto it = marketItemDictionary.find(id);
  return it == marketItemDictionary.end() ? nullptr : it->second;
}

const MarketCurrencyItem* MarketDatabase::GetMarketCurrencyItemByID(const std::string& id) const {
  const auto it = marketCurrencyItemDictionary.find(id);
  return it == marketCurrencyItemDictionary.end() ? nullptr : it->second;
}

// Scans the vector because no map is kept by key. Unlike the identifier lookups, the first of
// several equal keys wins; availability is not checked.
const MarketItem* MarketDatabase::GetMarketItemByKey(const std::string& key) const {
  for (const MarketItem& item : marketItems)
    if (item.nameKey == key) return &item;
  return nullptr;
}

std::vector<const MarketItem*> MarketDatabase::GetMarketItems() const {
  std::vector<const MarketItem*> list;
  for (const MarketItem& item : marketItems)
    if (item.available) list.push_back(&item);
  return list;
}

std::vector<const MarketItem*> MarketDatabase::GetMarketItems(MarketItemCategory category) const {
  std::vector<const MarketItem*> list;
  for (const MarketItem& item : marketItems)
    if (item.available && item.category == category) list.push_back(&item);
  return list;
}

std::vector<const MarketCurrencyItem*> MarketDatabase::GetCurrencyItems() const {
  std::vector<const MarketCurrencyItem*> list;
  for (const MarketCurrencyItem& item : marketCurrencyItems)
    if (item.available) list.push_back(&item);
  return list;
}

// An empty filter accepts every recommended item; a given one is asked only about recommended
// items.
std::vector<const MarketItem*> MarketDatabase::GetPromotedMarketItems(const ItemFilter& filter, bool shuffle) const {
  std::vector<const MarketItem*> list;
  for (const MarketItem& item : marketItems)
    if (item.specialSaleInfo.isRecommended && (!filter || filter(item))) list.push_back(&item);
  return Shuffled(std::move(list), shuffle);
}

std::vector<const MarketItem*> MarketDatabase::GetSpecialOfferedMarketItems(const ItemFilter& filter,
                                                                           bool shuffle) const {
  std::vector<const MarketItem*> list;
  for (const MarketItem& item : marketItems)
    if (item.specialSaleInfo.isSpecialOffer && (!filter || filter(item))) list.push_back(&item);
  return Shuffled(std::move(list), shuffle);
}

std::vector<const MarketCurrencyItem*> MarketDatabase::GetPromotedMarketCurrencyItems(bool shuffle) const {
  std::vector<const MarketCurrencyItem*> list;
  for (const MarketCurrencyItem& item : marketCurrencyItems)
    if (item.specialSaleInfo.isRecommended) list.push_back(&item);
  return Shuffled(std::move(list), shuffle);
}

std::vector<const MarketCurrencyItem*> MarketDatabase::GetSpecialOfferedMarketCurrencyItems(bool shuffle) const {
  std::vector<const MarketCurrencyItem*> list;
  for (const MarketCurrencyItem& item : marketCurrencyItems)
    if (item.specialSaleInfo.isSpecialOffer) list.push_back(&item);
  return Shuffled(std::move(list), shuffle);
}

// Looks the identifier up on each call, so a proxy may be made before a catalogue is installed and
// follows a later replacement. Null means no catalogue or an unknown identifier.
const MarketItem* MarketItemProxy::GetItem() const {
  const MarketDatabase* database = MarketDatabase::instance();
  return database ? database->GetMarketItemByID(id) : nullptr;
}

const MarketCurrencyItem* MarketCurrencyItemProxy::GetItem() const {
  const MarketDatabase* database = MarketDatabase::instance();
  return database ? database->GetMarketCurrencyItemByID(id) : nullptr;
}

// ---- reading ---------------------------------------------------------------------------------

std::string MarketDatabaseLoadResult::ErrorText() const { return LoadErrorsText(errors); }

MarketDatabaseLoadResult ReadMarketDatabase(const std::string& text, const std::string& file,
                                            const ItemDatabases& databases) {
  MarketDatabaseLoadResult result;
  MarketDocumentReadResult read = ReadMarketDocument(text, file, databases);
  if (!read.ok()) {
    // The database stays null here, which is what makes ok() false.
    result.errors = std::move(read.errors);
    return result;
  }
  auto database = std::make_shared<MarketDatabase>();
  for (const MarketItemRecord& record : read.document->marketItems) database->marketItems.emplace_back(record);
  for (const MarketCurrencyItemRecord& record : read.document->marketCurrencyItems)
    database->marketCurrencyItems.emplace_back(record);
  // Indexed last: a growing vector may move its elements, which would leave the maps with dead
  // addresses.
  database->OnEnable();
  result.database = std::move(database);
  return result;
}

MarketDatabaseLoadResult LoadMarketDatabase(const DocumentSource& source, const ItemDatabases& databases) {
  std::string text, error;
  const std::string file = DocumentSource::FileName("marketdatabase", "MarketDatabase");
  if (!source.Load("marketdatabase", "MarketDatabase", text, error)) {
    MarketDatabaseLoadResult result;
    // The field is left empty because the whole document failed to load, not one value in it.
    result.errors.push_back({file, "", error});
    return result;
  }
  return ReadMarketDatabase(text, file, databases);
}

}  // namespace Korvane
