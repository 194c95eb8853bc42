// The client's battle-level cache and its two requests: part pushes raise only their own
// events, a whole replacement never raises the level event, and against the real master a
// claimed level's reward comes back to the cache by the master's push.

#include <gtest/gtest.h>

#include "client/playerdata/operations/battle_data_manager.h"
#include "playerdata/korvane_op_code.h"
#include "client/session/session_fixture.h"

namespace Korvane::Testing {
namespace {

using Vessik::Networking::IncommingMessage;
using Vessik::Networking::IncommingMessagePtr;
using Vessik::Networking::ResponseStatus;

// The size is read before the vector is moved, because the order in which arguments are evaluated
// is not fixed and a moved-from vector could report 0. The message covers the whole array from
// offset 0, and its empty weak pointer means that it has no sending peer.
IncommingMessagePtr BattlePush(std::vector<std::uint8_t> bytes) {
  const std::size_t size = bytes.size();
  return std::make_shared<IncommingMessage>(KorvaneOpCode::ClientRefreshPlayerBattleData,
                                            std::weak_ptr<Vessik::Networking::IPeer>{}, std::move(bytes), 0, size);
}

TEST(PlayerBattleDataManagerTest, PushesChangeTheirPartsAndRaiseOnlyTheirEvents) {
  ClientWorld client;
  client.Do([&] {
    auto& cache = PlayerBattleDataManager::instance();
    EXPECT_EQ(cache.GetLevelingData().level, 1U);
    EXPECT_EQ(cache.GetLevelingData().nextLevelingExperience(), 10U);
    EXPECT_TRUE(cache.IsBattlePassOwned(""));
    // One list collects the names from all four events, so comparing it checks which events were
    // raised, how often and in what order.
    std::vector<std::string> heard;
    cache.onEpicPassUpdated.Subscribe([&] { heard.push_back("epic"); });
    cache.onLevelingDataUpdated.Subscribe([&] { heard.push_back("level"); });
    cache.onExpDataUpdated.Subscribe([&] { heard.push_back("exp"); });
    cache.onRewardedLevelsUpdated.Subscribe([&] { heard.push_back("rewarded"); });

    PlayerBattleData record;
    record.Username = "ann";
    record.LevelingData.level = 9;
    record.RewardedLevels = {2};
    cache.SetPlayerBattleData(record);
    EXPECT_EQ(heard, (std::vector<std::string>{"epic", "exp", "rewarded"})) << "a whole record never raises the level";
    EXPECT_EQ(cache.GetLevelingData().level, 9U);

    struct Case {
      const char* what;
      std::vector<std::uint8_t> body;
      std::vector<std::string> events;
    };
    // The rows run in order on one cache, each starting from what the last one left. The first
    // byte holds the flags: 1 for level and experience, 2 for the claimed levels, 4 for the epic
    // flag. The epic byte precedes the list, whose count comes first. In the fifth row 0x06 is 4 +
    // 2, then epic is 1, the count is 2, and the levels are 5 and 300, the latter written as 0xF1
    // 0x3C.
    const Case cases[] = {
        {"no flags", {0x00}, {}},
        {"the same level", {0x01, 0x09, 0x03}, {"exp"}},
        {"a lower level", {0x01, 0x04, 0x00}, {"exp"}},
        {"a higher level", {0x01, 0x0A, 0x01}, {"level", "exp"}},
        {"the epic flag and the list, no levelling part", {0x06, 0x01, 0x02, 0x05, 0xF1, 0x3C}, {"epic", "rewarded"}},
        {"a list cut short after the epic flag", {0x06, 0x00, 0x02, 0x05}, {"epic"}},
        {"flags only", {0x01}, {}},
    };
    for (const Case& c : cases) {
      heard.clear();
      cache.OnClientRefreshPlayerBattleData(BattlePush(c.body));
      EXPECT_EQ(heard, c.events) << c.what;
    }
    // The last row flags a levelling part but carries no bytes for it, so level 10 and experience
    // 1 from the fourth row still stand.
    EXPECT_EQ(cache.GetLevelingData().level, 10U);
    EXPECT_EQ(cache.GetLevelingData().experience, 1U);
    EXPECT_FALSE(cache.IsEpicPass()) << "the part applied before the short list stays";
    // The cut-short list promised two levels and held one. It is dropped as a whole, which leaves
    // the list from the row before.
    EXPECT_EQ(cache.GetRewardedLevels(), (std::vector<std::uint32_t>{5, 300}));
  });
}

TEST(PlayerBattleDataManagerTest, AClaimedLevelReachesTheCacheByThePush) {
  SessionFixture f;
  ClientWorld& client = f.NewClient();
  ASSERT_TRUE(f.Connect(client));
  ASSERT_TRUE(f.GuestLogin(client, f.RegisterGuest(client, "Hal")).hadAccount);
  client.Do([] { PlayerBattleDataManager::RegisterHandlers(); });

  std::optional<PlayerBattleData> fetched;
  // The outer optional tells whether the callback has run, the inner one whether it brought an
  // error. A single optional could not tell a missing answer from a success.
  std::optional<OptionalText> refusal;
  std::optional<bool> claimed;
  client.Do([&] {
    PlayerBattleDataOperations::GetPlayerBattleData("Hal", [&](const PlayerBattleData* data, const OptionalText&) {
      if (data) fetched = *data;
    });
    PlayerBattleDataOperations::RequestPlayerBattleReward(2, [&](bool, const OptionalText& error) { refusal = error; });
    PlayerBattleDataOperations::RequestPlayerBattleReward(1, [&](bool ok, const OptionalText&) { claimed = ok; });
  });
  ASSERT_TRUE(f.Pump([&] { return fetched && refusal && claimed; }));
  EXPECT_EQ(fetched->Username, "Hal");
  EXPECT_EQ(fetched->LevelingData.level, 1U);
  EXPECT_TRUE(refusal->has_value()) << "a level above the battle level is refused";
  ASSERT_TRUE(*claimed);
  // The claim's callback only says that it succeeded. The list comes separately by the push, so
  // the test has to pump again until the cache shows it.
  ASSERT_TRUE(f.Pump([&] { return client.Get([] { return PlayerBattleDataManager::instance().GetRewardedLevels(); }) ==
                                  std::vector<std::uint32_t>{1}; }));
}

}  // namespace
}  // namespace Korvane::Testing
