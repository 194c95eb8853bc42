#pragma once
// The market document the master sells from: every market item and currency item of the
// content, indexed by identifier (a later entry with the same identifier replaces an
// earlier one). Read strictly: an unknown key, a wrong kind, an item or battle pass that
// the content does not hold is a load error naming the field, and nothing is for sale.
//
//   auto market = LoadMarketContent(folder / "marketdatabase" / "MarketDatabase.json", *content);
//   if (!market.ok()) ... market.ErrorText() ...
//   economy->Catalog() = market.content->Catalog();

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "content/items/content_reader.h"
#include "gameops/economy_ops_module.h"
#include "gameops/economy_rules.h"

namespace Korvane {
struct ContentSet;
}

namespace Korvane::GameOps {

class MarketContent : public std::enable_shared_from_this<MarketContent> {
 public:
  std::vector<MarketOffer> items;
  std::vector<MarketCurrencyOffer> currencyItems;

  // Null for an identifier the document does not hold.
  const MarketOffer* FindItem(const std::string& id) const;
  const MarketCurrencyOffer* FindCurrencyItem(const std::string& id) const;
  // Lookups that keep this content alive.
  MarketCatalog Catalog() const;

  void BuildIndex();

 private:
  std::unordered_map<std::string, std::size_t> itemAt_, currencyItemAt_;
};

struct MarketLoadResult {
  std::shared_ptr<const MarketContent> content;  // null when any error was found
  std::vector<LoadError> errors;
  bool ok() const { return content != nullptr; }
  std::string ErrorText() const;
};

MarketLoadResult LoadMarketContent(const std::filesystem::path& file, const ContentSet& content);
// The same from the document's text; `file` names it in the errors.
MarketLoadResult ReadMarketContent(const std::string& text, const std::string& file, const ContentSet& content);

}  // namespace Korvane::GameOps
