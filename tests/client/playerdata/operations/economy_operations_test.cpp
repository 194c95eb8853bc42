// The client's economy requests: their packets and the disintegration price, then the road
// against the real master over loopback: a purchase, an upgrade, a disintegration and a pass
// purchase each change the record once, in the store and in the client's copy; refusals
// reach the callback as their translated codes; advertisement and daily claims report in
// their forms.

#include <gtest/gtest.h>

#include "client/playerdata/operations/ad_reward_operations.h"
#include "client/playerdata/operations/battle_pass_manager.h"
#include "client/playerdata/operations/transaction_operation.h"
#include "client/playerdata/player_data_manager.h"
#include "client/session/session_fixture.h"
#include "gameops/economy_ops_module.h"
#include "gameops/game_ops_module.h"
#include "masterserver/net/refusal_text.h"
#include "masterserver/net/system_terms.h"

namespace Korvane::Testing {
namespace {

using Vessik::Networking::ResponseStatus;

// The string length takes two bytes, high byte first, and the currency is one byte at the end. The
// server reads by position, so a changed order or width breaks both sides.
TEST(TransactionPacketTest, PacketsCarryTheirBigEndianFields) {
  MarketItemTransactionPacket item;
  item.marketItemID = "ab";
  item.transactionCurrency = InGameTransactionCurrency::Medal;
  EXPECT_EQ(item.ToBytes(), (std::vector<std::uint8_t>{0, 2, 'a', 'b', 2}));
  ItemUpgradeTransactionPacket upgrade;
  upgrade.itemID = 0x01020304;
  EXPECT_EQ(upgrade.ToBytes(), (std::vector<std::uint8_t>{1, 2, 3, 4}));
  const auto read = ReadWholePacket<MarketItemTransactionPacket>(item.ToBytes());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->marketItemID, "ab");
  EXPECT_EQ(read->transactionCurrency, InGameTransactionCurrency::Medal);
  // Three bytes are too few for the four-byte identifier and five leave one over. Both are
  // refused, so a packet must be used up exactly.
  EXPECT_FALSE(ReadWholePacket<ItemUpgradeTransactionPacket>(std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_FALSE(ReadWholePacket<ItemUpgradeTransactionPacket>(std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
}

// data/'s weapon 200 has steps of (5 steel, 20 copper), (10, 40), (15, 60); item 1 is no
// weapon or equipment; equipment 400's steps cost steel only.
TEST(DisintegrationCostTest, CostAndGainFollowTheUpgradeStepsSpent) {
  struct Case {
    const char* what;
    std::uint32_t item, level;
    bool result;
    std::uint32_t coins, steel, copper;
  };
  // The sums are written out by step. They match a base of 250 plus 100 coins for each steel and
  // 10 for each copper returned: the first step gives 5 × 100 + 20 × 10 = 700, so 950 in all. For
  // equipment 400, 9 steel make 900 over the base. A level of 9 on a three-step weapon gives the
  // same 4450 as level 3.
  const Case cases[] = {
      {"unknown item", 99999, 2, false, 0, 0, 0},
      {"neither weapon nor equipment", 1, 2, false, 0, 0, 0},
      {"level 0", 200, 0, false, 0, 0, 0},
      {"one step", 200, 1, true, 250 + 500 + 200, 5, 20},
      {"three steps", 200, 3, true, 250 + 500 + 200 + 1000 + 400 + 1500 + 600, 30, 120},
      {"above the last step counts each step once", 200, 9, true, 250 + 500 + 200 + 1000 + 400 + 1500 + 600, 30, 120},
      {"equipment", 400, 2, true, 250 + 300 + 600, 9, 0},
  };
  const ContentSet& content = GameContent();
  for (const Case& c : cases) {
    // Both amounts are new for each row, so the zeros expected of a refused row cannot be hidden
    // by the sums of the row before.
    CurrencyAmount cost, gain;
    EXPECT_EQ(CalculateDisintegrationCostAndGain(content.transactionSettings, content.itemDatabase, c.item, c.level,
                                                 cost, gain),
              c.result)
        << c.what;
    EXPECT_EQ(cost.coinAmount, c.coins) << c.what;
    EXPECT_EQ(gain.steelAmount, c.steel) << c.what;
    EXPECT_EQ(gain.copperAmount, c.copper) << c.what;
  }
}

TEST(DisintegrationCostTest, StepsThatReturnNothingAreRefusedThoughTheBaseCostIsSet) {
  ItemDatabase items;
  auto weapon = std::make_unique<GenericWeaponItem>();
  weapon->id = 7;
  // Two steps exist and level 2 covers both, but neither costs steel or copper. The 100 coins of
  // the first are no material, so they neither come back as gain nor raise the price above its
  // base.
  weapon->upgradeInfos.resize(2);
  weapon->upgradeInfos[0].upgradeCost.coinAmount = 100;
  items.items.push_back(std::move(weapon));
  TransactionSettings settings;
  CurrencyAmount cost, gain;
  EXPECT_FALSE(CalculateDisintegrationCostAndGain(settings, items, 7, 2, cost, gain));
  // The cost already holds the base of 250 when the function returns false. A caller must go by
  // the result and not take a cost above zero as permission.
  EXPECT_EQ(cost.coinAmount, 250U);
  EXPECT_TRUE(gain.IsZero());
}

// The client never connects, and the results are checked inside the same Do without any pumping.
// The callbacks must therefore have run before the request calls returned.
TEST(TransactionOperationTest, WithoutAConnectionEveryRequestFailsAtOnceWithUnknownError) {
  ClientWorld client;
  client.Do([&] {
    std::vector<std::pair<bool, OptionalText>> heard;
    const auto record = [&](bool ok, const OptionalText& error) { heard.emplace_back(ok, error); };
    TransactionOperation::InitiateItemUpgradeTransaction(200, record);
    // A code of 40000 characters takes the same way out as an ordinary request: one callback with
    // the translated unknown error.
    TransactionOperation::SubmitRedeemCode(std::string(40000, 'A'), record);
    const std::string unknown = Vessik::Networking::SystemTerms::Translate(Vessik::Networking::UnknownErrorText);
    const std::vector<std::pair<bool, OptionalText>> expected = {{false, unknown}, {false, unknown}};
    EXPECT_EQ(heard, expected);
    std::optional<std::tuple<bool, std::int32_t, float>> adRecord;
    PlayerAdRewardOperations::ObtainAdRewardRecord([&](bool ok, std::int32_t left, float seconds) {
      adRecord = std::tuple{ok, left, seconds};
    });
    // The optional is compared with a plain tuple, so this fails both when the callback never ran
    // and when it brought other values. A failure reports zero left and zero seconds.
    EXPECT_EQ(adRecord, (std::tuple{false, 0, 0.0F}));
  });
}

// The real master with the economy family; a signed-in guest and a market of test offers.
class EconomyRoadTest : public ::testing::Test {
 protected:
  // The setup callback puts a catalogue of two offers on the master's economy module; another
  // identifier finds nothing and gets null. The lookup compares the identifiers at the time of
  // each request, which is why the offers may be filled in the constructor's body, after the
  // fixture has been given the callback.
  EconomyRoadTest()
      : f([this](engine::GameObject& master) {
          core = master.GetComponent<GameOps::GameOpsModule>();
          auto* economy = master.GetComponent<GameOps::EconomyOpsModule>();
          economy->Catalog().FindItem = [this](const std::string& id) -> const GameOps::MarketOffer* {
            return id == coat.id ? &coat : id == premium.id ? &premium : nullptr;
          };
        }) {
    coat.id = "coat";
    coat.coinNeeded = 300;
    coat.goods = {131};
    // The flag makes the second purchase fail while item 131 is owned, even though the coins would
    // suffice.
    coat.strictlyAvoidDoubleItem = true;
    premium.id = "premium";
    premium.diamondNeeded = 50;
    premium.battlePassToPurchase = "bp_s1_premium";
    premium.avoidDoubleBattlePassPurchase = true;
  }

  // The assertions need a void function and end only this one when they fail. Each test calls it
  // first, since the requests and Stored() rely on Ann's session and record.
  void SignIn() {
    ASSERT_TRUE(f.Connect(client));
    const std::string token = f.RegisterGuest(client, "Ann");
    ASSERT_TRUE(f.GuestLogin(client, token).hadAccount);
    // The record the sign-in made, funded as a test's wallet.
    std::atomic<bool> funded{false};
    // The work is handed to the core to run for this user and may not have run when the call
    // returns. It refers to the local flag, so the pump below waits for that flag before the
    // function ends and before a test spends the money.
    core->RunForUser("Ann", [&] {
      core->Store().Update("Ann", [](PlayerData& record) {
        record.CurrencyData->Coin = 2000;
        record.CurrencyData->Diamond = 60;
        return GameOps::RecordChange{CurrencyPart, false};
      });
      funded = true;
    });
    ASSERT_TRUE(f.Pump([&] { return funded.load(); }));
  }

  // Runs one request and waits for its callback.
  std::pair<bool, OptionalText> Ask(const std::function<void(SuccessCallback)>& request) {
    std::optional<std::pair<bool, OptionalText>> heard;
    client.Do([&] { request([&](bool ok, const OptionalText& error) { heard = std::pair{ok, error}; }); });
    EXPECT_TRUE(f.Pump([&] { return heard.has_value(); }));
    return heard.value_or(std::pair{false, std::nullopt});
  }

  // Reads the master's own record, not the client's copy, so a test can check the two sides apart.
  // It needs the record that SignIn makes.
  PlayerData Stored() { return core->Store().Find("Ann").value().record; }
  // Waits until the client's copy shows what the store holds.
  bool ClientSees(const std::function<bool(const PlayerData&)>& check) {
    return f.Pump([&] { return client.Get([&] { return check(PlayerDataManager::playerData()); }); });
  }

  // The order of these members matters. The catalogue hands out pointers to the offers, so they
  // are declared before the fixture and destroyed after it. The core pointer also comes first, so
  // that its null initialiser cannot overwrite what the setup callback stores, and the client
  // reference needs a finished fixture.
  GameOps::MarketOffer coat, premium;
  GameOps::GameOpsModule* core = nullptr;
  SessionFixture f;
  ClientWorld& client = f.NewClient();
};

// One wallet runs through the whole test: 2000 - 300 for the coat is 1700, - 500 for the upgrade
// is 1200, - 950 for the disintegration is 250. A step charged twice would show in every later
// balance.
TEST_F(EconomyRoadTest, EachTransactionChangesTheRecordOnceAndTheClientHearsIt) {
  SignIn();
  EXPECT_EQ(Ask([](SuccessCallback cb) {
              TransactionOperation::InitiateMarketItemTransaction("coat", InGameTransactionCurrency::Coin, cb);
            }),
            std::pair(true, OptionalText{}));
  EXPECT_EQ(Stored().CurrencyData->Coin, 1700U);
  EXPECT_TRUE(ClientSees([](const PlayerData& r) { return r.InventoryData->CheckForItem(131) && r.CurrencyData->Coin == 1700; }));
  const auto again = Ask([](SuccessCallback cb) {
    TransactionOperation::InitiateMarketItemTransaction("coat", InGameTransactionCurrency::Coin, cb);
  });
  EXPECT_FALSE(again.first);
  EXPECT_EQ(again.second, Vessik::Networking::SystemTerms::Translate("NAV"));
  // The refusal must also leave the coins alone; an error code by itself would not show that.
  EXPECT_EQ(Stored().CurrencyData->Coin, 1700U);

  // Weapon 200's first step: 500 coins, 5 steel, 20 copper; the player has no steel.
  const auto poor = Ask([](SuccessCallback cb) { TransactionOperation::InitiateItemUpgradeTransaction(200, cb); });
  EXPECT_EQ(poor.second, Vessik::Networking::SystemTerms::Translate("NAFF"));
  // The store gets exactly the materials of the first step. The upgrade uses them up, so the 5
  // steel and 20 copper seen after the disintegration can only be the returned ones.
  core->Store().Update("Ann", [](PlayerData& record) {
    record.CurrencyData->Steel = 5;
    record.CurrencyData->Copper = 20;
    return GameOps::RecordChange{CurrencyPart, false};
  });
  EXPECT_TRUE(Ask([](SuccessCallback cb) { TransactionOperation::InitiateItemUpgradeTransaction(200, cb); }).first);
  EXPECT_EQ(Stored().InventoryData->GetItemLevel(200), 1U);
  EXPECT_EQ(Stored().CurrencyData->Coin, 1200U);
  EXPECT_TRUE(ClientSees([](const PlayerData& r) { return r.InventoryData->GetItemLevel(200) == 1; }));

  // Level 1 back: 250 + 500 + 200 coins, 5 steel and 20 copper returned.
  EXPECT_TRUE(Ask([](SuccessCallback cb) { TransactionOperation::InitiateItemDisintegrateTransaction(200, cb); }).first);
  const PlayerData after = Stored();
  EXPECT_EQ(after.InventoryData->GetItemLevel(200), 0U);
  EXPECT_EQ(after.CurrencyData->Coin, 250U);
  EXPECT_EQ(after.CurrencyData->Steel, 5U);
  EXPECT_EQ(after.CurrencyData->Copper, 20U);
  EXPECT_TRUE(ClientSees([](const PlayerData& r) { return r.InventoryData->GetItemLevel(200) == 0 && r.CurrencyData->Coin == 250; }));
}

TEST_F(EconomyRoadTest, APassPurchaseIsChargedOnceAndItsRewardClaimedOnce) {
  SignIn();
  EXPECT_TRUE(Ask([](SuccessCallback cb) {
                TransactionOperation::InitiateMarketItemTransaction("premium", InGameTransactionCurrency::Diamond, cb);
              }).first);
  EXPECT_FALSE(Ask([](SuccessCallback cb) {
                 TransactionOperation::InitiateMarketItemTransaction("premium", InGameTransactionCurrency::Diamond, cb);
               }).first);
  // 60 - 50 = 10: the first purchase was charged and the second attempt took nothing.
  EXPECT_EQ(Stored().CurrencyData->Diamond, 10U);
  EXPECT_TRUE(f.Pump([&] { return client.Get([] { return PlayerBattlePassManager::instance().IsEpicPassOwned("bp_s1_premium"); }); }));

  // The lambda captures nothing and is sent twice unchanged, so only the record kept by the master
  // can make the second answer differ.
  const auto claim = [](SuccessCallback cb) { PlayerBattlePassOperations::RequestPlayerBattlePassReward("bp_s1_premium", 1, cb); };
  EXPECT_TRUE(Ask(claim).first);
  EXPECT_EQ(Ask(claim).second, Vessik::Networking::SystemTerms::Translate("IR")) << "claimed once";
  EXPECT_TRUE(Stored().InventoryData->CheckForItem(142));
  // The cached list must hold level 1 exactly once, so the refused second claim has added no
  // entry.
  EXPECT_TRUE(f.Pump([&] {
    return client.Get([] { return PlayerBattlePassManager::instance().GetRewardedLevels("bp_s1_premium") == std::vector<std::uint32_t>{1}; });
  }));
}

TEST_F(EconomyRoadTest, RewardClaimsReportInTheirForms) {
  SignIn();
  std::optional<std::pair<bool, std::uint32_t>> daily;
  client.Do([&] {
    KorvaneDailyRewardsManager::SendObtainDailyRewardRequest([&](bool ok, std::uint32_t index) { daily = std::pair{ok, index}; });
  });
  ASSERT_TRUE(f.Pump([&] { return daily.has_value(); }));
  EXPECT_EQ(daily, std::pair(true, 0U));
  // Without the reset the next pump would stop at once on the first answer, and the old pair would
  // be compared.
  daily.reset();
  client.Do([&] {
    KorvaneDailyRewardsManager::SendObtainDailyRewardRequest([&](bool ok, std::uint32_t index) { daily = std::pair{ok, index}; });
  });
  ASSERT_TRUE(f.Pump([&] { return daily.has_value(); }));
  // The index is 0 in the success and in the refusal alike, so only the flag tells them apart.
  EXPECT_EQ(daily, std::pair(false, 0U)) << "today's reward is taken";

  std::optional<std::tuple<bool, std::int32_t, float>> record;
  // The record is asked for before any advertisement is claimed, which is why ten are left and no
  // seconds remain. Moved below the lootbox claim, it would meet the cool-down.
  client.Do([&] {
    PlayerAdRewardOperations::ObtainAdStaminaRewardRecord([&](bool ok, std::int32_t left, float seconds) {
      record = std::tuple{ok, left, seconds};
    });
  });
  ASSERT_TRUE(f.Pump([&] { return record.has_value(); }));
  EXPECT_EQ(record, (std::tuple{true, 10, 0.0F}));

  // An empty optional means no answer yet and a null pointer inside it means refused, so the pump
  // can end on a refusal as well.
  std::optional<const LootboxAds*> box;
  client.Do([&] { PlayerAdRewardOperations::ObtainAdReward([&](bool ok, const LootboxAds* granted) { box = ok ? granted : nullptr; }); });
  ASSERT_TRUE(f.Pump([&] { return box.has_value(); }));
  EXPECT_NE(*box, nullptr) << "an advertisement lootbox of the local content";
  std::optional<bool> stamina;
  client.Do([&] { PlayerAdRewardOperations::ObtainAdStaminaReward([&](bool ok) { stamina = ok; }); });
  ASSERT_TRUE(f.Pump([&] { return stamina.has_value(); }));
  // The lootbox and the stamina reward are separate requests, yet claiming one holds back the
  // other, so these two calls must stay in this order.
  EXPECT_FALSE(*stamina) << "the cool-down after the lootbox";
}

}  // namespace
}  // namespace Korvane::Testing
