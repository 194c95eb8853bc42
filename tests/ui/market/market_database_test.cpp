// The catalogue: reading it from the content, its lookups and listings, and the purchases
// its entries start without a master.

#include <optional>
#include <string>
#include <utility>

#include "content/items/content_reader.h"
#include "engine/testing/driver.h"
#include "market_test_support.h"

namespace marketdatabasetest {
namespace {

using namespace Korvane;

class Catalogue : public ::testing::Test {
 protected:
  void SetUp() override { Testing::GameContent().Install(); }
  // Runs after every test, also those that install no catalogue of their own, and removes the
  // catalogue before the content it refers to.
  void TearDown() override {
    MarketDatabase::Uninstall();
    Testing::GameContent().Uninstall();
  }
  engine::testing::Driver d;
};

TEST_F(Catalogue, TheContentsDocumentReadsAgainstTheGamesItemsAndIndexesItsEntries) {
  // Reads the game's real data folder rather than a test catalogue, so the ids and prices below
  // are tied to that content and have to change along with it.
  FolderDocumentSource source(KORVANE_DATA_DIR);
  const auto loaded = LoadMarketDatabase(source, Testing::GameContent().databases());
  ASSERT_TRUE(loaded.ok()) << loaded.ErrorText();
  // The lookups and the proxies work on the installed catalogue; loading alone does not make it
  // the current one.
  MarketDatabase::Install(loaded.database);
  const MarketDatabase* market = MarketDatabase::instance();
  ASSERT_NE(market, nullptr);
  const MarketItem* rifle = market->GetMarketItemByID("mi_rifle_200");
  ASSERT_NE(rifle, nullptr);
  EXPECT_EQ(rifle->category, MarketItemCategory::PrimaryWeapon);
  ASSERT_NE(rifle->mainItem(), nullptr);
  EXPECT_EQ(rifle->mainItem()->GetID(), 200u);
  EXPECT_EQ(rifle->saleInfo.coinNeeded, 3000u);
  const MarketItem* pass = market->GetMarketItemByID("mi_premium_pass");
  ASSERT_NE(pass, nullptr);
  // A battle pass entry sells no item of its own, so code that uses mainItem() has to expect null
  // for an entry that is otherwise valid.
  EXPECT_NE(pass->battlePassToPurchase.item, nullptr);
  EXPECT_EQ(pass->mainItem(), nullptr) << "an entry without goods";
  const MarketCurrencyItem* coins = market->GetMarketCurrencyItemByID("mc_coins_5000");
  ASSERT_NE(coins, nullptr);
  EXPECT_EQ(coins->saleInfo.saleFor, SaleFor::Diamond);
  EXPECT_EQ(coins->saleInfo.amount, 50u);
  // A proxy holds just an id and resolves it through the installed catalogue. It must yield the
  // very same entry as the direct lookup, and null for an id that is not there.
  EXPECT_EQ(MarketItemProxy{"mi_vest_401"}.GetItem(), market->GetMarketItemByID("mi_vest_401"));
  EXPECT_EQ(MarketCurrencyItemProxy{"mc_tickets_3"}.GetItem(), market->GetMarketCurrencyItemByID("mc_tickets_3"));
  EXPECT_EQ(MarketItemProxy{"nothing"}.GetItem(), nullptr);
}

TEST_F(Catalogue, LaterDuplicatesWinLookupsWhileListingsKeepEveryAvailableEntryInContentOrder) {
  // Built for collisions: two entries share the id "twin", the first of them shares its name key
  // with the vest, and "gone" and "c1" are promoted although unavailable. The currency entries
  // give saleFor once by name and once by number, and both forms have to be read.
  const MarketDatabase* market = markettest::InstallCatalogue(R"({
    "marketItems": [
      {"id": "twin", "nameKey": "FIRST", "category": "Helmet", "transactionItems": [{"item": 410}]},
      {"id": "gone", "nameKey": "GONE", "category": "Helmet", "available": false,
       "transactionItems": [{"item": 411}], "specialSaleInfo": {"isRecommended": true, "isSpecialOffer": true}},
      {"id": "twin", "nameKey": "SECOND", "category": "Helmet", "transactionItems": [{"item": 411}]},
      {"id": "vest", "nameKey": "FIRST", "category": "Vest", "transactionItems": [{"item": 401}],
       "specialSaleInfo": {"isRecommended": true}}
    ],
    "marketCurrencyItems": [
      {"id": "c1", "nameKey": "C1", "available": false, "specialSaleInfo": {"isRecommended": true},
       "saleInfo": {"saleFor": "Medal", "amount": 3}},
      {"id": "c2", "nameKey": "C2", "saleInfo": {"saleFor": 1, "amount": 7}}
    ]
  })");
  ASSERT_NE(market, nullptr);
  EXPECT_EQ(market->GetMarketItemByID("twin")->nameKey, "SECOND");
  // Both twins are listed, in content order, although the id leads to the second alone. The
  // unavailable helmet is left out, hence two and not three.
  const auto helmets = market->GetMarketItems(MarketItemCategory::Helmet);
  ASSERT_EQ(helmets.size(), 2u);
  EXPECT_EQ(helmets[0]->nameKey, "FIRST");
  EXPECT_EQ(helmets[1]->nameKey, "SECOND");
  // Four entries less the unavailable one.
  EXPECT_EQ(market->GetMarketItems().size(), 3u);
  // Keys follow the opposite rule to ids: the first entry wins. "FIRST" belongs to a helmet and to
  // the vest, and the helmet comes earlier in the document.
  EXPECT_EQ(market->GetMarketItemByKey("FIRST")->category, MarketItemCategory::Helmet) << "the first of a shared key";
  EXPECT_EQ(market->GetMarketItemByKey("NONE"), nullptr);

  // Unavailable: out of the listings, still promoted and found.
  ASSERT_NE(market->GetMarketItemByID("gone"), nullptr);
  EXPECT_NE(market->GetMarketItemByKey("GONE"), nullptr);
  // A null filter accepts everything. The unavailable entry counts here, so a caller that wants to
  // sell what is promoted has to look at availability itself.
  const auto promoted = market->GetPromotedMarketItems(nullptr, false);
  ASSERT_EQ(promoted.size(), 2u);
  EXPECT_EQ(promoted[0]->id, "gone");
  // The filter removes "gone", a helmet, and keeps the vest.
  const auto filtered =
      market->GetPromotedMarketItems([](const MarketItem& item) { return item.category == MarketItemCategory::Vest; }, true);
  ASSERT_EQ(filtered.size(), 1u);
  EXPECT_EQ(filtered[0]->id, "vest");
  EXPECT_EQ(market->GetSpecialOfferedMarketItems(nullptr, true).size(), 1u);
  ASSERT_EQ(market->GetCurrencyItems().size(), 1u);
  EXPECT_EQ(market->GetCurrencyItems()[0]->id, "c2");
  EXPECT_EQ(market->GetCurrencyItems()[0]->saleInfo.saleFor, SaleFor::Coin);
  // The single promoted entry is the unavailable c1, while the listing above holds just c2.
  ASSERT_EQ(market->GetPromotedMarketCurrencyItems(false).size(), 1u);
  EXPECT_EQ(market->GetMarketCurrencyItemByID("c1")->saleInfo.saleFor, SaleFor::Medal);
}

TEST_F(Catalogue, ANameWithoutTranslationIsItsKeyAndNewEntriesHaveFreshIdentifiers) {
  LocalizationTable::instance().SetTerm("MARKET_KNOWN", {"Known Rifle"});
  MarketItem known("MARKET_KNOWN", MarketItemCategory::PrimaryWeapon);
  MarketItem unknown("MARKET_NO_SUCH_TERM", MarketItemCategory::PrimaryWeapon);
  EXPECT_EQ(known.name(), "Known Rifle");
  EXPECT_EQ(unknown.name(), "MARKET_NO_SUCH_TERM");
  // An empty translation counts as none, so an entry never shows up with a blank name.
  LocalizationTable::instance().SetTerm("MARKET_EMPTY", {""});
  EXPECT_EQ(MarketCurrencyItem("MARKET_EMPTY").name(), "MARKET_EMPTY");
  // Entries created in code get their id on construction, and two of them must differ because
  // lookups go by id.
  EXPECT_EQ(known.id.size(), 36u);
  EXPECT_NE(known.id, unknown.id);
  EXPECT_TRUE(known.available);
  EXPECT_TRUE(known.transactionItems.empty());
}

TEST_F(Catalogue, ADocumentWithAFaultInstallsNothingAndNamesTheField) {
  // The field is the full path to the fault with its list indices, so an author of content can
  // find the entry at once.
  struct Case {
    const char* what;
    const char* document;
    const char* field;
  };
  // Each document has one fault. The unknown item has the right form and fails against the item
  // databases, and the number 2 is refused for saleFor although 1 is read as coins above.
  const Case cases[] = {
      {"unknown category", R"({"marketItems": [{"id": "a", "category": "Hats"}]})", "marketItems[0].category"},
      {"unknown item", R"({"marketItems": [{"id": "a", "transactionItems": [{"item": 99999}]}]})",
       "marketItems[0].transactionItems[0].item"},
      {"no identifier", R"({"marketCurrencyItems": [{"id": ""}]})", "marketCurrencyItems[0].id"},
      {"unknown key", R"({"marketItems": [{"id": "a", "price": 3}]})", "marketItems[0].price"},
      {"wrong kind", R"({"marketItems": [{"id": "a", "unlockLevel": "ten"}]})", "marketItems[0].unlockLevel"},
      {"unknown sale", R"({"marketCurrencyItems": [{"id": "a", "saleInfo": {"saleFor": 2}}]})",
       "marketCurrencyItems[0].saleInfo.saleFor"},
  };
  for (const Case& c : cases) {
    // The text is passed in directly; the file name serves as a label and nothing is opened.
    const auto loaded = ReadMarketDatabase(c.document, "bad.json", Testing::GameContent().databases());
    EXPECT_FALSE(loaded.ok()) << c.what;
    bool named = false;
    // One error with the right path is enough; further errors about the same document do not fail
    // the case.
    for (const auto& error : loaded.errors) named = named || error.field == c.field;
    EXPECT_TRUE(named) << c.what << ": " << loaded.ErrorText();
  }
  // Text that cannot be parsed has no field to name, so the failure alone is checked.
  EXPECT_FALSE(ReadMarketDatabase("{not json", "bad.json", Testing::GameContent().databases()).ok());
}

TEST_F(Catalogue, UnsupportedMethodsFailAtOnceWithoutARequestOrARecord) {
  int recorded = 0;
  // Counts instead of asserting inside the hook, so the test can state afterwards that it was
  // never called.
  MarketServices::Get().recordPurchaseMarketCurrencyItem = [&](const MarketCurrencyItem&, InGameTransactionCurrency) {
    ++recorded;
  };
  MarketCurrencyItem pack("PACK");
  // The optional tells "never answered" from "answered with false". It is read right after the
  // call without a step, so the answer must come from within Purchase.
  std::optional<std::pair<bool, OptionalText>> heard;
  pack.Purchase(PurchaseMethod::Medal, [&](bool ok, const OptionalText& error) { heard = std::pair{ok, error}; });
  ASSERT_TRUE(heard.has_value()) << "answered at once";
  EXPECT_FALSE(heard->first);
  EXPECT_EQ(heard->second, "Not available");
  EXPECT_EQ(recorded, 0);
  // Emptied so that the second purchase cannot pass on the first one's answer.
  heard.reset();
  MarketItem rifle("RIFLE", MarketItemCategory::PrimaryWeapon);
  // A value outside the known methods has to end in the same refusal, not in a request with a
  // currency nobody knows.
  rifle.Purchase(static_cast<PurchaseMethod>(7), [&](bool ok, const OptionalText& error) { heard = std::pair{ok, error}; });
  ASSERT_TRUE(heard.has_value());
  EXPECT_EQ(heard->second, "Not available");
  rifle.Purchase(PurchaseMethod::Medal, nullptr);  // no callback: nothing to answer, no crash
}

}  // namespace
}  // namespace marketdatabasetest
