// The phone's hub menus come from the interface bundle packed from data/: made in the hub
// scene when it loads, gone with it, and named in one panel manager, so that the menu bar,
// the player-against-player and the cooperative screens, the chat and the equipment screen
// all open through it. Outside the hub a team invitation is declined at once.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ui/market/ad_rewards.h"
#include "ui/market/market_panels.h"
#include "ai/soldiers/soldier_content.h"
#include "client/session/korvane_game_manager.h"
#include "client/session/network_event_listener.h"
#include "client/session/session_fixture.h"
#include "content/bundles/asset_bundle_manager.h"
#include "engine/content/template_sources.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/scene/scene_document.h"
#include "engine/ui/flowchart.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_registry.h"
#include "engine/testing/driver.h"
#include "playerdata/korvane_op_code.h"
#include "ui/equipment/equipment_lists.h"
#include "ui/equipment/upgrade_pages.h"
#include "ui/lobby/hub_menu_loading.h"
#include "ui/lobby/pve_rooms.h"
#include "ui/lobby/pve_stage_screen.h"
#include "ui/lobby/pvp_mode_screen.h"
#include "ui/market/market_services.h"
#include "safezone/npc_conversation.h"
#include "ui/menus/hub_conversation_services.h"
#include "ui/menus/local_notifications.h"
#include "ui/menus/main_menu_panel_manager.h"
#include "ui/menus/ui_motion_manager.h"
#include "ui/social/clan_screens.h"
#include "ui/social/safe_zone_chat_window.h"
#include "ui/toolkit/back_button_detector.h"
#include "ui/toolkit/dialogs.h"
#include "ui/toolkit/probe.h"
#include "safezone/install.h"

namespace hubmenuloadingtest {
namespace {

using Korvane::UI::HubMenuLoading;
using Korvane::UI::MainMenuPanelManager;
using Korvane::UI::UIProbe;

// Packs the interface folder of data/ as the content build does and opens it.
class InterfaceBundle {
 public:
  // Removes the packed folder when the fixture goes. Without a call of Open the path is empty and
  // nothing is touched, and a failed removal is ignored rather than thrown.
  ~InterfaceBundle() {
    std::error_code ignored;
    if (!site_.empty()) std::filesystem::remove_all(site_, ignored);
  }
  void Open(engine::testing::Driver& d) {
    // Stored before packing, so that the destructor clears up even if an ASSERT below ends the
    // function. The process id keeps parallel runs apart.
    site_ = std::filesystem::temp_directory_path() / ("korvane-hub-menus-" + std::to_string(::getpid()));
    const auto site = soldier_test::PackDataFolders(site_, {"ui"});
    ASSERT_FALSE(site.empty());
    engine::StreamingAssets::SetPath(site.parent_path().string());
    AssetBundles::AssetBundleManagerBase::state().allowLoadFromFile = true;
    AssetBundles::AssetBundleManagerBase::SetBaseDownloadingURL(site.string());
    auto init = AssetBundles::AssetBundleManager::Initialize();
    // The manager must be ready before a bundle is asked for. Both operations advance with the
    // driver's frames, and the limit turns one that hangs into a failed test.
    ASSERT_TRUE(d.RunUntil([&] { return init->isDone(); }, 600));
    auto open = AssetBundles::AssetBundleManager::LoadAssetBundle(HubMenuLoading::kBundle);
    ASSERT_TRUE(d.RunUntil([&] { return open->isDone(); }, 600));
    ASSERT_FALSE(open->isError());
  }

 private:
  std::filesystem::path site_;
};

// SetUp registers the scenes and installs the loader, but opens no bundle. A test that wants menus
// calls bundle.Open(d) before Load, and the one that skips it sees the hub without them. After a
// load or an opened panel, Settle runs the motions out before the screens are read.
class HubMenuLoadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Korvane::Testing::GameContent().Install();
    // The game settings' hub mode plays scenes/SafeZone; the test match is no hub.
    for (const char* name : {"SafeZone", "PvpTestMatch"})
      engine::SceneRegistry::Register(name, [] { engine::GameObject::Create("Floor"); }, std::string("scenes/") + name);
    HubMenuLoading::Install();
    HubMenuLoading::Install();  // a second call makes no second set of menus
  }
  // Runs before d and bundle are destroyed, so the loader is taken out while the driver and the
  // packed folder still exist.
  void TearDown() override { HubMenuLoading::Uninstall(); }

  // Loading is additive, so a scene loaded earlier stays. Two frames are run before the scene is
  // handed back, so that it and the menus made for it are there; callers still check isLoaded().
  engine::Scene Load(const char* name) {
    engine::SceneManager::LoadScene(name, engine::LoadSceneMode::Additive);
    d.Step();
    d.Step();
    return engine::SceneManager::GetSceneByName(name);
  }
  static std::vector<std::string> RootNames(const engine::Scene& scene) {
    std::vector<engine::GameObject*> roots;
    scene.GetRootGameObjects(roots);
    std::vector<std::string> names;
    for (engine::GameObject* root : roots) names.push_back(root->name());
    return names;
  }
  // Steps until the panel motions are over, for at most 200 frames of 0.05 seconds, ten seconds of
  // play. Without a motion manager, as when no menus were made, it returns at once.
  void Settle() {
    auto* motion = Korvane::UI::UIMotionManager::instance();
    for (int frame = 0; motion && frame < 200 && !motion->idle(); ++frame) d.Step(0.05);
  }
  // Finds a component by its object's path and gives null when either is missing. Comparing the
  // manager's fields with it shows that they point at the very objects made from the templates.
  template <class T>
  static T* At(const std::string& path) {
    engine::GameObject* object = UIProbe::Find(path);
    return object ? object->GetComponent<T>() : nullptr;
  }

  engine::testing::Driver d;
  InterfaceBundle bundle;
};

// Goes through the menus' whole life in one run: none in a match, all in the hub under one
// manager, each screen opened through that manager, and all gone after the unload.
TEST_F(HubMenuLoadingTest, TheHubSceneGetsEveryMenuAndOneManagerNamingAllTheirPanels) {
  bundle.Open(d);
  // The match is loaded with the bundle already open, so the missing menus are due to the scene
  // and not to missing content.
  const engine::Scene match = Load("PvpTestMatch");
  EXPECT_EQ(RootNames(match), std::vector<std::string>{"Floor"}) << "a match is no hub";
  EXPECT_FALSE(HubMenuLoading::MenusPresent());

  const engine::Scene hub = Load("SafeZone");
  ASSERT_TRUE(hub.isLoaded());
  const std::vector<std::string> roots = RootNames(hub);
  for (const char* name : {"HubMenu", "ShoppingPanel", "PvpLobby", "PveLobby", "SafeZoneChat", "SafeZoneGameChatWindow",
                           "SafeZoneClanPanel", "MarketItemPage", "MarketEventPage", "MarketCurrencyPage", "MarketBundlePage",
                           "MarketDialogs", "AdRewardPanel", "EquipmentUI", "UpgradeUI", "EmotionActionsMenu", "FriendPanel",
                           "TeamPanel", "TeamReadiness", "MailBox", "HubStatus", "EmotesPanel", "AndroidUtils", "WatchAdsPopup", "Dialogs", "Reminders", "PlayerControls"})
    EXPECT_NE(std::find(roots.begin(), roots.end(), name), roots.end()) << name << " is made in the hub scene";
  EXPECT_TRUE(HubMenuLoading::MenusPresent());
  // The main menu's dialogs went with its scene: the hub's screens show their errors in these.
  EXPECT_NE(Korvane::UI::ErrorDialog::instance(), nullptr);
  EXPECT_TRUE(UIProbe::Find("Dialogs/BackButtonDetector")->GetComponent<AndriodBackButtonDetector>());
  EXPECT_NE(Korvane::UI::MobileNotificationManager::instance(), nullptr) << "the phone's reminders";

  // The later templates' managers have gone, their panels named in the shell's.
  d.Step();
  std::vector<MainMenuPanelManager*> managers;
  std::vector<engine::GameObject*> made;
  hub.GetRootGameObjects(made);
  for (engine::GameObject* root : made) {
    std::vector<MainMenuPanelManager*> found;
    // The flag includes inactive objects, so a second manager hidden inside a closed panel would
    // be counted too.
    root->GetComponentsInChildren(found, true);
    managers.insert(managers.end(), found.begin(), found.end());
  }
  ASSERT_EQ(managers.size(), 1U);
  MainMenuPanelManager* manager = MainMenuPanelManager::instance();
  // The one manager in the scene must also be the one that instance() returns, since the screens
  // reach it that way.
  ASSERT_EQ(manager, managers.front());
  EXPECT_TRUE(manager->gameObject() == UIProbe::Find("HubMenu"));
  EXPECT_EQ(manager->pvpPanel.Get(), At<Korvane::UI::PVPPanel>("PvpLobby/PVPPanel"));
  EXPECT_EQ(manager->pvePanel.Get(), At<Korvane::UI::PvEUI>("PveLobby/PvEPanel"));
  EXPECT_EQ(manager->pveMemberPanel.Get(), At<Korvane::UI::PvEMemberUI>("PveLobby/PvEMemberPanel"));
  EXPECT_EQ(manager->safeZoneGameChatPanel.Get(),
            At<Korvane::UI::SafeZoneGameChatPanel>("SafeZoneGameChatWindow/Panel"));
  EXPECT_EQ(manager->equipmentUIPanel.Get(), At<Korvane::EquipmentSetting::EquipmentUIPanel>("EquipmentUI/EquipmentPanel"));
  EXPECT_EQ(manager->upgradeUIPanel.Get(), At<Korvane::UI::UpgradeUIPanel>("UpgradeUI/UpgradePanel"));
  EXPECT_EQ(manager->adRewardUI.Get(), At<Korvane::UI::AdRewardUI>("AdRewardPanel"));
  EXPECT_EQ(manager->shoppingPanel.Get(), At<Korvane::UI::ShoppingPanel>("ShoppingPanel/Panel")) << "in place of the shell's";
  EXPECT_EQ(manager->safeZoneClanPanel.Get(), At<Korvane::UI::SafeZoneClanPanel>("SafeZoneClanPanel/Panel"));
  EXPECT_NE(manager->profileUIPanel.Get(), nullptr) << "the shell's own panels stay named";
  Settle();

  // The equipment screen opens on its overview, the upgrade panel on its categories.
  EXPECT_FALSE(UIProbe::Read("EquipmentUI/EquipmentPanel").active) << "the hub opens with the screens closed";
  EXPECT_FALSE(UIProbe::Read("UpgradeUI/UpgradePanel").active);
  // Opening starts a motion, so each opening here is followed by Settle before the result is read.
  manager->OpenEquipmentPanel();
  Settle();
  EXPECT_TRUE(UIProbe::Read("EquipmentUI/EquipmentPanel/Overview/Slots/PrimaryWeapon").active);
  manager->OpenUpgradeUIPanel();
  Settle();
  EXPECT_TRUE(UIProbe::Read("UpgradeUI/UpgradePanel/Category").active);
  EXPECT_FALSE(UIProbe::Read("UpgradeUI/UpgradePanel/WeaponPage").active);

  // Both lobbies open through the one manager, each closing the other.
  manager->OpenPVPPanel();
  Settle();
  EXPECT_TRUE(UIProbe::Read("PvpLobby/PVPPanel").active);
  // Exactly one open panel, which shows that opening this lobby took the upgrade panel off the
  // list and did not stack on top of it.
  ASSERT_EQ(manager->currentPanels().size(), 1U);
  EXPECT_EQ(manager->currentPanels().front().Get(), manager->pvpPanel.Get());
  // The cooperative lobby is opened with the general call that takes a list of panels; those not
  // in the list are closed.
  manager->CloseOthersAndOpenPanel({manager->pvePanel.Get()});
  Settle();
  EXPECT_TRUE(Korvane::UI::PvEUI::instance()->IsOpen());
  EXPECT_FALSE(UIProbe::Read("PvpLobby/PVPPanel").active);
  manager->OpenGameChatPanel();
  Settle();
  EXPECT_TRUE(UIProbe::Read("SafeZoneGameChatWindow/Panel").active);
  EXPECT_FALSE(Korvane::UI::PvEUI::instance()->IsOpen());
  // The clan manager's dialogue opens the clan panel through the same manager.
  manager->OpenSafeZoneClanPanel();
  Settle();
  EXPECT_TRUE(UIProbe::Read("SafeZoneClanPanel/Panel").active);
  EXPECT_TRUE(UIProbe::Read("SafeZoneClanPanel/Panel/Browser").active) << "the panel opens on the browser";
  EXPECT_FALSE(UIProbe::Read("SafeZoneGameChatWindow/Panel").active);

  // The menus leave with the hub.
  engine::SceneManager::UnloadScene("SafeZone");
  d.Step();
  d.Step();
  EXPECT_FALSE(HubMenuLoading::MenusPresent());
  EXPECT_EQ(MainMenuPanelManager::instance(), nullptr);
  EXPECT_FALSE(UIProbe::Read("PvpLobby").active) << "only the bundle's inactive template is left";
}

// The named objects of the shipped hub scene as the build packs it (its placed templates made
// into their objects), as one document.
std::string HubSceneObjects(const std::set<std::string>& names) {
  const std::filesystem::path data(KORVANE_DATA_DIR);
  const engine::ContentDocument read = engine::ReadContentDocument(data, data / "scenes/SafeZone.scene");
  EXPECT_TRUE(read.ok) << read.error;
  const nlohmann::json scene = nlohmann::json::parse(read.text);
  nlohmann::json picked = {{"objects", nlohmann::json::array()}};
  // An object without a name counts as an empty string and is passed over. Just the entries of the
  // top array are compared.
  for (const auto& object : scene.at("objects"))
    if (names.count(object.value("name", std::string()))) picked["objects"].push_back(object);
  return picked.dump();
}

// Puts the shipped characters and their dialogue beside the menus and starts two conversations. It
// covers the whole chain, from the character's event through the flowchart's block to the panel
// manager.
TEST_F(HubMenuLoadingTest, TalkingToTheHubsCharactersOpensTheirScreensThroughTheShippedDialogue) {
  bundle.Open(d);
  const engine::Scene hub = Load("SafeZone");
  ASSERT_TRUE(hub.isLoaded());
  // The component types must be registered before the document is made into objects, because they
  // are looked up by the names written in it.
  Korvane::safezone::RegisterTypes();
  Korvane::UI::InstallHubConversationServices();
  // Starts before the characters are made, so errors raised while they are built count in the
  // checks at the end too.
  engine::LogCapture log;
  engine::SceneDocument characters;
  ASSERT_TRUE(characters.Parse(HubSceneObjects({"HubDialogue", "ComingSoonNotice", "HubNPCManager", "Rachel", "Maria",
                                                "Hiro", "ClanManager"}),
                               "SafeZone.scene"));
  characters.Instantiate(hub);
  d.Step();
  MainMenuPanelManager* manager = MainMenuPanelManager::instance();
  ASSERT_NE(manager, nullptr);
  Settle();
  auto talkTo = [&](const char* name) {
    engine::GameObject* character = engine::GameObject::Find(name);
    ASSERT_NE(character, nullptr) << name;
    // Invokes the conversation's event directly, so no player has to walk up to the character.
    // Settle then lets the dialogue's screen finish opening.
    character->GetComponent<Korvane::ConversationNPC>()->onStartConversation.Invoke();
    Settle();
  };

  // The organiser's conversation ends on the player-against-player screen, opened through the
  // one manager, after the dialogue asked for the organiser's first-meeting state.
  talkTo("Rachel");
  EXPECT_TRUE(UIProbe::Read("PvpLobby/PVPPanel").active);
  ASSERT_EQ(manager->currentPanels().size(), 1U);
  EXPECT_EQ(manager->currentPanels().front().Get(), manager->pvpPanel.Get());
  auto* dialogue = engine::GameObject::FindObjectOfType<engine::Flowchart>();
  ASSERT_NE(dialogue, nullptr);
  // Compared before the second conversation: one talk must send exactly one message.
  EXPECT_EQ(dialogue->receivedMessages, std::vector<std::string>{"PVP"});
  EXPECT_EQ(engine::GameObject::FindObjectOfType<Korvane::NPCDialogManager>()->GetRachelState(), 3)
      << "the block asked for the organiser's first-meeting state (no open stage: met before)";

  // The clan manager's conversation ends on the clan panel, through the same manager.
  talkTo("ClanManager");
  EXPECT_TRUE(UIProbe::Read("SafeZoneClanPanel/Panel").active);
  ASSERT_EQ(manager->currentPanels().size(), 1U);
  EXPECT_EQ(manager->currentPanels().front().Get(), manager->safeZoneClanPanel.Get());
  EXPECT_FALSE(UIProbe::Read("PvpLobby/PVPPanel").active);

  EXPECT_EQ(log.Count(engine::LogSeverity::Error, "Flowchart"), 0U);
  EXPECT_EQ(log.Count(engine::LogSeverity::Error, "NPCUIManager"), 0U);
  EXPECT_EQ(log.Count(engine::LogSeverity::Error, "NPCAction"), 0U);
}

// A faulty call in content must be reported and skipped without stopping the calls after it.
TEST(HubDialogue, ACallTheContentCannotMakeIsAnErrorNamingTheBlock) {
  engine::testing::Driver d;
  Korvane::safezone::RegisterTypes();
  engine::LogCapture log;
  engine::SceneDocument doc;
  // The block has three calls: an unknown operation on component 2, a call with target 0, which
  // names no component, and a valid one. The last shows the notice, object 3, which starts
  // inactive.
  ASSERT_TRUE(doc.Parse(R"({"objects": [
    {"name": "Dialogue", "components": [{"type": "Flowchart", "id": 1, "fields": {"blocks": [
      {"message": "PVP", "calls": [{"target": 2, "operation": "Dance"}, {"target": 0, "operation": "OpenPVPNPC"},
                                   {"target": 2, "operation": "ComingSoonNotice"}]}]}}]},
    {"name": "Characters", "components": [{"type": "NPCUIManager", "id": 2, "fields": {"comingNotice": 3, "dialogueFlowchart": 1}}]},
    {"name": "Notice", "id": 3, "active": false, "components": []}]})",
                        "dialogue"));
  doc.Instantiate();
  d.Step();
  // Reached through the manager's own reference, which also shows that the document's id 3 was
  // resolved to the inactive object.
  engine::GameObject* notice = engine::GameObject::FindObjectOfType<Korvane::NPCUIManager>()->comingNotice.Get();
  ASSERT_NE(notice, nullptr);
  // A message without a block does nothing and is no error: the list compared below has no line
  // for it.
  engine::GameObject::Find("Dialogue")->GetComponent<engine::Flowchart>()->SendFlowchartMessage("Bartender");
  EXPECT_FALSE(notice->activeSelf()) << "no block listens for that message";
  engine::GameObject::Find("Dialogue")->GetComponent<engine::Flowchart>()->SendFlowchartMessage("PVP");
  std::vector<std::string> errors;
  for (const auto& line : log.lines())
    if (line.severity == engine::LogSeverity::Error) errors.push_back(line.text);
  // The whole list is compared, in the order of the calls, so an extra error fails the test as
  // well as a missing one.
  EXPECT_EQ(errors, (std::vector<std::string>{
                        "Flowchart Dialogue: the block for \"PVP\" calls the unknown operation \"Dance\" of Characters",
                        "Flowchart Dialogue: the block for \"PVP\" calls \"OpenPVPNPC\" on no component"}));
  EXPECT_TRUE(notice->activeSelf()) << "the block's later calls still run";
}

// The bundle is not opened here. The hub scene still loads with its floor, and the log has to name
// the template that was not there.
TEST_F(HubMenuLoadingTest, WithoutTheInterfaceBundleTheHubOpensWithoutMenusAndSaysWhy) {
  Load("SafeZone");
  EXPECT_FALSE(HubMenuLoading::MenusPresent());
  int lines = 0;
  for (const auto& line : d.logs())
    lines += line.text.find("The template PvpLobby@ui is not loaded: SafeZone opens without it") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

TEST_F(HubMenuLoadingTest, TheMarketReachesTheHubTutorialAndTheCoinPage) {
  bundle.Open(d);
  const auto& market = Korvane::MarketServices::Get();
  // Checked before the hub is loaded: these hooks are filled by the installation and do not wait
  // for the menus.
  EXPECT_TRUE(market.isShopTutorialInProgress && market.setTutorialInteraction && market.openShoppingCoinUIPanel &&
              market.recordPurchaseMarketItem && market.recordPurchaseMarketCurrencyItem);
  EXPECT_FALSE(Korvane::MarketServices::ShopTutorialInProgress()) << "no hub tutorial runs here";
  Load("SafeZone");
  Settle();
  // The call goes through the market's hook, not through the manager, and must still end in the
  // manager's own shopping panel, opened on its currency page.
  Korvane::MarketServices::OpenShoppingCoinUIPanel();
  Settle();
  MainMenuPanelManager* manager = MainMenuPanelManager::instance();
  ASSERT_NE(manager, nullptr);
  EXPECT_TRUE(manager->isOpenTargetPanel(manager->shoppingPanel.Get()));
  EXPECT_TRUE(UIProbe::Read("MarketCurrencyPage").active);
}

// A signed-in phone whose hub menus are not up: an invitation to a team is declined at once,
// and in the hub it is left to its screens.
TEST(HubMenuPresenceTest, ATeamInvitationOutsideTheHubIsDeclined) {
  Korvane::Testing::SessionFixture f;
  int declined = 0;
  // Stands in for the master's handling so that declines can be counted. It still answers with
  // success, since the client waits for a reply.
  f.ReplaceHandler(Korvane::KorvaneOpCode::DeclineTeamMemberInvitation,
                   [&declined](const Vessik::Networking::IncommingMessagePtr& message) {
                     ++declined;
                     message->Respond(Vessik::Networking::ResponseStatus::Success);
                   });
  Korvane::Testing::ClientWorld& client = f.NewClient();
  client.Do([] {
    Korvane::NetworkEventListener::Initialize();
    HubMenuLoading::Install();
  });
  ASSERT_TRUE(f.Connect(client));
  ASSERT_TRUE(f.GuestLogin(client, f.RegisterGuest(client, "Ann")).hadAccount);
  // The payload is the inviter's name as bytes. No player Bob is signed in here, as the push alone
  // is enough.
  f.PushTo("Ann", Korvane::KorvaneOpCode::ClientObtainTeamInvitation, {'B', 'o', 'b'});
  ASSERT_TRUE(f.Pump([&] { return declined == 1; }));
  // With the hub's menus up the screens answer it.
  struct Heard : Korvane::IClientEventListener {
    int invitations = 0;
    void OnObtainTeamInvitation(const Korvane::PlayerTeamMemberInfo&) override { ++invitations; }
  } heard;
  client.Do([&] {
    // A bare object with the manager is enough for the hub's menus to count as present; neither
    // the bundle nor the scene is needed.
    engine::GameObject::Create("HubMenu")->AddComponent<MainMenuPanelManager>();
    Korvane::KorvaneGameManager::RegisterEventListener(&heard);
  });
  f.PushTo("Ann", Korvane::KorvaneOpCode::ClientObtainTeamInvitation, {'B', 'o', 'b'});
  ASSERT_TRUE(f.Pump([&] { return heard.invitations == 1; }));
  // A decline of the player's own, sent after it, is answered after any the phone sent.
  bool answered = false;
  client.Do([&] { Korvane::KorvaneGameManager::DeclineTeamMemberInvitation([&](bool, const auto&) { answered = true; }); });
  ASSERT_TRUE(f.Pump([&] { return answered; }));
  // One decline came from the phone for the first invitation and one from the call above. A third
  // would mean that the phone had also declined the invitation received with the menus up.
  EXPECT_EQ(declined, 2) << "only the player's own";
  client.Do([&] { Korvane::KorvaneGameManager::UnregisterEventListener(&heard); });
  client.Do([] { HubMenuLoading::Uninstall(); });
}

}  // namespace
}  // namespace hubmenuloadingtest
