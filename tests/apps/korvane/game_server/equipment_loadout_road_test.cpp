// The equipment selector's loadout on the road with real processes: a player signed in to
// the master, whose record there owns three primaries and two helmets, equips the second
// primary on the selector page of its game process (the page from data/ui), hides the page,
// and the game server the master spawned admits it (token, 4005 loadout checked against the
// master's record) with that primary, the secondary and the helmet as they were. A loadout
// the record no longer owns is refused: the phone hears why, floats it on the equipment
// panel and keeps its loadout file.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "character/equipment/loadout_message.h"
#include "character/equipment/saved_loadouts.h"
#include "client/playerdata/player_data_manager.h"
#include "content/bundles/asset_bundle_manager.h"
#include "content/items/databases.h"
#include "gameserver/network/korvane_network_manager.h"
#include "masterserver/docdb/open_database.h"
#include "masterserver/modules/account_names.h"
#include "ui/equipment/equipment_inventory.h"
#include "ui/equipment/equipment_lists.h"
#include "ui/equipment/preview_handlers.h"
#include "ui/equipment/weapon_skin_ui.h"
#include "ui/toolkit/probe.h"
#include "ui/toolkit/toolkit_test_support.h"
#include "created_room.h"
#include "road_fixture.h"
#include "ui/equipment/install.h"

namespace Vessik::MasterServer {
namespace equipment_loadout_road_test {

using Client = Testing::MasterFixture::Client;
using Korvane::EquipmentSetting::EquipmentInventory;
using Korvane::EquipmentSetting::EquipmentPanel;
using Korvane::EquipmentSetting::Enum_EquipmentMode;
using Korvane::UI::UIProbe;

// Hierarchy path of the selector page. Rows and buttons are found by appending to it, for example
// "/ScrollView/Content/1/Button" for the second row, so these lookups depend on the object names
// in the page's prefab.
constexpr const char* kSelector = "EquipmentUI/EquipmentPanel/Selector";

// Builds both sides of an admission. Own and Disown edit the master's stored record, Phone sets up
// a game process from a record read earlier, and EquipPrimaryRow changes the loadout through the
// page as taps would. The order matters: the record must exist before Own edits it, Phone must run
// before any page is used, and the equipping must be done before the test connects, because the
// loadout is read from the saved loadouts when it is asked for.
class EquipmentLoadoutRoadTest : public Testing::GameClientRoadTest {
 protected:
  // The player's record as the master keeps it: these items owned besides the defaults.
  void Own(const std::string& username, const std::vector<std::uint32_t>& ids) {
    // Opens the master's own database file directly, beside the running master, for this one edit.
    // The player's document has to be there already, so a test calls Record first; without it the
    // assertion below ends this helper, but not the test that called it.
    auto store = DocDb::OpenSqliteDatabase(folder_ / std::string(DocDb::kDefaultSqliteFileName));
    DocDb::Collection players = store->GetCollection("playerData");
    const auto document = players.FindOne({{"UsernameKey", UsernameKey(username)}});
    ASSERT_TRUE(document.has_value());
    // A copy of the whole inventory is edited and set back as one value, so whatever else it holds
    // beside the items is carried over as read.
    nlohmann::json inventory = (*document)["InventoryData"];
    for (std::uint32_t id : ids) {
      // An id already in the record is not added twice, nor is one repeated in `ids`: for {7, 7}
      // the second pass finds the entry that the first one pushed.
      bool owned = false;
      for (const auto& item : inventory["items"]) owned = owned || item["itemID"] == id;
      if (!owned) inventory["items"].push_back({{"itemID", id}, {"itemLevel", 0}});
    }
    ASSERT_TRUE(players.FindAndModify({{"UsernameKey", UsernameKey(username)}}, {.set = {{"InventoryData", inventory}}}));
  }
  // The record without that item.
  void Disown(const std::string& username, std::uint32_t id) {
    auto store = DocDb::OpenSqliteDatabase(folder_ / std::string(DocDb::kDefaultSqliteFileName));
    DocDb::Collection players = store->GetCollection("playerData");
    const auto document = players.FindOne({{"UsernameKey", UsernameKey(username)}});
    ASSERT_TRUE(document.has_value());
    nlohmann::json inventory = (*document)["InventoryData"];
    // The kept entries go into a new array instead of being erased during the loop. Each entry
    // with the id is dropped; an id that isn't there leaves the list as it was.
    nlohmann::json kept = nlohmann::json::array();
    for (const auto& item : inventory["items"])
      if (item["itemID"] != id) kept.push_back(item);
    inventory["items"] = kept;
    ASSERT_TRUE(players.FindAndModify({{"UsernameKey", UsernameKey(username)}}, {.set = {{"InventoryData", inventory}}}));
  }
  // Frames the game process a few times, the master with it.
  void Frames(int count) {
    // With a count of 2 the condition answers false, false, then true at its third call, which
    // ends the pump.
    int done = 0;
    Pump([&] { return ++done > count; });
  }
  // Three primaries, the default first, two of them owned besides the defaults, and helmets.
  std::vector<const Korvane::WeaponItem*> OwnThreePrimaries(const std::string& username) {
    // A borrowed pointer, kept by the character settings. Without a default primary the list comes
    // back empty and the callers' size check fails the test.
    const Korvane::WeaponItem* first = Korvane::CharacterSettings::instance()->defaultPrimaryWeapon.get();
    std::vector<const Korvane::WeaponItem*> primaries;
    if (!first) return primaries;
    primaries.push_back(first);
    // The position in this list matters: EquipPrimaryRow expects row i of the selector to show
    // primaries[i], with the default at 0 and the others in database order.
    for (const auto* weapon : Korvane::ItemDatabase::instance()->GetItemsOfType<Korvane::GenericWeaponItem>())
      if (weapon->weaponType == Korvane::WeaponType::PrimaryWeapon && weapon != first && primaries.size() < 3)
        primaries.push_back(weapon);
    // With too few primaries in the database the record is left untouched, and the callers stop on
    // the size.
    if (primaries.size() < 3) return primaries;
    // The default primary isn't added here. The two others take two of the four places, which
    // leaves room for at most two helmets.
    std::vector<std::uint32_t> extra{primaries[1]->GetID(), primaries[2]->GetID()};
    for (const auto* helmet : Korvane::ItemDatabase::instance()->GetItemsOfType<Korvane::HelmetItem>())
      if (extra.size() < 4) extra.push_back(helmet->GetID());
    Own(username, extra);
    return primaries;
  }
  // The game process of the signed-in player: its data as the sign-in left it, the loadout
  // the phone saved, the 4005 loadout taken from them as the client's session wires it, and
  // the equipment screens from data/ui.
  EquipmentPanel* Phone(Korvane::Testing::MatchPlayer& game, const Korvane::PlayerData& record,
                        const std::string& username) {
    // Stays null when the panel's object or component isn't found, so each test asserts on it
    // before use.
    EquipmentPanel* panel = nullptr;
    game.In([&] {
      Korvane::PlayerDataManager::SetPlayerData(record, {});
      Korvane::SavedLoadouts::SetUsername(username);
      Korvane::PlayerDataManager::FixPlayerLoadouts();
      // The source captures nothing and looks up the first saved loadout and the inventory at each
      // call. A primary equipped after this setup is therefore in the message sent at the connect.
      // It needs at least one saved loadout and a non-null inventory.
      Korvane::KorvaneNetworkManager::LocalLoadoutSource() = [] {
        const auto& owned = Korvane::PlayerDataManager::playerData().InventoryData;
        return Korvane::LoadoutMessage(Korvane::SavedLoadouts::playerLoadouts().front(), *owned);
      };
      EXPECT_TRUE(toolkittest::LoadTemplate("ui/GameUISettingCenter.prefab"));
      EXPECT_TRUE(toolkittest::LoadTemplate("ui/EquipmentSelector.prefab"));
      Korvane::ui::equipment::RegisterTypes();
      // Loading goes on after this block, so the operations are kept in the fixture and polled
      // below while the frames run.
      for (const char* name : {"ui", "character/weapons", "character/melee", "character/equipment"})
        previewBundles.push_back(AssetBundles::AssetBundleManager::LoadAssetBundle(name));
      if (auto* screen = UIProbe::Find("EquipmentUI/EquipmentPanel")) screen->SetActive(true);  // the hub panel opened
      if (auto* object = engine::GameObject::Find("EquipmentUI/EquipmentPanel"))
        panel = object->GetComponent<EquipmentPanel>();
    });
    // The preview rigs' templates and models, from the built bundles as a phone fetches them.
    EXPECT_TRUE(Pump([&] {
      // The operations are polled inside the game process that started them, and the pump ends
      // once all of them are done.
      return game.In([&] {
        return std::all_of(previewBundles.begin(), previewBundles.end(), [](const auto& op) { return op->isDone(); });
      });
    }));
    return panel;
  }
  // Held by the fixture so that the operations outlive the block in Phone that starts them.
  std::vector<std::shared_ptr<AssetBundles::ILoadAssetBundleOperation>> previewBundles;
  // The primary selector opened, its rows read, row `row` tapped and equipped, the page hidden.
  void EquipPrimaryRow(Korvane::Testing::MatchPlayer& game, EquipmentPanel* panel,
                       const std::vector<const Korvane::WeaponItem*>& primaries, int row) {
    Frames(2);
    game.In([&] {
      // The mode is set before the page opens, so that the page opens on primaries.
      EquipmentInventory::instance()->selectEquipmentMode = Enum_EquipmentMode::PrimaryWeapon;
      panel->SwitchSelectorPanel();
    });
    // Each user action sits in its own block with frames between, so the page can react to one
    // before the next reads or taps it.
    Frames(2);
    game.In([&] {
      const std::string rows = std::string(kSelector) + "/ScrollView/Content/";
      for (int i = 0; i < 3; ++i)
        EXPECT_EQ(UIProbe::Read(rows + std::to_string(i) + "/Title").text, primaries[static_cast<std::size_t>(i)]->itemName());
      // The default in row 0 is the one equipped at the start, so tapping row 1 or 2 is a real
      // change of loadout.
      EXPECT_TRUE(UIProbe::Read(rows + "0/EquippedMask").active);
      EXPECT_TRUE(engine::GameObject::Find(rows + std::to_string(row) + "/Button")->GetComponent<engine::Button>()->Click());
    });
    Frames(1);
    // The tap on the row picks the weapon; this second button equips it. The page is hidden after
    // that.
    game.In([&] {
      EXPECT_TRUE(engine::GameObject::Find(std::string(kSelector) + "/EquipButton")->GetComponent<engine::Button>()->Click());
      panel->SwitchEquipmentPanel();
    });
    Frames(1);
  }
};

TEST_F(EquipmentLoadoutRoadTest, TheGameServerAdmitsThePlayerWithThePrimaryEquippedOnTheSelector) {
  StartMasterAndFixture();
  Client& ann = fixture->SignedIn("ann");
  Record(ann);  // the master makes the record at its first reading
  const std::vector<const Korvane::WeaponItem*> primaries = OwnThreePrimaries("ann");
  ASSERT_EQ(primaries.size(), 3u);
  // Read again after the edit, so the phone starts from a record that has the added items. The
  // next check shows that the master sees the edit too.
  const Korvane::PlayerData record = Record(ann);
  ASSERT_TRUE(record.InventoryData->CheckForItem(primaries[2]->GetID()));

  const auto room = Testing::CreateRoom(ann, "1");
  // Settled covers failure as well as success, hence the separate check for the access, which
  // prints the failure reason.
  ASSERT_TRUE(Pump([&] { return room->Settled(); })) << program.text;
  ASSERT_TRUE(room->access) << room->creation->failureReason().value_or("") << program.text;

  Korvane::Testing::MatchPlayer& game = NewPlayer(loadout);
  EquipmentPanel* panel = Phone(game, record, "ann");
  ASSERT_NE(panel, nullptr);
  const Korvane::WeaponItem* secondary = nullptr;
  const Korvane::HelmetItem* helmet = nullptr;
  // Taken before the equipping, as the values that the admitted loadout must still have
  // afterwards.
  game.In([&] {
    secondary = Korvane::PlayerDataManager::GetEquippedWeaponItem(0, Korvane::WeaponType::SecondaryWeapon);
    helmet = Korvane::PlayerDataManager::GetEquippedHelmet(0);
  });
  EquipPrimaryRow(game, panel, primaries, 1);

  game.Connect(*room->access);
  // Either outcome ends the wait, so a refusal shows up at once in the next check instead of
  // running into the time limit.
  ASSERT_TRUE(Pump([&] { return game.Player("ann") != nullptr || Logged("Matching To Inventory Data Failed"); }))
      << program.text;
  EXPECT_FALSE(Logged("Matching To Inventory Data Failed")) << program.text;
  const Korvane::PlayerProperties* props = game.Player("ann");
  ASSERT_NE(props, nullptr);
  ASSERT_NE(props->playerInventoryData(), nullptr);
  const Korvane::PlayerInventoryData& admitted = *props->playerInventoryData();
  // Items are compared by pointer: the admitted weapon must be the very database object that was
  // put in the list.
  EXPECT_EQ(admitted.primaryWeapon.weapon, primaries[1]) << "the primary equipped on the selector";
  EXPECT_EQ(admitted.secondaryWeapon.weapon, secondary) << "the secondary untouched";
  EXPECT_EQ(admitted.helmet.item, helmet);
}

TEST_F(EquipmentLoadoutRoadTest, ALoadoutTheRecordNoLongerOwnsIsRefusedAndThePhoneFloatsWhyAndKeepsItsFile) {
  StartMasterAndFixture();
  Client& bob = fixture->SignedIn("bob");
  Record(bob);
  const std::vector<const Korvane::WeaponItem*> primaries = OwnThreePrimaries("bob");
  ASSERT_EQ(primaries.size(), 3u);
  // Read before Disown runs, so the phone goes on believing it owns the third primary while the
  // master's record has lost it.
  const Korvane::PlayerData record = Record(bob);

  const auto room = Testing::CreateRoom(bob, "1");
  ASSERT_TRUE(Pump([&] { return room->Settled(); })) << program.text;
  ASSERT_TRUE(room->access) << room->creation->failureReason().value_or("") << program.text;

  Korvane::Testing::MatchPlayer& game = NewPlayer(loadout);
  EquipmentPanel* panel = Phone(game, record, "bob");
  ASSERT_NE(panel, nullptr);
  EquipPrimaryRow(game, panel, primaries, 2);
  // The file the hub wrote when the page closed.
  std::string path;
  game.In([&] {
    // A failed assertion here leaves just this block. The path then stays empty, nothing is read
    // from it, and the check for empty bytes below stops the test.
    ASSERT_TRUE(Korvane::SavedLoadouts::Save());
    path = Korvane::SavedLoadouts::FilePath();
  });
  // Reads the file anew at each call, in binary so that the comparison is byte for byte. A file
  // that can't be opened gives an empty string.
  const auto bytes = [&] {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  const std::string saved = bytes();
  ASSERT_FALSE(saved.empty());
  // Meanwhile the master's record lost that primary (sold, say).
  Disown("bob", primaries[2]->GetID());

  game.Connect(*room->access);
  // The wait needs both the floated text and the lost connection, so it doesn't depend on which
  // comes first.
  const auto floated = [&] {
    return game.In([] { return UIProbe::Read("EquipmentUI/EquipmentPanel/SaveFailureText").active; });
  };
  ASSERT_TRUE(Pump([&] { return floated() && !game.Connected(); })) << program.text;
  EXPECT_TRUE(Logged("Matching To Inventory Data Failed")) << program.text;
  // The same reason must appear in three places: the log, the panel's text and the client's last
  // refusal reason.
  game.In([] {
    EXPECT_EQ(UIProbe::Read("EquipmentUI/EquipmentPanel/SaveFailureText").text, "Matching To Inventory Data Failed");
    EXPECT_EQ(QeHrx::QeUnetHrxNetworkManager::Class().lastRefusalReason, "Matching To Inventory Data Failed");
  });
  EXPECT_EQ(game.Player("bob"), nullptr);
  EXPECT_EQ(bytes(), saved) << "the phone keeps its loadout file";
}

TEST_F(EquipmentLoadoutRoadTest, ASkinEquippedInSkinModeShowsOnTheGunRigAndReachesTheAdmission) {
  StartMasterAndFixture();
  Client& cat = fixture->SignedIn("cat");
  // The first reading makes the record. Nothing is added to it, so this test works with the
  // default primary.
  Record(cat);
  const Korvane::PlayerData record = Record(cat);
  const auto room = Testing::CreateRoom(cat, "1");
  ASSERT_TRUE(Pump([&] { return room->Settled(); })) << program.text;
  ASSERT_TRUE(room->access) << room->creation->failureReason().value_or("") << program.text;

  Korvane::Testing::MatchPlayer& game = NewPlayer(loadout);
  EquipmentPanel* panel = Phone(game, record, "cat");
  ASSERT_NE(panel, nullptr);
  Frames(2);
  game.In([&] {
    EquipmentInventory::instance()->selectEquipmentMode = Enum_EquipmentMode::PrimaryWeapon;
    panel->SwitchSelectorPanel();
  });
  Frames(2);
  // Set inside the block below, whose assertions leave the block alone; the null check after it is
  // what stops the test.
  const Korvane::WeaponSkinItem* skin = nullptr;
  game.In([&] {
    auto* skins = engine::GameObject::Find(kSelector)->GetComponent<SelectWeaponSkinUI>();
    ASSERT_NE(skins, nullptr);
    // Skin mode must be on before the list is read, and the list is expected to be filled at once,
    // with no frame between.
    skins->weaponSkinToggle.Get()->SetIsOn(true);
    ASSERT_FALSE(skins->weaponSkinList.empty()) << "the default primary allows a skin";
    skin = skins->weaponSkinList.front();
  });
  ASSERT_NE(skin, nullptr);
  Frames(1);
  game.In([&] {
    // In skin mode the rows are skins, so row 0 must be the front of the list read above.
    const std::string row = std::string(kSelector) + "/ScrollView/Content/0/Button";
    EXPECT_TRUE(engine::GameObject::Find(row)->GetComponent<engine::Button>()->Click());
  });
  Frames(1);
  game.In([&] {
    auto* rig = Korvane::UI::EquipmentPreviewHandler::rig();
    ASSERT_NE(rig, nullptr);
    ASSERT_NE(rig->currentWeaponProxy(), nullptr);
    // Checked before the equip button is clicked: the rig previews the skin from the tap alone.
    EXPECT_EQ(rig->currentWeaponProxy()->currentSkinItem(), skin) << "the gun rig shows the tapped skin";
    EXPECT_TRUE(engine::GameObject::Find(std::string(kSelector) + "/SkinEquipButton")->GetComponent<engine::Button>()->Click());
    panel->SwitchEquipmentPanel();
  });
  Frames(1);

  game.Connect(*room->access);
  ASSERT_TRUE(Pump([&] { return game.Player("cat") != nullptr || Logged("Matching To Inventory Data Failed"); }))
      << program.text;
  const Korvane::PlayerProperties* props = game.Player("cat");
  ASSERT_NE(props, nullptr);
  ASSERT_NE(props->playerInventoryData(), nullptr);
  // The skin travels among the primary's attachments, so it is searched for there, by pointer.
  const auto& attachments = props->playerInventoryData()->primaryWeapon.weaponAttachments;
  EXPECT_NE(std::find(attachments.begin(), attachments.end(), skin), attachments.end()) << "the skin among the gun's attachments";
}

}  // namespace equipment_loadout_road_test
}  // namespace Vessik::MasterServer
