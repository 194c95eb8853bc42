// The client's record cache: part replacements, their events and the 5025 push.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/playerdata/player_data_manager.h"
#include "engine/core/world.h"

namespace Korvane {
namespace {

class PlayerDataManagerTest : public ::testing::Test {
 protected:
  PlayerDataManagerTest() {
    const auto record = [this](const char* name) { return [this, name] { events.push_back(name); }; };
    PlayerDataManager::onLevelUp().Subscribe(record("levelUp"));
    PlayerDataManager::onLevelingDataUpdate().Subscribe(record("leveling"));
    PlayerDataManager::onInventoryDataUpdate().Subscribe(record("inventory"));
    PlayerDataManager::onCurrencyDataUpdate().Subscribe(record("currency"));
    PlayerDataManager::onVIPSubscriptionDataUpdate().Subscribe(record("vip"));
    PlayerDataManager::onRestDataUpdate().Subscribe(record("rest"));
  }

  engine::World world;
  engine::World::Scope scope{world};
  std::vector<std::string> events;
};

std::shared_ptr<LevelingData> Level(std::uint32_t level) {
  auto data = std::make_shared<LevelingData>();
  data->level = level;
  return data;
}

TEST_F(PlayerDataManagerTest, StartsWithTheGuestRecord) {
  EXPECT_EQ(PlayerDataManager::playerData().Username, "GUEST");
  EXPECT_EQ(PlayerDataManager::GetLevelingData().level, 1U);
  EXPECT_EQ(PlayerDataManager::GetCurrencyData().coin, 0U);
  EXPECT_EQ(PlayerDataManager::GetItemLevel(12345), 0U);
}

TEST_F(PlayerDataManagerTest, ALevelEventFollowsOnlyARise) {
  PlayerDataManager::SetLevelingData(Level(3));
  events.clear();
  PlayerDataManager::SetLevelingData(Level(3));
  PlayerDataManager::SetLevelingData(Level(2));
  EXPECT_EQ(events, (std::vector<std::string>{"leveling", "leveling"}));
  events.clear();
  PlayerDataManager::SetLevelingData(Level(2));
  PlayerDataManager::SetLevelingData(Level(5));
  EXPECT_EQ(events, (std::vector<std::string>{"leveling", "leveling", "levelUp"}));
  // The same inventory again still raises its event.
  PlayerDataManager::SetInventoryData(std::make_shared<InventoryData>(*PlayerDataManager::playerData().InventoryData));
  EXPECT_EQ(events.back(), "inventory");
}

TEST_F(PlayerDataManagerTest, APushReplacesExactlyTheNamedPartsInBitOrder) {
  PlayerData master;
  master.LevelingData->level = 4;
  master.CurrencyData->Coin = 300;
  master.RestData->stamina = 12;
  master.InventoryData->items = {{9, 1}};
  PlayerDataManager::SetLevelingData(Level(2));
  events.clear();
  ASSERT_TRUE(PlayerDataManager::ApplyRefreshPlayerData(master.SerializeParts(LevelingPart | CurrencyPart | RestPart)));
  EXPECT_EQ(events, (std::vector<std::string>{"leveling", "levelUp", "currency", "rest"}));
  EXPECT_EQ(PlayerDataManager::GetLevelingData().level, 4U);
  EXPECT_EQ(PlayerDataManager::GetCurrencyData().coin, 300U);
  EXPECT_EQ(PlayerDataManager::GetRestData().stamina, 12);
  EXPECT_EQ(PlayerDataManager::GetOwnedItem(9), nullptr);  // the inventory was not in the push
}

TEST_F(PlayerDataManagerTest, AShortPushKeepsThePartsReadBeforeIt) {
  PlayerData master;
  master.CurrencyData->Diamond = 7;
  master.RestData->stamina = 33;
  std::vector<std::uint8_t> body = master.SerializeParts(CurrencyPart | RestPart);
  body.resize(body.size() - 2);  // the stamina cut short
  events.clear();
  EXPECT_FALSE(PlayerDataManager::ApplyRefreshPlayerData(body));
  EXPECT_EQ(events, (std::vector<std::string>{"currency"}));
  EXPECT_EQ(PlayerDataManager::GetCurrencyData().diamond, 7U);
  EXPECT_NE(PlayerDataManager::GetRestData().stamina, 33);
  EXPECT_FALSE(PlayerDataManager::ApplyRefreshPlayerData({}));
}

}  // namespace
}  // namespace Korvane
