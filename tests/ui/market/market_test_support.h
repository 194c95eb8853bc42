#pragma once
// What the market's tests share: the game's content installed in the current world, a
// catalogue read from a test document, the player's cached data set by hand, and the
// market's templates of data/ui.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../toolkit/toolkit_test_support.h"
#include "client/playerdata/player_data_manager.h"
#include "client/session/session_fixture.h"
#include "content/localization/localization_table.h"
#include "ui/market/market_database.h"
#include "ui/market/market_services.h"

namespace markettest {

using toolkittest::HasLog;
using toolkittest::LoadTemplate;
using toolkittest::ReadData;

// Reads `document` as the catalogue against the game's content and installs it.
inline const Korvane::MarketDatabase* InstallCatalogue(const std::string& document) {
  const auto loaded = Korvane::ReadMarketDatabase(document, "test/MarketDatabase.json",
                                                  Korvane::Testing::GameContent().databases());
  EXPECT_TRUE(loaded.ok()) << loaded.ErrorText();
  if (!loaded.ok()) return nullptr;
  Korvane::MarketDatabase::Install(loaded.database);
  return Korvane::MarketDatabase::instance();
}

// The cached player: level, balances, owned items, character.
struct Player {
  std::uint32_t level = 1;
  std::uint32_t diamond = 0, coin = 0, medal = 0;
  std::vector<std::uint32_t> owned;
  Korvane::CharacterType character = Korvane::CharacterType::Male;
};

inline void SetPlayer(const Player& p) {
  using Korvane::PlayerDataManager;
  auto leveling = std::make_shared<Korvane::LevelingData>();
  leveling->level = p.level;
  PlayerDataManager::SetLevelingData(leveling);
  auto currency = std::make_shared<Korvane::CurrencyData>();
  currency->Diamond = p.diamond;
  currency->Coin = p.coin;
  currency->Medal = p.medal;
  PlayerDataManager::SetCurrencyData(currency);
  auto inventory = std::make_shared<Korvane::InventoryData>();
  for (std::uint32_t id : p.owned) inventory->items.push_back({id, 0});
  PlayerDataManager::SetInventoryData(inventory);
  PlayerDataManager::SetCharacterType(p.character);
}

// What the market asked of the hub, in order.
struct HubRecorder {
  std::vector<std::string> calls;
  bool tutorial = false;

  void Install() {
    auto& services = Korvane::MarketServices::Get();
    services.isShopTutorialInProgress = [this] { return tutorial; };
    services.setTutorialInteraction = [this](Korvane::SafezoneTutorialState state, bool ignoreLast) {
      calls.push_back("tutorial " + std::to_string(static_cast<int>(state)) + (ignoreLast ? " ignore" : ""));
    };
    services.openShoppingCoinUIPanel = [this] { calls.push_back("coin page"); };
    services.playSound = [this](Korvane::UI::UISoundType type) {
      calls.push_back("sound " + std::to_string(static_cast<int>(type)));
    };
  }
  bool Has(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }
};

}  // namespace markettest
