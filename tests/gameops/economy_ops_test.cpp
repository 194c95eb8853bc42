// The economy family through the master's handlers: each transaction changes the record once
// and a refused one changes nothing; battle, pass, daily and advertisement rewards are
// claimed once; redeem codes work once per account; two connections of one user never
// spend the same money twice.

#include <gtest/gtest.h>

#include <atomic>

#include "game_ops_fixture.h"
#include "gameops/economy_ops_module.h"
#include "gameops/economy_rules.h"
#include "gameops/korvane_op_codes.h"
#include "masterserver/modules/testing/wire_ints.h"
#include "playerdata/transactions.h"

// The offers and amounts below name only the fields they set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace Korvane::GameOps::Testing {
namespace {

using Vessik::MasterServer::Testing::Int32Bytes;
using Vessik::MasterServer::Testing::Int32Of;
using Vessik::Networking::ResponseStatus;

// data/'s content: a new player owns weapon 200 (three upgrade steps, the first 500 coins,
// 5 steel and 20 copper) and equipment 410 (two steps); 500 is an item nobody starts with;
// the pass season S1 sells the free pass "bp_s1_free" and the chargeable "bp_s1_premium".
constexpr std::uint32_t kWeapon = 200;
// The "coat" offer sells this item and the "Spring24" code grants it, so finding it in the
// inventory afterwards shows that the goods arrived.
constexpr std::uint32_t kNotStarting = 131;
// No content may define this id: upgrade and disintegration must answer it with "IR", which the
// tests keep apart from "IU" and "IO", the answers for known items.
constexpr std::uint32_t kNoItem = 99999;
// kPassPush is the one code here that the master sends to a client, so tests collect it with
// Pushes; the others are requests.
constexpr std::int16_t kPurchase = 5400, kPurchaseCurrency = 5401, kUpgrade = 5402, kDisintegrate = 5404,
                       kRedeem = 5405, kBattleReward = 5701, kPassReward = 5705, kPassPush = 5707, kDaily = 7000,
                       kAdRecord = 7010, kAd = 7011, kAdStaminaRecord = 7012, kAdStamina = 7013, kAdTicket = 7016;

// Builds the body for both upgrade and disintegration, which read the same packet; only the op
// code sent with it tells them apart.
Bytes Id(std::uint32_t id) {
  ItemUpgradeTransactionPacket packet;
  packet.itemID = id;
  return packet.ToBytes();
}

// The currency is the client's claim about how it pays. The master checks it against the offer's
// own price, so "coat", priced in coins, answers "IT" when diamonds are named.
Bytes Market(const std::string& id, InGameTransactionCurrency currency) {
  MarketItemTransactionPacket packet;
  packet.marketItemID = id;
  packet.transactionCurrency = currency;
  return packet.ToBytes();
}

Bytes MarketCurrency(const std::string& id, InGameTransactionCurrency currency) {
  MarketCurrencyItemTransactionPacket packet;
  packet.marketCurrencyItemID = id;
  packet.transactionCurrency = currency;
  return packet.ToBytes();
}

// Two overloads share this name: this one builds a redeem request from typed text, the one taking
// an Answer reads back the short refusal text.
Bytes Code(const std::string& code) {
  RedeemCodePacket packet;
  packet.redeemCode = code;
  return packet.ToBytes();
}

// Writes the identifier, then a packed integer. Requests use that integer as the level, while the
// pass tests reuse the helper for the start of an expected push, where the same position holds a
// flag.
Bytes PassLevel(const std::string& pass, std::uint32_t level) {
  engine::NetworkWriter writer;
  writer.Write(pass);
  writer.WritePackedUInt32(level);
  return writer.ToArray();
}

// What a transaction may change, without the clock-driven parts of the record.
struct Holdings {
  // HoldingsOf fills these members by position, so a field added or moved here has to be added or
  // moved there as well; two swapped integers of the same type would still compile.
  std::uint32_t diamond, coin, medal, steel, copper, tickets;
  std::int32_t stamina;
  std::vector<OwnedItemInfo> items;
  std::int64_t vipEndTicks;
  // Compares every member, and the items in their stored order, so a refused transaction that
  // merely reordered the inventory would also count as a change.
  friend bool operator==(const Holdings&, const Holdings&) = default;
};

// Dereferences the currency, rest, inventory and subscription parts without a check, so the record
// passed in must have all four.
Holdings HoldingsOf(const PlayerData& record) {
  const CurrencyData& money = *record.CurrencyData;
  return {money.Diamond, money.Coin,  money.Medal, money.Steel, money.Copper, money.ArenaTicket,
          record.RestData->stamina, record.InventoryData->items, TicksOf(record.VIPSubscriptionData->subscriptionEndTime)};
}

// Takes the whole body as text, with no length prefix or terminator. It is meant for refusals such
// as "NAFF"; a success may carry binary data instead, as the daily reward does with its index.
std::string Code(const Answer& answer) { return std::string(answer.data.begin(), answer.data.end()); }

// Runs a master whose catalog is read from the two maps below, so a test can add an offer simply
// by inserting it. GoogleTest builds a fresh fixture for each test, so balances, offers and the
// clock's shift do not carry over.
class EconomyOpsTest : public ::testing::Test {
 protected:
  EconomyOpsTest() : economy(*game.core->Server()->GetModule<EconomyOpsModule>()) {
    // The module's time is the real time plus a whole number of days, so setting days to 1 moves
    // it 24 hours ahead without waiting.
    economy.SetClock([this] { return std::chrono::system_clock::now() + std::chrono::hours(24) * days.load(); });
    // At 300 coins it can be bought twice from a balance of 700, which lets a test show that
    // ownership, not money, stops the second purchase.
    offers["coat"] = {.id = "coat", .coinNeeded = 300, .goods = {kNotStarting}, .strictlyAvoidDoubleItem = true};
    // Sells a weapon each new player already has. The price is still taken in full and 40 coins
    // are given in place of the item.
    offers["owned"] = {.id = "owned", .diamondNeeded = 5, .goods = {kWeapon}, .enableCompensation = true,
                       .compensationForDiamond = {.coinAmount = 40}};
    // This offer and the three priced at 10 coins below cost far less than the 400 coins held in
    // the refusal test, so "NAV" there cannot come from a lack of money.
    offers["level9"] = {.id = "level9", .unlockLevel = 9, .coinNeeded = 10};
    offers["female"] = {.id = "female", .targetCustomer = TargetCustomer::FemaleOnly, .coinNeeded = 10};
    offers["needs500"] = {.id = "needs500", .requiredItems = {kNotStarting}, .coinNeeded = 10};
    offers["off"] = {.id = "off", .available = false, .coinNeeded = 10};
    offers["vip"] = {.id = "vip", .medalNeeded = 3, .vipSubscriptionInHrs = 24};
    offers["premium"] = {.id = "premium", .diamondNeeded = 50, .battlePassToPurchase = "bp_s1_premium",
                         .avoidDoubleBattlePassPurchase = true};
    // Costs 50 diamonds, yet a player with 4 must get "NAV" and not "NAFF": whether the pass is on
    // sale is judged before the balance.
    offers["old-pass"] = {.id = "old-pass", .diamondNeeded = 50, .battlePassToPurchase = "bp_s0_premium"};
    // The amount is the price, 10 diamonds; the buyer receives 1,000 coins and the bonus of 100,
    // so 1,100 in all.
    packs["coins"] = {.id = "coins", .saleFor = InGameTransactionCurrency::Diamond, .amount = 10,
                      .currencyAmount = {.coinAmount = 1000}, .hasBonus = true, .bonus = {.coinAmount = 100}};
    // Refused with "IT" even when the request names medals, the very currency it is offered for:
    // medals do not pay for currency packs.
    packs["medals"] = {.id = "medals", .saleFor = InGameTransactionCurrency::Medal, .amount = 1};
    // A null result means the offer is unknown and is answered with "IR". The pointer leads into
    // the map itself; std::map keeps its elements in place, so a later insert does not invalidate
    // it, but erasing the offer would.
    economy.Catalog().FindItem = [this](const std::string& id) -> const MarketOffer* {
      const auto found = offers.find(id);
      return found == offers.end() ? nullptr : &found->second;
    };
    economy.Catalog().FindCurrencyItem = [this](const std::string& id) -> const MarketCurrencyOffer* {
      const auto found = packs.find(id);
      return found == packs.end() ? nullptr : &found->second;
    };
  }

  // Replaces the whole currency part rather than adding to it: any currency the caller leaves out
  // becomes 0. Tests depend on this when they check exact balances after a second call.
  void Fund(const std::string& name, CurrencyAmount amount, std::uint32_t characterType = 1) {
    game.core->Store().Update(name, [&](PlayerData& record) {
      *record.CurrencyData = CurrencyData{};
      record.CurrencyData->Diamond = amount.diamondAmount;
      record.CurrencyData->Coin = amount.coinAmount;
      record.CurrencyData->Medal = amount.medalAmount;
      record.CurrencyData->Steel = amount.steelAmount;
      record.CurrencyData->Copper = amount.copperAmount;
      record.CharacterType = static_cast<CharacterType>(characterType);
      return RecordChange{CurrencyPart, true};
    });
  }

  std::uint32_t LevelOf(const std::string& name, std::uint32_t item) {
    return game.Stored(name).InventoryData->GetItemLevel(item);
  }

  // Must stay declared before economy, because members are initialised in declaration order and
  // that reference is obtained through the running server.
  GameOpsFixture game;
  EconomyOpsModule& economy;
  // Atomic because the clock callback reads it while the master handles requests, and a test may
  // change it in between.
  std::atomic<int> days{0};
  std::map<std::string, MarketOffer> offers;
  std::map<std::string, MarketCurrencyOffer> packs;
};

// Every refusal leaves the record as it was.
TEST_F(EconomyOpsTest, RefusedTransactionsAnswerTheirCodesAndChangeNothing) {
  // Status and message go together: Invalid with "IM" is for a body refused for its form, such as
  // missing or extra bytes or a text of 65 bytes, while Failed carries the code of the rule that
  // was not met.
  struct Case {
    const char* what;
    std::int16_t code;
    Bytes body;
    ResponseStatus status;
    const char* message;
  };
  const Bytes truncated = {0, 0, 0};
  const Case cases[] = {
      {"upgrade of an unknown item", kUpgrade, Id(kNoItem), ResponseStatus::Failed, "IR"},
      {"upgrade of an item that is not upgradable", kUpgrade, Id(1), ResponseStatus::Failed, "IR"},
      {"upgrade of an item not owned", kUpgrade, Id(201), ResponseStatus::Failed, "IU"},
      {"upgrade not affordable", kUpgrade, Id(kWeapon), ResponseStatus::Failed, "NAFF"},
      {"upgrade with a short body", kUpgrade, truncated, ResponseStatus::Invalid, "IM"},
      {"disintegration at level 0", kDisintegrate, Id(kWeapon), ResponseStatus::Failed, "IO"},
      {"disintegration of an item not owned", kDisintegrate, Id(201), ResponseStatus::Failed, "IO"},
      {"disintegration of an unknown item", kDisintegrate, Id(kNoItem), ResponseStatus::Failed, "IR"},
      {"purchase of an unknown offer", kPurchase, Market("nothing", InGameTransactionCurrency::Coin),
       ResponseStatus::Failed, "IR"},
      {"purchase in a currency it is not sold for", kPurchase, Market("coat", InGameTransactionCurrency::Diamond),
       ResponseStatus::Failed, "IT"},
      {"purchase in no currency", kPurchase, Market("coat", InGameTransactionCurrency::Unclassified),
       ResponseStatus::Failed, "IT"},
      {"purchase not affordable", kPurchase, Market("owned", InGameTransactionCurrency::Diamond), ResponseStatus::Failed,
       "NAFF"},
      {"purchase below the unlock level", kPurchase, Market("level9", InGameTransactionCurrency::Coin),
       ResponseStatus::Failed, "NAV"},
      {"purchase for the other character", kPurchase, Market("female", InGameTransactionCurrency::Coin),
       ResponseStatus::Failed, "NAV"},
      {"purchase without its required item", kPurchase, Market("needs500", InGameTransactionCurrency::Coin),
       ResponseStatus::Failed, "NAV"},
      {"purchase of an unavailable offer", kPurchase, Market("off", InGameTransactionCurrency::Coin),
       ResponseStatus::Failed, "NAV"},
      {"purchase of another season's pass", kPurchase, Market("old-pass", InGameTransactionCurrency::Diamond),
       ResponseStatus::Failed, "NAV"},
      {"purchase with an empty id", kPurchase, Market("", InGameTransactionCurrency::Coin), ResponseStatus::Invalid, "IM"},
      {"purchase with a 65-byte id", kPurchase, Market(std::string(65, 'a'), InGameTransactionCurrency::Coin),
       ResponseStatus::Invalid, "IM"},
      {"currency pack for the wrong currency", kPurchaseCurrency, MarketCurrency("coins", InGameTransactionCurrency::Coin),
       ResponseStatus::Failed, "IT"},
      {"currency pack for medals", kPurchaseCurrency, MarketCurrency("medals", InGameTransactionCurrency::Medal),
       ResponseStatus::Failed, "IT"},
      {"unknown redeem code", kRedeem, Code("NOPE"), ResponseStatus::Failed, "ICP"},
      {"blank redeem code", kRedeem, Code("   "), ResponseStatus::Invalid, "IM"},
      {"redeem code of 65 bytes", kRedeem, Code(std::string(65, 'A')), ResponseStatus::Invalid, "IM"},
      {"battle reward above the battle level", kBattleReward, Int32Bytes(2), ResponseStatus::Failed, "IR"},
      {"battle reward of level 0", kBattleReward, Int32Bytes(0), ResponseStatus::Failed, "IR"},
      {"battle reward of a negative level", kBattleReward, Int32Bytes(-1), ResponseStatus::Failed, "IR"},
      {"battle reward of a huge level", kBattleReward, Int32Bytes(INT32_MAX), ResponseStatus::Failed, "IR"},
      {"pass reward of an unbought pass", kPassReward, PassLevel("bp_s1_premium", 1), ResponseStatus::Failed, "NP"},
      {"pass reward of an unknown pass", kPassReward, PassLevel("bp_s9", 1), ResponseStatus::Failed, "IR"},
      {"pass reward above the pass level", kPassReward, PassLevel("bp_s1_free", 2), ResponseStatus::Failed, "IR"},
      {"pass reward with bytes left over", kPassReward, [] { Bytes b = PassLevel("bp_s1_free", 1); b.push_back(0); return b; }(),
       ResponseStatus::Invalid, "IM"},
      {"daily reward with a body", kDaily, Int32Bytes(1), ResponseStatus::Invalid, "IM"},
  };
  Client& ann = game.SignedIn("ann");
  // Chosen to fall just short: 4 diamonds against the 5 that "owned" costs, and 400 coins against
  // the 500 of the weapon's first step, while still covering the 10-coin offers.
  Fund("ann", {.diamondAmount = 4, .coinAmount = 400});
  // Taken once, after funding, so each case is compared with the same starting point and a change
  // made by one case also fails those after it.
  const Holdings before = HoldingsOf(game.Stored("ann"));
  // The cases share one account, so the limit on failed redeem codes applies across them. Five
  // failures lock further tries with "PTAL"; the table holds three such cases, which leaves little
  // room for more.
  for (const Case& c : cases) {
    const Answer answer = game.Ask(ann, c.code, c.body);
    EXPECT_EQ(answer.status, c.status) << c.what;
    EXPECT_EQ(Code(answer), c.message) << c.what;
    EXPECT_EQ(HoldingsOf(game.Stored("ann")), before) << c.what;
  }
}

TEST_F(EconomyOpsTest, AnUpgradePaysItsStepAndRaisesTheLevelOnceUntilTheLast) {
  Client& ann = game.SignedIn("ann");
  // Requested before the upgrade, so that the push it causes is collected.
  auto& pushes = game.Pushes(ann, KorvaneOpCode::ClientRefreshPlayerData);
  // Exactly the coins of all three steps: the first takes 500 and leaves 2,500, and the other two
  // use up the rest.
  Fund("ann", {.coinAmount = 3000, .steelAmount = 30, .copperAmount = 120});
  ASSERT_EQ(game.Ask(ann, kUpgrade, Id(kWeapon)).status, ResponseStatus::Success);
  PlayerData record = game.Stored("ann");
  EXPECT_EQ(record.InventoryData->GetItemLevel(kWeapon), 1U);
  EXPECT_EQ(record.CurrencyData->Coin, 2500U);
  EXPECT_EQ(record.CurrencyData->Steel, 25U);
  EXPECT_EQ(record.CurrencyData->Copper, 100U);
  // The push is separate from the answer to the request, so it may not be there yet when Ask
  // returns. The assertion after the wait keeps back() from being called on an empty list.
  game.master.AwaitOutside([&] { return !pushes.empty(); });
  ASSERT_FALSE(pushes.empty());
  // The first byte of the push is a bit mask: the inventory bit for the new level, the currency
  // bit for the payment.
  EXPECT_EQ(pushes.back().front(), InventoryPart | CurrencyPart) << "the push names the parts that changed";

  ASSERT_EQ(game.Ask(ann, kUpgrade, Id(kWeapon)).status, ResponseStatus::Success);
  ASSERT_EQ(game.Ask(ann, kUpgrade, Id(kWeapon)).status, ResponseStatus::Success);
  record = game.Stored("ann");
  EXPECT_EQ(record.InventoryData->GetItemLevel(kWeapon), 3U);
  EXPECT_EQ(record.CurrencyData->Coin, 0U);
  // Asked with 0 coins left, so "IU" also shows that the missing next step is noticed before the
  // balance is looked at.
  const Answer maxed = game.Ask(ann, kUpgrade, Id(kWeapon));
  EXPECT_EQ(Code(maxed), "IU") << "the last level has no step above it";
}

TEST_F(EconomyOpsTest, ADisintegrationReturnsTheStepsMaterialsForItsCostAndResetsTheLevel) {
  Client& ann = game.SignedIn("ann");
  Fund("ann", {.coinAmount = 1500, .steelAmount = 15, .copperAmount = 60});
  ASSERT_EQ(game.Ask(ann, kUpgrade, Id(kWeapon)).status, ResponseStatus::Success);
  ASSERT_EQ(game.Ask(ann, kUpgrade, Id(kWeapon)).status, ResponseStatus::Success);
  // Level 2: 250 + (5 x 100 + 20 x 10) + (10 x 100 + 40 x 10) = 2,350 coins; 15 steel, 60 copper back.
  EXPECT_EQ(Code(game.Ask(ann, kDisintegrate, Id(kWeapon))), "NAFF");
  // The refusal for lack of coins came before anything was taken apart: the level stays at 2.
  EXPECT_EQ(LevelOf("ann", kWeapon), 2U);
  // This also sets steel and copper to 0, so the 15 and 60 checked below can only come from the
  // disintegration. The coins are 50 more than its cost of 2,350.
  Fund("ann", {.coinAmount = 2400});
  ASSERT_EQ(game.Ask(ann, kDisintegrate, Id(kWeapon)).status, ResponseStatus::Success);
  const PlayerData record = game.Stored("ann");
  EXPECT_EQ(record.InventoryData->GetItemLevel(kWeapon), 0U);
  EXPECT_EQ(record.CurrencyData->Coin, 50U);
  EXPECT_EQ(record.CurrencyData->Steel, 15U);
  EXPECT_EQ(record.CurrencyData->Copper, 60U);
  EXPECT_EQ(Code(game.Ask(ann, kDisintegrate, Id(kWeapon))), "IO") << "nothing is left to give up";
}

TEST_F(EconomyOpsTest, APurchaseAddsTheGoodsOnceAndOwnedGoodsGiveTheirCompensation) {
  Client& ann = game.SignedIn("ann");
  // Covers the whole sequence: 300 coins for the coat, 5 diamonds for the owned weapon, 3 medals
  // for the subscription and 10 diamonds for the pack, which leaves 5 diamonds.
  Fund("ann", {.diamondAmount = 20, .coinAmount = 700, .medalAmount = 3});
  ASSERT_EQ(game.Ask(ann, kPurchase, Market("coat", InGameTransactionCurrency::Coin)).status, ResponseStatus::Success);
  PlayerData record = game.Stored("ann");
  EXPECT_TRUE(record.InventoryData->CheckForItem(kNotStarting));
  EXPECT_EQ(record.CurrencyData->Coin, 400U);
  // 400 coins would still pay for a second coat, so the refusal comes from owning the item.
  EXPECT_EQ(Code(game.Ask(ann, kPurchase, Market("coat", InGameTransactionCurrency::Coin))), "NAV")
      << "a good that must not be owned twice";
  EXPECT_EQ(game.Stored("ann").CurrencyData->Coin, 400U);

  ASSERT_EQ(game.Ask(ann, kPurchase, Market("owned", InGameTransactionCurrency::Diamond)).status,
            ResponseStatus::Success);
  record = game.Stored("ann");
  EXPECT_EQ(record.CurrencyData->Diamond, 15U);
  // 400 coins plus the compensation of 40.
  EXPECT_EQ(record.CurrencyData->Coin, 440U);
  EXPECT_EQ(record.InventoryData->GetItemLevel(kWeapon), 0U);

  ASSERT_EQ(game.Ask(ann, kPurchase, Market("vip", InGameTransactionCurrency::Medal)).status, ResponseStatus::Success);
  record = game.Stored("ann");
  EXPECT_EQ(record.CurrencyData->Medal, 0U);
  // Compared with 23 hours and not the 24 bought, because some time passes between the purchase
  // and this check.
  EXPECT_GT(record.VIPSubscriptionData->GetRemainingTime(), std::chrono::hours(23));

  ASSERT_EQ(game.Ask(ann, kPurchaseCurrency, MarketCurrency("coins", InGameTransactionCurrency::Diamond)).status,
            ResponseStatus::Success);
  record = game.Stored("ann");
  EXPECT_EQ(record.CurrencyData->Diamond, 5U);
  // 440 coins from before, 1,000 from the pack and 100 from its bonus.
  EXPECT_EQ(record.CurrencyData->Coin, 1540U) << "the pack and its bonus";
}

TEST_F(EconomyOpsTest, APassPurchaseMarksThePassAndTheEpicFlagOnceAndOpensItsRewards) {
  Client& ann = game.SignedIn("ann");
  auto& passPushes = game.Pushes(ann, kPassPush);
  auto& battlePushes = game.Pushes(ann, KorvaneOpCode::ClientRefreshPlayerBattleData);
  // Enough for two passes at 50 each, so the second purchase cannot be refused for its price.
  Fund("ann", {.diamondAmount = 120});
  ASSERT_EQ(game.Ask(ann, kPurchase, Market("premium", InGameTransactionCurrency::Diamond)).status,
            ResponseStatus::Success);
  EXPECT_EQ(game.Stored("ann").CurrencyData->Diamond, 70U);
  EXPECT_EQ(Code(game.Ask(ann, kPurchase, Market("premium", InGameTransactionCurrency::Diamond))), "NAV");
  EXPECT_EQ(game.Stored("ann").CurrencyData->Diamond, 70U) << "a pass is never bought twice";
  // Two different messages follow one purchase and either may come first, so the wait ends only
  // when both lists have an entry.
  game.master.AwaitOutside([&] { return !passPushes.empty() && !battlePushes.empty(); });
  ASSERT_EQ(passPushes.size(), 1U);
  // The 1 passed here is the push's flag and not a level; the byte appended next is the bought
  // flag.
  Bytes bought = PassLevel("bp_s1_premium", 1);
  bought.push_back(1);
  EXPECT_EQ(passPushes[0], bought) << "identifier, flag 1, then the bought flag";
  ASSERT_EQ(battlePushes.size(), 1U);
  EXPECT_EQ(battlePushes[0], (Bytes{2, 1})) << "flag 2 and the epic pass flag";

  // The premium pass's level 1: item 142, or 10 diamonds for an owner.
  ASSERT_EQ(game.Ask(ann, kPassReward, PassLevel("bp_s1_premium", 1)).status, ResponseStatus::Success);
  // Ann did not have this item, so she gets the item itself and not the diamonds. The same request
  // without the purchase is answered with "NP" in the refusal test.
  EXPECT_TRUE(game.Stored("ann").InventoryData->CheckForItem(142));
  EXPECT_EQ(Code(game.Ask(ann, kPassReward, PassLevel("bp_s1_premium", 1))), "IR") << "claimed once";
}

TEST_F(EconomyOpsTest, BattleAndPassLevelRewardsAreClaimedOnce) {
  // Nothing funds this account: a new player starts with 0 coins, so the two rewards of 200 must
  // add up to exactly 400.
  Client& ann = game.SignedIn("ann");
  auto& battlePushes = game.Pushes(ann, KorvaneOpCode::ClientRefreshPlayerBattleData);
  auto& passPushes = game.Pushes(ann, kPassPush);
  // Level 1 of both the season and its free pass: 200 coins.
  ASSERT_EQ(game.Ask(ann, kBattleReward, Int32Bytes(1)).status, ResponseStatus::Success);
  ASSERT_EQ(game.Ask(ann, kPassReward, PassLevel("bp_s1_free", 1)).status, ResponseStatus::Success);
  EXPECT_EQ(game.Stored("ann").CurrencyData->Coin, 400U);
  // A level already claimed gets the same "IR" as a level not yet reached, so a client cannot tell
  // the two apart by the code.
  EXPECT_EQ(Code(game.Ask(ann, kBattleReward, Int32Bytes(1))), "IR");
  EXPECT_EQ(Code(game.Ask(ann, kPassReward, PassLevel("bp_s1_free", 1))), "IR");
  EXPECT_EQ(game.Stored("ann").CurrencyData->Coin, 400U);
  game.master.AwaitOutside([&] { return !battlePushes.empty() && !passPushes.empty(); });
  ASSERT_EQ(battlePushes.size(), 1U);
  // After the flag, the list takes two bytes: its count, 1, and its only entry, level 1.
  EXPECT_EQ(battlePushes[0], (Bytes{4, 1, 1})) << "flag 4 and the rewarded levels [1]";
  ASSERT_EQ(passPushes.size(), 1U);
  // The 2 is the flag that announces rewarded levels; the count and the level are appended below.
  Bytes expected = PassLevel("bp_s1_free", 2);
  expected.insert(expected.end(), {1, 1});
  EXPECT_EQ(passPushes[0], expected) << "identifier, flag 2, the rewarded levels [1]";
}

TEST_F(EconomyOpsTest, TheDailyRewardIsClaimedOncePerDayAndWalksTheCalendar) {
  Client& ann = game.SignedIn("ann");
  // Sent without a body, as the request demands: the refusal test shows that extra bytes make it
  // Invalid.
  const Answer first = game.Ask(ann, kDaily);
  ASSERT_EQ(first.status, ResponseStatus::Success);
  // The answer carries the position in the calendar, counted from 0, so the next day's claim
  // answers 1.
  EXPECT_EQ(Int32Of(first.data), 0);
  const Holdings claimed = HoldingsOf(game.Stored("ann"));
  EXPECT_NE(claimed, Holdings{}) << "the first day's reward was given";
  EXPECT_EQ(Code(game.Ask(ann, kDaily)), "MSG_AOTR");
  EXPECT_EQ(HoldingsOf(game.Stored("ann")), claimed);
  days = 1;
  const Answer next = game.Ask(ann, kDaily);
  ASSERT_EQ(next.status, ResponseStatus::Success);
  EXPECT_EQ(Int32Of(next.data), 1);
}

TEST_F(EconomyOpsTest, AdvertisementClaimsKeepTheirDailyCountsAndCoolDown) {
  Client& ann = game.SignedIn("ann");
  // Asks for one kind's record and reads it in the order it is written: claims left today, then
  // seconds of cool-down. Failed() catches a body too short for both.
  const auto record = [&](std::int16_t code) {
    const Answer answer = game.Ask(ann, code);
    engine::NetworkReader reader(answer.data);
    const std::int32_t left = reader.ReadInt32();
    const float seconds = reader.ReadSingle();
    EXPECT_FALSE(reader.Failed());
    return std::pair{left, seconds};
  };
  EXPECT_EQ(record(kAdRecord), std::pair(10, 0.0F)) << "data/'s daily maximum, no cool-down";
  const std::int32_t staminaBefore = game.Stored("ann").RestData->stamina;
  ASSERT_EQ(game.Ask(ann, kAdStamina).status, ResponseStatus::Success);
  EXPECT_EQ(game.Stored("ann").RestData->stamina, staminaBefore + 6);
  const auto [left, seconds] = record(kAdStaminaRecord);
  EXPECT_EQ(left, 9);
  // A lower bound and not an exact value, because the cool-down is already running when the record
  // is read.
  EXPECT_GT(seconds, 290.0F);
  EXPECT_EQ(Code(game.Ask(ann, kAdTicket)), "PTAL") << "the cool-down covers every kind";
  EXPECT_EQ(game.Stored("ann").RestData->stamina, staminaBefore + 6);

  days = 1;  // a new day: counts are full again and the cool-down has passed
  const Answer box = game.Ask(ann, kAd);
  ASSERT_EQ(box.status, ResponseStatus::Success);
  const std::int32_t id = Int32Of(box.data);
  // The test does not fix which box is given, so any of the four ids from 10 to 13 passes.
  EXPECT_TRUE(id >= 10 && id <= 13) << id;
  // Each kind has its own count: the box claim lowers this one to 9 and leaves the stamina count
  // at 10, although the cool-down is shared.
  EXPECT_EQ(record(kAdRecord).first, 9);
  EXPECT_EQ(record(kAdStaminaRecord).first, 10);
}

TEST_F(EconomyOpsTest, AdvertisementClaimsNeedTheVerifiersConfirmationWhenOneIsSet) {
  Client& ann = game.SignedIn("ann");
  std::atomic<int> confirmed{0};
  // exchange(0) uses up the confirmation, so one confirmation allows one claim. The lambda refers
  // to a local variable, so no claim may reach it after the test body ends.
  economy.Verifier() = [&](const std::string&, AdRewardKind) { return confirmed.exchange(0) > 0; };
  EXPECT_EQ(Code(game.Ask(ann, kAdStamina)), "NP");
  // The claim refused above must not have started the cool-down, or the confirmed one that follows
  // at once would be answered with "PTAL".
  confirmed = 1;
  EXPECT_EQ(game.Ask(ann, kAdStamina).status, ResponseStatus::Success);
}

TEST_F(EconomyOpsTest, ARedeemCodeWorksOncePerAccountWithinItsUsesAndTime) {
  Client& ann = game.SignedIn("ann");
  Client& bob = game.SignedIn("bob");
  Client& cid = game.SignedIn("cid");
  const auto later = std::chrono::system_clock::now() + std::chrono::hours(1);
  // Allows two uses in total within the next hour. It is added in mixed case, while the tries
  // below use lower and upper case.
  economy.Store()->AddRedeemCode("Spring24", {.currencyAmount = {.diamondAmount = 7}, .items = {kNotStarting}}, 2, later);
  economy.Store()->AddRedeemCode("OLD", {.currencyAmount = {.diamondAmount = 7}}, 0,
                                 std::chrono::system_clock::now() - std::chrono::hours(1));
  ASSERT_EQ(game.Ask(ann, kRedeem, Code("  spring24 ")).status, ResponseStatus::Success) << "trimmed, any case";
  PlayerData record = game.Stored("ann");
  EXPECT_EQ(record.CurrencyData->Diamond, 7U);
  EXPECT_TRUE(record.InventoryData->CheckForItem(kNotStarting));
  // An unknown, repeated, used-up or expired code gets the same "ICP", so the answer does not
  // reveal whether a code exists.
  EXPECT_EQ(Code(game.Ask(ann, kRedeem, Code("SPRING24"))), "ICP") << "once per account";
  EXPECT_EQ(game.Stored("ann").CurrencyData->Diamond, 7U);
  // Ann's refused repeat must not count as a use: had it done so, both uses would be gone and Bob
  // would be turned away.
  EXPECT_EQ(game.Ask(bob, kRedeem, Code("SPRING24")).status, ResponseStatus::Success);
  EXPECT_EQ(Code(game.Ask(cid, kRedeem, Code("SPRING24"))), "ICP") << "its two uses are gone";
  EXPECT_EQ(Code(game.Ask(cid, kRedeem, Code("OLD"))), "ICP") << "expired";
  EXPECT_EQ(game.Stored("cid").CurrencyData->Diamond, 0U);
}

TEST_F(EconomyOpsTest, TypingCodesThatDoNotWorkIsLimited) {
  Client& ann = game.SignedIn("ann");
  // Valid for another hour, so when it is refused below the cause is the limit and not the code.
  economy.Store()->AddRedeemCode("REAL", {.currencyAmount = {.diamondAmount = 1}}, 0,
                                 std::chrono::system_clock::now() + std::chrono::hours(1));
  // Five wrong codes are each still looked up and answered with "ICP"; the sixth try is stopped
  // before its code matters.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Code(game.Ask(ann, kRedeem, Code("GUESS" + std::to_string(i)))), "ICP");
  EXPECT_EQ(Code(game.Ask(ann, kRedeem, Code("REAL"))), "PTAL") << "even a good code waits";
  // Signing out and in again gives a new connection, which shows that the failures are counted for
  // the account and not for the socket.
  game.SignOut(ann);
  Client& again = game.SignedInAgain(ann);
  EXPECT_EQ(Code(game.Ask(again, kRedeem, Code("REAL"))), "PTAL") << "a new connection of the account waits too";
  EXPECT_EQ(game.Stored("ann").CurrencyData->Diamond, 0U);
}

// Requests sent together, none waiting for the one before; the balance covers only some.
// (Two masters on one store race the same way: economy_store_test.cpp.)
TEST_F(EconomyOpsTest, RequestsSentTogetherNeverSpendTheSameMoneyTwice) {
  Client& ann = game.SignedIn("ann");
  // Has no goods, so nothing but the balance limits how often it can be bought: 1,000 coins pay
  // for 10 of the 16 requests and the other 6 must fail.
  offers["cheap"] = {.id = "cheap", .coinNeeded = 100};
  Fund("ann", {.coinAmount = 1000});
  constexpr int kSent = 16;
  std::atomic<int> answered{0}, succeeded{0};
  for (int i = 0; i < kSent; ++i) {
    // Uses the socket directly because Ask returns only with the answer, which would put the
    // requests in a row. The callback refers to local counters, so the test has to wait for all 16
    // answers before it ends.
    ann.socket->SendMessage(kPurchase, Market("cheap", InGameTransactionCurrency::Coin),
                            [&](ResponseStatus status, const Vessik::Networking::IncommingMessagePtr&) {
                              // Counted before answered on purpose: the wait below ends when
                              // answered reaches 16, and by then each success must already be
                              // included.
                              if (status == ResponseStatus::Success) ++succeeded;
                              ++answered;
                            });
  }
  game.master.AwaitOutside([&] { return answered.load() == kSent; });
  EXPECT_EQ(answered.load(), kSent);
  EXPECT_EQ(succeeded.load(), 10);
  EXPECT_EQ(game.Stored("ann").CurrencyData->Coin, 0U);
}

// data/'s item 600 resets weekly, 601 never; the weeks count from dummyResetStartTime.
TEST(DummyResetTest, WeeklyItemsGoOncePerWeekSinceTheResetDate) {
  const ContentSet& content = *DataContent();
  const auto start = std::chrono::system_clock::time_point(content.gameSettings.dummyResetStartTime.GetDateTime());
  PlayerData record;
  // The weapon at level 2 is there to show that the reset leaves ordinary items and their levels
  // alone.
  record.InventoryData->items = {{600, 0}, {601, 0}, {kWeapon, 2}};
  const auto at = [&](int days) { return start + std::chrono::hours(24 * days); };
  // The result is the mask of record parts that changed; 0 means there is nothing to write back.
  EXPECT_EQ(ResetDummyItems(content, record, at(-1)), 0U) << "before the reset date";
  EXPECT_EQ(ResetDummyItems(content, record, at(6)), 0U) << "within the first week";
  // 22 days hold three full weeks (22 / 7 = 3), so the reset is due and the season is stored as 3.
  // Weeks missed in between cause one reset, not three.
  EXPECT_EQ(ResetDummyItems(content, record, at(22)), static_cast<std::uint32_t>(InventoryPart));
  EXPECT_EQ(record.InventoryData->items, (std::vector<OwnedItemInfo>{{601, 0}, {kWeapon, 2}}));
  EXPECT_EQ(record.InventoryData->lastDummyItemResetSeason, 3);
  record.InventoryData->items.push_back({600, 0});
  // Day 27 is still in week 3 (27 / 7 = 3), the season already stored, so the new item stays; week
  // 4 begins on day 28.
  EXPECT_EQ(ResetDummyItems(content, record, at(27)), 0U) << "bought again in the same week";
  EXPECT_TRUE(record.InventoryData->CheckForItem(600));
}

TEST_F(EconomyOpsTest, ASignInResetsTheWeeklyItemsDue) {
  Client& ann = game.SignedIn("ann");
  game.core->Store().Update("ann", [](PlayerData& record) {
    record.InventoryData->items.push_back({600, 0});
    record.InventoryData->items.push_back({601, 0});
    // Makes the record look as if no reset had been done yet. If the current week were already
    // stored, the next sign-in would take the item as bought this week and keep it.
    record.InventoryData->lastDummyItemResetSeason = 0;
    return RecordChange{InventoryPart, false};
  });
  // The reset happens during sign-in, so the account has to leave and return for the edited record
  // to be examined.
  game.SignOut(ann);
  game.SignedInAgain(ann);
  const PlayerData record = game.Stored("ann");
  EXPECT_FALSE(record.InventoryData->CheckForItem(600));
  EXPECT_TRUE(record.InventoryData->CheckForItem(601));
  // The exact number depends on the day the test runs, because this sign-in uses the running clock
  // and not a fixed time.
  EXPECT_GT(record.InventoryData->lastDummyItemResetSeason, 0);
}

// The reset rides on the sign-in's own write of the record: the sign-out and the sign-in
// write it once each, and nothing more.
TEST_F(EconomyOpsTest, TheWeeklyResetGoesInTheSignInsOwnWriteOfTheRecord) {
  Client& ann = game.SignedIn("ann");
  // Keeps the result of the update for its version number, the base from which the later writes
  // are counted.
  const auto changed = game.core->Store().Update("ann", [](PlayerData& record) {
    record.InventoryData->items.push_back({600, 0});
    record.InventoryData->lastDummyItemResetSeason = 0;
    return RecordChange{InventoryPart, false};
  });
  ASSERT_TRUE(changed);
  game.SignOut(ann);
  game.SignedInAgain(ann);
  const auto stored = game.core->Store().Find("ann");
  ASSERT_TRUE(stored);
  EXPECT_FALSE(stored->record.InventoryData->CheckForItem(600));
  // One write for the sign-out and one for the sign-in make 2; a reset saved by a write of its own
  // would make it 3.
  EXPECT_EQ(stored->version, changed->version + 2);
}

}  // namespace
}  // namespace Korvane::GameOps::Testing
