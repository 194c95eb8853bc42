#pragma once
// The market catalogue on the phone: every market item (goods for diamonds, coins or medals)
// and every currency item (an amount of a currency for another currency), read once from the
// content's market document and reached through MarketDatabase::instance() for the life of
// the world.
//
//   auto loaded = Korvane::LoadMarketDatabase(source, content.databases());
//   if (loaded.ok()) Korvane::MarketDatabase::Install(loaded.database);
//
// Reading is the content's market document reader, strict like every content document: an
// unknown key, a wrong kind or an item the content does not hold is an error naming its
// field, and nothing is installed.
// Lookups by identifier take the last entry of an identifier; the listings by category keep
// every entry in content order and leave out the unavailable ones, while the promoted and
// special-offer lists do not look at availability.
//
// Each entry starts its own purchase: the method maps to the transaction currency byte and
// the request goes to the master (5400 for a market item, 5401 for a currency item). The
// phone never changes a balance itself: the master's player-data push does. Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "client/playerdata/operations/player_operations.h"
#include "content/items/content_reader.h"
#include "content/items/currency.h"
#include "content/items/databases.h"
#include "content/items/item.h"
#include "content/items/market_document.h"
#include "content/items/progression.h"
#include "playerdata/transactions.h"

namespace Korvane {

// The buyer's choice of payment.
enum class PurchaseMethod : int32_t { Diamond = 1, Coin = 2, Medal = 3 };

// Whether a good is a placeholder the screens skip when they list goods or test ownership.
bool IsPlaceholderGood(const ItemSystem::Item* item);

class MarketItemBase : public MarketEntryRecord {
 public:
  MarketItemBase();  // a fresh GUID as identifier, which the content replaces
  virtual ~MarketItemBase() = default;

  // The translation of nameKey; nameKey itself when that is empty.
  const std::string& name() const;
  // The base form: no such purchase, failure "Not available" at once.
  virtual void Purchase(PurchaseMethod method, SuccessCallback callback) const;

 protected:
  explicit MarketItemBase(const MarketEntryRecord& record) : MarketEntryRecord(record) {}
  MarketItemBase(const MarketItemBase&) = default;
  MarketItemBase& operator=(const MarketItemBase&) = default;

 private:
  mutable std::string _name;
};

class MarketItem final : public MarketItemBase, public MarketItemTerms {
 public:
  MarketItem() = default;
  MarketItem(std::string nameKey, MarketItemCategory category);
  explicit MarketItem(const MarketItemRecord& record) : MarketItemBase(record), MarketItemTerms(record) {}
  MarketItem(const MarketItem&) = default;
  MarketItem& operator=(const MarketItem&) = default;

  // The first good, or none for an entry without goods.
  const ItemSystem::Item* mainItem() const;
  // Diamond 0, coin 1, medal 2 through 5400; any other method fails with "Not available".
  void Purchase(PurchaseMethod method, SuccessCallback callback) const override;
};

class MarketCurrencyItem final : public MarketItemBase, public MarketCurrencyTerms {
 public:
  MarketCurrencyItem() = default;
  explicit MarketCurrencyItem(std::string nameKey);
  explicit MarketCurrencyItem(const MarketCurrencyItemRecord& record)
      : MarketItemBase(record), MarketCurrencyTerms(record) {}
  MarketCurrencyItem(const MarketCurrencyItem&) = default;
  MarketCurrencyItem& operator=(const MarketCurrencyItem&) = default;

  // Diamond or coin through 5401; medals and anything else fail with "Not available".
  void Purchase(PurchaseMethod method, SuccessCallback callback) const override;
};

class MarketDatabase {
 public:
  using ItemFilter = std::function<bool(const MarketItem&)>;

  std::vector<MarketItem> marketItems;
  std::vector<MarketCurrencyItem> marketCurrencyItems;
  std::unordered_map<std::string, const MarketItem*> marketItemDictionary;
  std::unordered_map<std::string, const MarketCurrencyItem*> marketCurrencyItemDictionary;

  // The world's catalogue, none before one is installed.
  static const MarketDatabase* instance();
  static void Install(std::shared_ptr<const MarketDatabase> database);
  static void Uninstall();

  // Builds the identifier maps; a later entry of an identifier replaces an earlier one.
  void OnEnable();

  const MarketItem* GetMarketItemByID(const std::string& id) const;
  const MarketCurrencyItem* GetMarketCurrencyItemByID(const std::string& id) const;
  // The first market item in content order whose nameKey is `key`.
  const MarketItem* GetMarketItemByKey(const std::string& key) const;
  std::vector<const MarketItem*> GetMarketItems() const;
  std::vector<const MarketItem*> GetMarketItems(MarketItemCategory category) const;
  std::vector<const MarketCurrencyItem*> GetCurrencyItems() const;
  std::vector<const MarketItem*> GetPromotedMarketItems(const ItemFilter& filter, bool shuffle) const;
  std::vector<const MarketItem*> GetSpecialOfferedMarketItems(const ItemFilter& filter, bool shuffle) const;
  std::vector<const MarketCurrencyItem*> GetPromotedMarketCurrencyItems(bool shuffle) const;
  std::vector<const MarketCurrencyItem*> GetSpecialOfferedMarketCurrencyItems(bool shuffle) const;
};

struct MarketItemProxy {
  std::string id;
  const MarketItem* GetItem() const;
};
struct MarketCurrencyItemProxy {
  std::string id;
  const MarketCurrencyItem* GetItem() const;
};

struct MarketDatabaseLoadResult {
  std::shared_ptr<MarketDatabase> database;  // null when any error was found
  std::vector<LoadError> errors;
  bool ok() const { return database != nullptr; }
  std::string ErrorText() const;
};

// The document's text; `file` names it in the errors.
MarketDatabaseLoadResult ReadMarketDatabase(const std::string& text, const std::string& file,
                                            const ItemDatabases& databases);
// "marketdatabase/MarketDatabase" of the source.
MarketDatabaseLoadResult LoadMarketDatabase(const DocumentSource& source, const ItemDatabases& databases);

}  // namespace Korvane
