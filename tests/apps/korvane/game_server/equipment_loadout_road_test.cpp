// The equipment selector's loadout on the road with real processes: a player signed in to
// the master, whose record there owns three primaries and two helmets, equips the second
// primary on the selector page of its game process (the page from data/ui), hides the page,
// and the game server the master spawned admits it (token, 4005 loadout checked against the
// master's record) with that primary, the secondary and the helmet as they were.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "character/equipment/loadout_message.h"
#include "character/equipment/saved_loadouts.h"
#include "client/playerdata/player_data_manager.h"
#include "content/items/databases.h"
#include "gameserver/network/korvane_network_manager.h"
#include "masterserver/docdb/open_database.h"
#include "masterserver/modules/account_names.h"
#include "ui/equipment/equipment_inventory.h"
#include "ui/equipment/equipment_lists.h"
#include "ui/toolkit/probe.h"
#include "ui/toolkit/toolkit_test_support.h"
#include "created_room.h"
#include "road_fixture.h"

namespace Vessik::MasterServer {
namespace equipment_loadout_road_test {

using Client = Testing::MasterFixture::Client;
using Korvane::EquipmentSetting::EquipmentInventory;
using Korvane::EquipmentSetting::EquipmentPanel;
using Korvane::EquipmentSetting::Enum_EquipmentMode;
using Korvane::UI::UIProbe;

constexpr const char* kSelector = "EquipmentUI/EquipmentPanel/Selector";

class EquipmentLoadoutRoadTest : public Testing::GameClientRoadTest {
 protected:
  // The player's record as the master keeps it: these items owned besides the defaults.
  void Own(const std::string& username, const std::vector<std::uint32_t>& ids) {
    auto store = DocDb::OpenSqliteDatabase(folder_ / std::string(DocDb::kDefaultSqliteFileName));
    DocDb::Collection players = store->GetCollection("playerData");
    const auto document = players.FindOne({{"UsernameKey", UsernameKey(username)}});
    ASSERT_TRUE(document.has_value());
    nlohmann::json inventory = (*document)["InventoryData"];
    for (std::uint32_t id : ids) {
      bool owned = false;
      for (const auto& item : inventory["items"]) owned = owned || item["itemID"] == id;
      if (!owned) inventory["items"].push_back({{"itemID", id}, {"itemLevel", 0}});
    }
    ASSERT_TRUE(players.FindAndModify({{"UsernameKey", UsernameKey(username)}}, {.set = {{"InventoryData", inventory}}}));
  }
  // Frames the game process a few times, the master with it.
  void Frames(int count) {
    int done = 0;
    Pump([&] { return ++done > count; });
  }
};

TEST_F(EquipmentLoadoutRoadTest, TheGameServerAdmitsThePlayerWithThePrimaryEquippedOnTheSelector) {
  StartMasterAndFixture();
  Client& ann = fixture->SignedIn("ann");
  Record(ann);  // the master makes the record at its first reading
  const auto* settings = Korvane::CharacterSettings::instance();
  const Korvane::WeaponItem* first = settings->defaultPrimaryWeapon.get();
  ASSERT_NE(first, nullptr);
  std::vector<const Korvane::WeaponItem*> primaries{first};
  for (const auto* weapon : Korvane::ItemDatabase::instance()->GetItemsOfType<Korvane::GenericWeaponItem>())
    if (weapon->weaponType == Korvane::WeaponType::PrimaryWeapon && weapon != first && primaries.size() < 3)
      primaries.push_back(weapon);
  ASSERT_EQ(primaries.size(), 3u);
  std::vector<std::uint32_t> extra{primaries[1]->GetID(), primaries[2]->GetID()};
  for (const auto* helmet : Korvane::ItemDatabase::instance()->GetItemsOfType<Korvane::HelmetItem>())
    if (extra.size() < 4) extra.push_back(helmet->GetID());
  Own("ann", extra);
  const Korvane::PlayerData record = Record(ann);
  ASSERT_TRUE(record.InventoryData->CheckForItem(primaries[2]->GetID()));

  const auto room = Testing::CreateRoom(ann, "1");
  ASSERT_TRUE(Pump([&] { return room->Settled(); })) << program.text;
  ASSERT_TRUE(room->access) << room->creation->failureReason().value_or("") << program.text;

  // The game process: the player's data as the sign-in left it, the loadout saved on the
  // phone, and the 4005 loadout taken from them as the client's session wires it.
  Korvane::Testing::MatchPlayer& game = NewPlayer(loadout);
  const Korvane::WeaponItem* secondary = nullptr;
  const Korvane::HelmetItem* helmet = nullptr;
  EquipmentPanel* panel = nullptr;
  game.In([&] {
    Korvane::PlayerDataManager::SetPlayerData(record, {});
    Korvane::SavedLoadouts::SetUsername("ann");
    Korvane::PlayerDataManager::FixPlayerLoadouts();
    Korvane::KorvaneNetworkManager::LocalLoadoutSource() = [] {
      const auto& owned = Korvane::PlayerDataManager::playerData().InventoryData;
      return Korvane::LoadoutMessage(Korvane::SavedLoadouts::playerLoadouts().front(), *owned);
    };
    secondary = Korvane::PlayerDataManager::GetEquippedWeaponItem(0, Korvane::WeaponType::SecondaryWeapon);
    helmet = Korvane::PlayerDataManager::GetEquippedHelmet(0);
    ASSERT_TRUE(toolkittest::LoadTemplate("ui/GameUISettingCenter.prefab"));
    ASSERT_TRUE(toolkittest::LoadTemplate("ui/EquipmentSelector.prefab"));
    panel = engine::GameObject::Find("EquipmentUI/EquipmentPanel")->GetComponent<EquipmentPanel>();
  });
  Frames(2);
  game.In([&] {
    EquipmentInventory::instance()->selectEquipmentMode = Enum_EquipmentMode::PrimaryWeapon;
    panel->SwitchSelectorPanel();
  });
  Frames(2);
  game.In([&] {
    const std::string rows = std::string(kSelector) + "/ScrollView/Content/";
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(UIProbe::Read(rows + std::to_string(i) + "/Title").text, primaries[static_cast<std::size_t>(i)]->itemName());
    EXPECT_TRUE(UIProbe::Read(rows + "0/EquippedMask").active);
    EXPECT_TRUE(engine::GameObject::Find(rows + "1/Button")->GetComponent<engine::Button>()->Click());
  });
  Frames(1);
  game.In([&] {
    EXPECT_TRUE(engine::GameObject::Find(std::string(kSelector) + "/EquipButton")->GetComponent<engine::Button>()->Click());
    panel->SwitchEquipmentPanel();
  });
  Frames(1);

  game.Connect(*room->access);
  ASSERT_TRUE(Pump([&] { return game.Player("ann") != nullptr || Logged("Matching To Inventory Data Failed"); }))
      << program.text;
  EXPECT_FALSE(Logged("Matching To Inventory Data Failed")) << program.text;
  const Korvane::PlayerProperties* props = game.Player("ann");
  ASSERT_NE(props, nullptr);
  ASSERT_NE(props->playerInventoryData(), nullptr);
  const Korvane::PlayerInventoryData& admitted = *props->playerInventoryData();
  EXPECT_EQ(admitted.primaryWeapon.weapon, primaries[1]) << "the primary equipped on the selector";
  EXPECT_EQ(admitted.secondaryWeapon.weapon, secondary) << "the secondary untouched";
  EXPECT_EQ(admitted.helmet.item, helmet);
}

}  // namespace equipment_loadout_road_test
}  // namespace Vessik::MasterServer
