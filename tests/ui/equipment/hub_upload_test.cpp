// The selector page in a hub on the in-process transport, with the client's own player data:
// equipping the second of three primaries and hiding the page sends the hub server the new
// loadout once (15000) and saves the player's loadout file, which a later start reads back.

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "equipment_test_support.h"
#include "match/match_worlds.h"
#include "safezone/safezone_inventory_update_event_handler.h"
#include "safezone/safezone_ui_event_handler.h"

namespace equipmenttest {
namespace {

using Korvane::UI::UIProbe;
using match_test::kServer;
using match_test::MatchWorlds;

// Two worlds run side by side, the server and client 1, and code that touches a world's objects
// runs inside m.In for that world. SetUp joins the client, gives it a player record and a loadout,
// and loads the page. The tests then press a row and the equip button, which change the client's
// loadout at once, and close the page, which triggers the upload and the save. The results are
// read from the server's copy through received() and from the loadout file. The dirty flag links
// the steps: equipping sets it and a successful save clears it.
class HubUpload : public ::testing::Test {
 protected:
  void SetUp() override {
    rifleA = items.Add<GenericWeaponItem>(1201, "RifleA");
    rifleB = items.Add<GenericWeaponItem>(1202, "RifleB");
    rifleC = items.Add<GenericWeaponItem>(1203, "RifleC");
    pistol = items.Add<GenericWeaponItem>(1210, "Pistol");
    // This type puts the pistol in the secondary slot, so equipping it after rifleA does not
    // replace the primary.
    pistol->weaponType = WeaponType::SecondaryWeapon;
    helmetA = items.Add<HelmetItem>(1301, "HelmetA");
    HelmetItem* helmetB = items.Add<HelmetItem>(1302, "HelmetB");
    // A whole loadout: every slot holds an item.
    const ItemSystem::Item* rest[] = {items.Add<MeleeWeaponItem>(1401, "Knife"), items.Add<GrenadeItem>(1402, "Frag"),
                                      items.Add<VestItem>(1403, "Vest"),         items.Add<BagItem>(1404, "Pack"),
                                      items.Add<SkinItem>(1405, "Skin"),         items.Add<FullSkinItem>(1406, "Suit")};
    for (int world : {kServer, 1}) m.In(world, [&] { ItemDatabase::SetInstance(&items.database); });

    auto rule = std::make_shared<match_test::TimedRule>();
    // Only one client joins, so the count needed to start is never reached.
    rule->minPlayerCountToStart = 99;
    m.StartServer(rule);
    m.Join(1, "alpha");
    // Both worlds must have the player's props before going on: the client's get a component
    // below, and received() dereferences the server's.
    ASSERT_TRUE(m.d.RunUntil([&] { return m.Props(1, "alpha") && m.Props(kServer, "alpha"); }));
    m.Steps(2);

    m.In(1, [&] {
      // The record the sign-in gives the client, and the loadout saved on this phone.
      PlayerData record = PlayerData::GuestData();
      record.Username = "alpha";
      record.InventoryData = std::make_shared<InventoryData>();
      // The selector lists the primaries in this order, so rifleA, rifleB and rifleC become rows
      // 0, 1 and 2. The tests press row 1 to get rifleB.
      for (const ItemSystem::Item* item :
           std::initializer_list<const ItemSystem::Item*>{rifleA, rifleB, rifleC, pistol, helmetA, helmetB})
        record.InventoryData->items.push_back({item->GetID(), 0});
      for (const ItemSystem::Item* item : rest) record.InventoryData->items.push_back({item->GetID(), 0});
      PlayerDataManager::SetPlayerData(record, {});
      SavedLoadouts::SetUsername("alpha");
      PlayerDataManager::EquipWeaponItem(0, rifleA);
      PlayerDataManager::EquipWeaponItem(0, pistol);
      PlayerDataManager::EquipHelmet(0, helmetA);
      // The equips above have marked the inventory as changed. Clearing the flag leaves the test's
      // own equip as the change that closing the page has to handle.
      PlayerDataManager::ClearInventoryDirtyFlag();
      file = SavedLoadouts::FilePath();
      // A file left from an earlier run would make the later existence checks meaningless.
      std::filesystem::remove(file);
      engine::GameObject::Create("SafeZoneUI")->AddComponent<SafeZoneUIEventHandler>();
      m.Props(1, "alpha")->gameObject()->AddComponent<SafeZoneInventoryUpdateEventHandler>();
      ASSERT_TRUE(toolkittest::LoadTemplate("ui/GameUISettingCenter.prefab"));
      ASSERT_TRUE(toolkittest::LoadTemplate("ui/CommonMessageManager.prefab"));
      ASSERT_TRUE(toolkittest::LoadTemplate("ui/EquipmentSelector.prefab"));
      Korvane::UI::UIProbe::Find("EquipmentUI/EquipmentPanel")->SetActive(true);  // the hub panel opened
    });
    m.Steps(2);
    panel =
        m.In(1, [] { return engine::GameObject::Find("EquipmentUI/EquipmentPanel")->GetComponent<EquipmentPanel>(); });
  }
  // The failure test puts a directory with content at this path, which a plain remove could not
  // delete.
  void TearDown() override { std::filesystem::remove_all(file); }

  std::vector<std::uint32_t> received() {
    return m.In(kServer, [&] { return match_test::LoadoutIds(*m.Props(kServer, "alpha")->playerInventoryData()); });
  }
  // The mode has to be set before the switch, because it tells the selector which slot to open on.
  // The steps afterwards let the rows appear before a test looks them up.
  void OpenPrimaries() {
    m.In(1, [&] {
      EquipmentInventory::instance()->selectEquipmentMode = Enum_EquipmentMode::PrimaryWeapon;
      panel->SwitchSelectorPanel();
    });
    m.Steps(2);
  }
  void Close() {
    m.In(1, [&] { panel->SwitchEquipmentPanel(); });
    // The upload has to travel from the client world to the server world, so received() is only
    // meaningful after these steps.
    m.Steps(12);
  }

  Items items;  // outlives the worlds that point at it
  MatchWorlds m{1};
  GenericWeaponItem *rifleA = nullptr, *rifleB = nullptr, *rifleC = nullptr, *pistol = nullptr;
  HelmetItem* helmetA = nullptr;
  EquipmentPanel* panel = nullptr;
  std::string file;
};

TEST_F(HubUpload, HidingTheSelectorSendsAndSavesTheEquippedLoadout) {
  // Taken before the page opens, so the comparison below shows that equipping alone leaves the
  // server's copy unchanged.
  const auto before = received();
  OpenPrimaries();
  m.In(1, [&] {
    const std::string row = std::string(kSelector) + "/ScrollView/Content/";
    EXPECT_EQ(UIProbe::Read(row + "0/Title").text, "RifleA");
    EXPECT_TRUE(UIProbe::Read(row + "0/EquippedMask").active);
    EXPECT_EQ(UIProbe::Read(row + "2/Title").text, "RifleC");
    EXPECT_TRUE(engine::GameObject::Find(row + "1/Button")->GetComponent<engine::Button>()->Click());
  });
  m.Steps(1);
  m.In(1, [&] {
    EXPECT_TRUE(
        engine::GameObject::Find(std::string(kSelector) + "/EquipButton")->GetComponent<engine::Button>()->Click());
    EXPECT_EQ(PlayerDataManager::GetEquippedWeaponItem(0, WeaponType::PrimaryWeapon), rifleB);
    EXPECT_EQ(PlayerDataManager::GetEquippedWeaponItem(0, WeaponType::SecondaryWeapon), pistol);
  });
  // As many steps as Close() runs, so an upload started by the equip press would have had the same
  // time to arrive.
  m.Steps(12);
  EXPECT_EQ(received(), before) << "nothing leaves while the page is open";
  EXPECT_FALSE(std::filesystem::exists(file));

  Close();  // the page hides
  const auto sent = received();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.front(), rifleB->GetID()) << "the hub server holds the new primary";
  EXPECT_NE(std::find(sent.begin(), sent.end(), pistol->GetID()), sent.end()) << "and the old secondary";
  ASSERT_TRUE(std::filesystem::exists(file));
  m.In(1, [&] {
    EXPECT_FALSE(PlayerDataManager::isInventoryDirty());
    // Memory already holds rifleB at this point. Without the overwrite, the check after Load would
    // pass even if nothing were read from the file.
    SavedLoadouts::playerLoadouts()[0].primaryWeapon = rifleC;  // what a restart would forget
    SavedLoadouts::Load();
    EXPECT_EQ(SavedLoadouts::playerLoadouts()[0].primaryWeapon, rifleB) << "the file holds the equipped primary";
    EXPECT_EQ(SavedLoadouts::playerLoadouts()[0].helmet, helmetA);
  });
  EXPECT_FALSE(m.In(1, [] { return UIProbe::Read("EquipmentUI/EquipmentPanel/SaveFailureText").active; }));
}

TEST_F(HubUpload, AFailedSaveFloatsAnErrorAndKeepsTheChangeForTheNextClose) {
  // The child directory keeps the place from being empty, so neither writing a file here nor a
  // plain remove can succeed.
  std::filesystem::create_directories(file + "/held");  // the file's place is taken: the save fails
  OpenPrimaries();
  m.In(1, [&] {
    engine::GameObject::Find(std::string(kSelector) + "/ScrollView/Content/1/Button")
        ->GetComponent<engine::Button>()
        ->Click();
  });
  m.Steps(1);
  m.In(1, [&] {
    engine::GameObject::Find(std::string(kSelector) + "/EquipButton")->GetComponent<engine::Button>()->Click();
  });
  Close();
  m.In(1, [&] {
    const auto notice = UIProbe::Read("EquipmentUI/EquipmentPanel/SaveFailureText");
    EXPECT_TRUE(notice.active);
    EXPECT_EQ(notice.text, "Loadout Not Saved");
    // The equip itself is kept although the save failed, and the flag stays set so that a later
    // close tries again.
    EXPECT_TRUE(PlayerDataManager::isInventoryDirty()) << "the change waits for the next close";
  });
  EXPECT_TRUE(std::filesystem::exists(file + "/held")) << "what stood there is left alone";

  std::filesystem::remove_all(file);
  // Nothing is picked during this showing. The save on closing comes only from the flag still set
  // by the failed attempt, and it must write rifleB.
  OpenPrimaries();
  Close();
  // A plain existence check would also accept a directory, such as the one that blocked the first
  // save.
  ASSERT_TRUE(std::filesystem::is_regular_file(file)) << "the next close saves";
  m.In(1, [&] {
    EXPECT_FALSE(PlayerDataManager::isInventoryDirty());
    SavedLoadouts::Load();
    EXPECT_EQ(SavedLoadouts::playerLoadouts()[0].primaryWeapon, rifleB);
  });
}

}  // namespace
}  // namespace equipmenttest
