// The market document: data/'s document loads and sells through the economy's handlers;
// lookups follow the document (a repeated identifier names the later entry); a document with
// a fault is refused whole, naming the field.

#include <gtest/gtest.h>

#include "game_ops_fixture.h"
#include "gameops/economy_ops_module.h"
#include "gameops/market_catalog.h"
#include "playerdata/transactions.h"

namespace Korvane::GameOps::Testing {
namespace {

using Vessik::Networking::ResponseStatus;

// Reads a text as a market document under the fixed name "Market.json", which the fault test
// expects back in each error. The content of data/ is passed along because a document refers to
// it, for example by item number.
MarketLoadResult Read(const std::string& text) { return ReadMarketContent(text, "Market.json", *DataContent()); }

TEST(MarketCatalogTest, TheDataFoldersDocumentHoldsItsOffersByIdentifier) {
  // The path comes from a macro set by the build, so the test reads the real document whatever the
  // working directory is. Changing the rifle, pass or ticket offers there means changing the
  // values below.
  const auto market = LoadMarketContent(std::filesystem::path(KORVANE_DATA_DIR) / "marketdatabase" / "MarketDatabase.json",
                                        *DataContent());
  ASSERT_TRUE(market.ok()) << market.ErrorText();
  const MarketOffer* rifle = market.content->FindItem("mi_rifle_200");
  // A missing offer is a null pointer, so the lookups that are read further stop the test here
  // instead of dereferencing it.
  ASSERT_NE(rifle, nullptr);
  EXPECT_EQ(rifle->goods, std::vector<std::uint32_t>{200});
  EXPECT_TRUE(rifle->strictlyAvoidDoubleItem);
  EXPECT_EQ(rifle->diamondNeeded, 120u);
  EXPECT_EQ(rifle->coinNeeded, 3000u);
  const MarketOffer* pass = market.content->FindItem("mi_premium_pass");
  ASSERT_NE(pass, nullptr);
  EXPECT_EQ(pass->battlePassToPurchase, "bp_s1_premium") << "the pass is named by its identifier";
  const MarketCurrencyOffer* tickets = market.content->FindCurrencyItem("mc_tickets_3");
  ASSERT_NE(tickets, nullptr);
  EXPECT_EQ(tickets->saleFor, InGameTransactionCurrency::Coin);
  EXPECT_TRUE(tickets->hasBonus);
  EXPECT_EQ(tickets->bonus.arenaTicketAmount, 1u);
  EXPECT_EQ(market.content->FindItem("mc_tickets_3"), nullptr) << "items and currency items are apart";
  EXPECT_EQ(market.content->FindCurrencyItem("nothing"), nullptr);
}

// The currency entry gives saleFor as the number 3 instead of a name, and it must come out as
// Medal.
TEST(MarketCatalogTest, ARepeatedIdentifierNamesTheLaterEntryAndMedalsAreThree) {
  const auto market = Read(R"({"marketItems": [
      {"id": "a", "saleInfo": {"coinNeeded": 1}}, {"id": "a", "saleInfo": {"coinNeeded": 2}}],
    "marketCurrencyItems": [{"id": "m", "saleInfo": {"saleFor": 3, "amount": 4}}]})");
  ASSERT_TRUE(market.ok()) << market.ErrorText();
  // Both entries stay in the list; just the lookup settles on the later one, whose price is 2.
  EXPECT_EQ(market.content->items.size(), 2u);
  ASSERT_NE(market.content->FindItem("a"), nullptr);
  EXPECT_EQ(market.content->FindItem("a")->coinNeeded, 2u);
  EXPECT_EQ(market.content->FindCurrencyItem("m")->saleFor, InGameTransactionCurrency::Medal);
}

// Each document has a single fault, and the expected field is its full path with array indexes,
// such as marketItems[0].transactionItems[0].item. The last one is cut off in the middle of the
// JSON, so there is no field to name and the path is empty.
TEST(MarketCatalogTest, ADocumentWithAFaultIsRefusedNamingTheField) {
  const struct {
    const char* document;
    const char* field;
  } cases[] = {
      {R"({"marketItems": [{"id": "a", "price": 3}]})", "marketItems[0].price"},
      {R"({"marketItems": [{"id": "a", "transactionItems": [{"item": 99999}]}]})", "marketItems[0].transactionItems[0].item"},
      {R"({"marketItems": [{"id": "a", "requiredItems": ["x"]}]})", "marketItems[0].requiredItems[0]"},
      {R"({"marketItems": [{"id": "a", "battlePassToPurchase": 200}]})", "marketItems[0].battlePassToPurchase"},
      {R"({"marketItems": [{"id": "a", "category": 8}]})", "marketItems[0].category"},
      {R"({"marketItems": [{"id": "a", "saleInfo": {"coinNeeded": -5}}]})", "marketItems[0].saleInfo.coinNeeded"},
      {R"({"marketItems": [{"nameKey": "no id"}]})", "marketItems[0].id"},
      {R"({"marketCurrencyItems": [{"id": "m", "saleInfo": {"saleFor": "Steel"}}]})", "marketCurrencyItems[0].saleInfo.saleFor"},
      {R"({"marketItems": {"id": "a"}})", "marketItems"},
      {R"({"marketItems": [)", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.document);
    const auto market = Read(c.document);
    EXPECT_FALSE(market.ok());
    // front() on an empty vector is undefined, so the test stops here if no error was reported.
    ASSERT_FALSE(market.errors.empty());
    EXPECT_EQ(market.errors.front().field, c.field) << market.ErrorText();
    EXPECT_EQ(market.errors.front().file, "Market.json");
  }
}

TEST(MarketCatalogTest, TheLoadedDocumentSellsThroughTheEconomysHandlers) {
  GameOpsFixture game;
  // Taken by reference: a copy of the module would leave the handlers selling from their old
  // catalog.
  auto& economy = *game.core->Server()->GetModule<EconomyOpsModule>();
  const auto market = LoadMarketContent(std::filesystem::path(KORVANE_DATA_DIR) / "marketdatabase" / "MarketDatabase.json",
                                        *DataContent());
  ASSERT_TRUE(market.ok()) << market.ErrorText();
  // The catalog must be in place before the purchase below, since the handler looks the offer up
  // by identifier.
  economy.Catalog() = market.content->Catalog();
  Client& ann = game.SignedIn("ann");
  game.core->Store().Update("ann", [](PlayerData& record) {
    // The balances are set to known values so the price can be read from the result: 60 diamonds
    // become 10 and 0 coins become 5000, so the offer costs 50 diamonds and pays 5000 coins.
    record.CurrencyData->Diamond = 60;
    record.CurrencyData->Coin = 0;
    return RecordChange{CurrencyPart, true};
  });
  MarketCurrencyItemTransactionPacket coins;
  coins.marketCurrencyItemID = "mc_coins_5000";
  coins.transactionCurrency = InGameTransactionCurrency::Diamond;
  const Answer bought = game.Ask(ann, 5401, coins.ToBytes());
  EXPECT_EQ(bought.status, ResponseStatus::Success) << bought.Text();
  // Read back through the store instead of from the answer, so the purchase must really have
  // reached the record.
  const PlayerData after = game.Stored("ann");
  EXPECT_EQ(after.CurrencyData->Diamond, 10u);
  EXPECT_EQ(after.CurrencyData->Coin, 5000u);
  // The same packet with an unknown identifier must fail; the 10 diamonds left play no part in the
  // case.
  coins.marketCurrencyItemID = "mc_unknown";
  EXPECT_EQ(game.Ask(ann, 5401, coins.ToBytes()).status, ResponseStatus::Failed);
}

}  // namespace
}  // namespace Korvane::GameOps::Testing
