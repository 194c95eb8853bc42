// The upgrade and the level reset of a phone in the hub the master spawned, with the hub's
// menus made from the interface bundle as on a phone, against the real master program on
// loopback: the shipped gun 200 (three steps in data/itemdatabase) is raised a level from the
// weapon page with 5402 and set back from its reset box with 5404, the page redrawn from the
// master's 5025 push only. The master's record is given the gun's level and the balances in
// its database, and the phone reads its record again as its sign-in does.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/playerdata/operations/player_operations.h"
#include "client/session/korvane_game_manager.h"
#include "content/items/databases.h"
#include "road_fixture.h"
#include "ui/equipment/upgrade_pages.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/toolkit/probe.h"

namespace Vessik::MasterServer {
namespace upgrade_road_test {

using Korvane::Testing::RoadPlayer;
using Korvane::UI::MainMenuPanelManager;
using Korvane::UI::UIProbe;

constexpr const char* kWeapon = "UpgradeUI/UpgradePanel/WeaponPage/";
constexpr std::uint32_t kGun = 200;

// An amount as the pages write coins: thousands apart by commas.
std::string WithThousands(std::uint64_t amount) {
  std::string digits = std::to_string(amount);
  for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), ",");
  return digits;
}

class UpgradeRoadTest : public Testing::PhoneRoadTest {
 protected:
  // A signed-in phone whose record on the master holds the gun at `level` and these balances
  // (by the record's names), in the hub with its avatar and menus up once the day's reward (200 coins
  // on a new account, claimed as the hub starts) has come; it hears the upgrade pages' sounds.
  RoadPlayer& InHub(const std::string& name, int port, std::uint32_t level, const nlohmann::json& currency) {
    RoadPlayer& phone = NewPhone();
    if (HasFatalFailure()) return phone;
    SignInAsGuest(phone, name, port);
    if (HasFatalFailure()) return phone;
    Give(phone, name, level, currency);
    if (HasFatalFailure()) return phone;
    // Admitted to the hub (its record read there) before anything changes the record again.
    EnterHubWithMenus(phone, name);
    if (HasFatalFailure()) return phone;
    const std::uint32_t rewarded = currency.value("Coin", 0U) + 200;
    EXPECT_TRUE(Pump([&] { return phone.Currency().coin == rewarded; })) << "the day's reward";
    phone.In([this] { Korvane::UI::UpgradeServices::Get().playSound = [this](Korvane::UI::UISoundType type) { sounds.push_back(type); }; });
    return phone;
  }

  // The master's record of `name` holds the gun at `level` and these balances (by the
  // record's names), and the phone reads its record again.
  void Give(RoadPlayer& phone, const std::string& name, std::uint32_t level, const nlohmann::json& currency) {
    {
      const auto store = DocDb::OpenDatabase(database, folder_);
      DocDb::Collection players = store->GetCollection("playerData");
      const auto record = players.FindOne({{"UsernameKey", UsernameKey(name)}});
      ASSERT_TRUE(record.has_value()) << name;
      nlohmann::json inventory = (*record)["InventoryData"], balances = (*record)["CurrencyData"];
      bool owned = false;
      for (auto& item : inventory["items"])
        if (item["itemID"] == kGun) item["itemLevel"] = level, owned = true;
      ASSERT_TRUE(owned) << "a new player owns the gun";
      for (const auto& [field, amount] : currency.items()) balances[field] = amount;
      ASSERT_TRUE(players.FindAndModify({{"UsernameKey", UsernameKey(name)}},
                                        {.set = {{"InventoryData", inventory}, {"CurrencyData", balances}}}));
    }
    bool read = false;
    phone.In([&] {
      Korvane::PlayerDataOperations::GetPlayerData(name, [&read](const Korvane::PlayerData* record, const std::optional<std::string>& error) {
        ASSERT_NE(record, nullptr) << error.value_or("");
        Korvane::KorvaneGameManager::RefreshPlayerData(*record, nullptr, true);
        read = true;
      });
    });
    ASSERT_TRUE(Pump([&] { return read; })) << program.text;
  }
  // The master's record of the gun and the balances.
  nlohmann::json Record(const std::string& name) {
    const auto store = DocDb::OpenDatabase(database, folder_);
    return store->GetCollection("playerData").FindOne({{"UsernameKey", UsernameKey(name)}}).value_or(nlohmann::json());
  }
  static int GunLevel(const nlohmann::json& record) {
    for (const auto& item : record["InventoryData"]["items"])
      if (item["itemID"] == kGun) return item["itemLevel"].get<int>();
    return -1;
  }

  // The hub's manager opens Hiro's panel, as his conversation does, on the primary's page.
  void OpenWeaponPage(RoadPlayer& phone) {
    phone.In([] { MainMenuPanelManager::instance()->OpenUpgradeUIPanel(); });
    ASSERT_TRUE(Pump([&] { return Shown(phone, "UpgradeUI/UpgradePanel/Category"); }));
    ASSERT_TRUE(Press(phone, "UpgradeUI/UpgradePanel/Category/PrimaryWeapon"));
    ASSERT_TRUE(Pump([&] { return Shown(phone, "UpgradeUI/UpgradePanel/WeaponPage"); }));
  }
  static bool Shown(RoadPlayer& phone, const std::string& path) {
    return phone.In([&] { return UIProbe::Read(path).active; });
  }
  static std::string TextAt(RoadPlayer& phone, const std::string& path) {
    return phone.In([&] { return UIProbe::Read(path).text; });
  }
  static bool Press(RoadPlayer& phone, const std::string& path) {
    return phone.In([&] {
      engine::GameObject* object = UIProbe::Find(path);
      auto* button = object ? object->GetComponent<engine::Button>() : nullptr;
      return button && button->Click();
    });
  }
  bool Heard(RoadPlayer& phone, Korvane::UI::UISoundType type) {
    return phone.In([&] { return std::find(sounds.begin(), sounds.end(), type) != sounds.end(); });
  }

  std::vector<Korvane::UI::UISoundType> sounds;  // on the phone's thread
};

TEST_F(UpgradeRoadTest, ConfirmingTheUpgradeRaisesTheGunOnTheMasterAndThePushBringsTheNextLevel) {
  const int port = StartMasterAndSpawner();
  RoadPlayer& ann = InHub("Ann", port, 0, {{"Coin", 400}, {"Steel", 5}, {"Copper", 20}});
  if (HasFatalFailure()) return;
  OpenWeaponPage(ann);
  if (HasFatalFailure()) return;
  EXPECT_EQ(TextAt(ann, std::string(kWeapon) + "Level"), "LV  1 / 4");
  EXPECT_EQ(TextAt(ann, std::string(kWeapon) + "Costs/Coin/Amount"), "500");
  EXPECT_EQ(TextAt(ann, std::string(kWeapon) + "Costs/Steel/Amount"), "x 5");
  EXPECT_EQ(TextAt(ann, std::string(kWeapon) + "Costs/Copper/Amount"), "x 20");

  ASSERT_TRUE(Press(ann, std::string(kWeapon) + "UpgradeButton"));
  ASSERT_TRUE(Press(ann, "Dialogs/CommonConfirmDialog/Content/ConfirmButton"));
  EXPECT_EQ(TextAt(ann, std::string(kWeapon) + "Level"), "LV  1 / 4") << "the phone changes nothing itself";
  ASSERT_TRUE(Pump([&] { return TextAt(ann, std::string(kWeapon) + "Level") == "LV  2 / 4"; })) << program.text;
  ASSERT_TRUE(Pump([&] { return Heard(ann, Korvane::UI::UISoundType::MissionComplete); }));
  EXPECT_TRUE(Shown(ann, "UpgradeUI/UpgradeNotification/Panel"));
  EXPECT_EQ(TextAt(ann, "UpgradeUI/UpgradeNotification/Panel/Text"), "Gears");
  EXPECT_EQ(TextAt(ann, std::string(kWeapon) + "Costs/Coin/Amount"), "1,000") << "the second step's cost";
  // The master raised the gun it was named (5402 carries the item's id) and took the step.
  const nlohmann::json record = Record("Ann");
  EXPECT_EQ(GunLevel(record), 1);
  EXPECT_EQ(record["CurrencyData"]["Coin"], 100);
  EXPECT_EQ(record["CurrencyData"]["Steel"], 0);
  EXPECT_EQ(record["CurrencyData"]["Copper"], 0);
  EXPECT_EQ(ann.Currency().coin, 100U) << "the push brought the balance";
}

// At the top step there is nothing left to buy (the master would answer "IU"): no button.
// The reset box reads the level after the top, its dialog the way back to the first with the
// coin cost the master takes; confirming sends 5404, and the push brings level 0 back.
TEST_F(UpgradeRoadTest, AtTheTopTheGunIsResetToTheFirstLevelForTheCostTheMasterTakes) {
  const int port = StartMasterAndSpawner();
  RoadPlayer& ann = InHub("Ann", port, 3, {{"Coin", 4800}, {"Steel", 0}, {"Copper", 0}});
  if (HasFatalFailure()) return;
  // The reset's price: the base and each step's steel and copper at their coin rates.
  std::uint64_t cost = 0, steelBack = 0, copperBack = 0;
  {
    engine::World::Scope scope(home.world());
    const Korvane::GenericWeaponItem* gun = nullptr;
    for (const auto* weapon : Korvane::ItemDatabase::instance()->GetItemsOfType<Korvane::GenericWeaponItem>())
      if (weapon->GetID() == kGun) gun = weapon;
    ASSERT_NE(gun, nullptr);
    ASSERT_EQ(gun->upgradeInfos.size(), 3U);
    const nlohmann::json settings =
        nlohmann::json::parse(std::ifstream(std::string(KORVANE_DATA_DIR) + "/settings/general/TransactionSettings.json"));
    cost = settings["itemDisintegrationBaseCost"]["coinAmount"].get<std::uint64_t>();
    for (const auto& step : gun->upgradeInfos) {
      steelBack += step.upgradeCost.steelAmount;
      copperBack += step.upgradeCost.copperAmount;
    }
    cost += steelBack * settings["steelToCoinCostRadio"].get<std::uint64_t>() +
            copperBack * settings["copperToCoinCostRadio"].get<std::uint64_t>();
  }
  OpenWeaponPage(ann);
  if (HasFatalFailure()) return;
  EXPECT_EQ(TextAt(ann, std::string(kWeapon) + "Level"), "LV  4 / 4");
  EXPECT_FALSE(Shown(ann, std::string(kWeapon) + "UpgradeButton")) << "no step left to buy";
  EXPECT_EQ(TextAt(ann, std::string(kWeapon) + "LevelReset/Level"), "4");

  ASSERT_TRUE(Press(ann, std::string(kWeapon) + "LevelReset/ResetButton"));
  EXPECT_EQ(TextAt(ann, "UpgradeUI/LevelResetDialog/Content/LevelDesc"), "LV 4 >> LV 1");
  EXPECT_NE(TextAt(ann, "UpgradeUI/LevelResetDialog/Content/Cost").find(WithThousands(cost)), std::string::npos)
      << TextAt(ann, "UpgradeUI/LevelResetDialog/Content/Cost") << " against " << cost;
  ASSERT_TRUE(Press(ann, "UpgradeUI/LevelResetDialog/Content/YesButton"));
  EXPECT_FALSE(Shown(ann, "UpgradeUI/LevelResetDialog/Content"));
  ASSERT_TRUE(Pump([&] { return TextAt(ann, std::string(kWeapon) + "Level") == "LV  1 / 4"; })) << program.text;
  EXPECT_FALSE(Shown(ann, std::string(kWeapon) + "LevelReset")) << "level 0 hides the box";
  EXPECT_TRUE(Shown(ann, std::string(kWeapon) + "UpgradeButton"));
  const nlohmann::json record = Record("Ann");
  EXPECT_EQ(GunLevel(record), 0);
  EXPECT_EQ(record["CurrencyData"]["Coin"], 5000 - cost);
  EXPECT_EQ(record["CurrencyData"]["Steel"], steelBack) << "the steps' steel comes back";
  EXPECT_EQ(record["CurrencyData"]["Copper"], copperBack);
  EXPECT_EQ(ann.Currency().coin, 5000 - cost) << "the push brought the balance";
}

}  // namespace upgrade_road_test
}  // namespace Vessik::MasterServer
