// The shipped hub scene (data/scenes/SafeZone.scene) as one document: it carries the hub's
// characters, tutorial guides, raid notice, music zones and introduction, and the local
// player's first spawn in it (the avatar's own or a match soldier's) unloads the loading scene
// once and, on a client, plays the introduction the network manager names.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "character/player/player_motor.h"
#include "client/session/korvane_game_manager.h"
#include "client/session/raid_game_availability_check.h"
#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/net/network_client.h"
#include "engine/net/network_server.h"
#include "engine/scene/scene_document.h"
#include "engine/testing/driver.h"
#include "gameserver/network/korvane_network_manager.h"
#include "safezone/hub_worlds.h"
#include "safezone/safezone_content.h"
#include "safezone/music_zones.h"
#include "safezone/npc_conversation.h"
#include "safezone/safezone_player_motor.h"
#include "safezone/safezone_tutorial_indicator.h"
#include "ui/lobby/raid_notice.h"
#include "ui/menus/stage_cutscene.h"
#include "safezone/install.h"

namespace Korvane {
namespace {

void RegisterHubSceneTypes() {
  Korvane::safezone::RegisterTypes();
  UI::SafeZoneCutscene::StaticType();
  UI::RaidGameNotificationUI::StaticType();
  UI::RaidIndicator::StaticType();
  RaidGameAvailabilityCheck::StaticType();
  KorvaneNetworkManager::StaticType();
}

TEST(HubScene, TheShippedSceneCarriesTheHubsCharactersGuidesNoticesMusicAndIntroduction) {
  engine::testing::Driver d;
  RegisterHubSceneTypes();
  // The characters' controller comes from the hub's bundle, which a phone keeps open.
  safezone_test::SafeZoneBundle bundle("korvane-hub-scene");
  bundle.Open(d, [](const std::function<void()>& f) { f(); });
  engine::LogCapture log;
  engine::SceneDocument scene;
  ASSERT_TRUE(scene.Parse(hub_test::SceneObjects({"HubDialogue", "ComingSoonNotice", "HubNPCManager", "Rachel", "Maria",
                                                  "Hiro", "ClanManager", "NPCInteractionIndicator", "HubTutorialGuides",
                                                  "RaidNotice", "RaidCheck", "RaidSignLocation", "RaidNoticeTemplates",
                                                  "PubSongManager", "PubMusicZone", "HubIntroduction"}),
                          "SafeZone.scene"));
  scene.Instantiate();
  // Long enough for each character to have tried its idle variation and turned to nobody.
  d.Steps(120);
  // Every name above is an object of the shipped scene, each once, and every type is known;
  // the characters animate on their controller without a warning.
  for (const char* name : {"HubNPCManager", "Rachel", "HubTutorialGuides", "RaidNotice", "PubMusicZone", "HubIntroduction"})
    EXPECT_NE(engine::GameObject::Find(name), nullptr) << name;
  for (const auto& line : log.lines()) {
    EXPECT_NE(line.severity, engine::LogSeverity::Error) << line.text;
    EXPECT_NE(line.severity, engine::LogSeverity::Warning) << line.text;
  }
  for (const char* name : {"Rachel", "Maria", "Hiro", "ClanManager"}) {
    auto* animator = engine::GameObject::Find(name)->GetComponent<engine::Animator>();
    ASSERT_NE(animator, nullptr) << name;
    EXPECT_NE(animator->runtimeAnimatorController(), nullptr) << name;
  }

  auto* characters = engine::GameObject::FindObjectOfType<NPCUIManager>();
  ASSERT_NE(characters, nullptr);
  EXPECT_EQ(characters->npcList.size(), 4u);
  for (const auto& npc : characters->npcList) EXPECT_NE(npc.Get(), nullptr) << "each character resolves in the scene";
  EXPECT_NE(SafezoneTutorialIndicator::instance(), nullptr);
  EXPECT_NE(RaidGameAvailabilityCheck::instance(), nullptr);
  EXPECT_NE(engine::GameObject::FindObjectOfType<UI::RaidGameNotificationUI>(), nullptr);
  EXPECT_NE(PubSongManager::instance(), nullptr);
  EXPECT_NE(engine::GameObject::FindObjectOfType<ObjectAudioPlayer>(), nullptr);
}

// A phone hosting the hub for itself (so its client is active), with the hub scene's network
// manager and introduction.
class HubSpawn : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterHubSceneTypes();
    // The world keeps its in-process transport (the manager would install the real one as it
    // wakes).
    nlohmann::json objects = nlohmann::json::parse(hub_test::SceneObjects({"NetworkManager", "HubIntroduction"}));
    for (auto& object : objects.at("objects"))
      if (object.at("name") == "NetworkManager") object["components"][0]["fields"]["installGameTransport"] = false;
    engine::SceneDocument scene;
    ASSERT_TRUE(scene.Parse(objects.dump(), "SafeZone.scene"));
    scene.Instantiate();
    manager = KorvaneNetworkManager::instance();
    ASSERT_NE(manager, nullptr);
    intro = engine::GameObject::FindObjectOfType<UI::SafeZoneCutscene>();
    ASSERT_EQ(manager->cutsceneToPlayAfterPlayerSpawned.Get(), intro) << "the manager names the scene's introduction";
    // The introduction last played at another sign-in than this one (no sign-in here: 0), so
    // a play takes this sign-in's number.
    UI::SafeZoneCutscene::lastLocalLoginId() = kEarlierSignIn;
  }
  void TearDown() override {
    if (engine::NetworkServer::active()) manager->StopHost();
    UI::SafeZoneCutscene::lastLocalLoginId() = 0;
  }

  template <class Motor>
  void SpawnLocal() {
    engine::GameObject* go = engine::GameObject::Create("Mine");
    go->SetActive(false);
    go->AddComponent<Motor>();
    go->SetActive(true);
    d.Step();
  }

  static constexpr std::uint32_t kEarlierSignIn = 7;
  engine::testing::Driver d;
  KorvaneNetworkManager* manager = nullptr;
  UI::SafeZoneCutscene* intro = nullptr;
};

TEST_F(HubSpawn, TheFirstLocalSpawnUnloadsTheLoadingSceneAndPlaysTheIntroductionOnAClientOnce) {
  manager->StartHost();
  ASSERT_TRUE(engine::NetworkClient::active());
  EXPECT_FALSE(manager->unloadedLoadingScreen());
  SpawnLocal<SafeZonePlayerMotor>();
  EXPECT_TRUE(manager->unloadedLoadingScreen());
  EXPECT_EQ(UI::SafeZoneCutscene::lastLocalLoginId(), KorvaneGameManager::state().localLoginNo)
      << "the introduction took this sign-in";
  // A later spawn (a match soldier, or another avatar) does nothing.
  UI::SafeZoneCutscene::lastLocalLoginId() = kEarlierSignIn;
  SpawnLocal<PlayerMotor>();
  EXPECT_EQ(UI::SafeZoneCutscene::lastLocalLoginId(), kEarlierSignIn);
}

TEST_F(HubSpawn, WithoutAClientTheSpawnUnloadsTheLoadingSceneButPlaysNothing) {
  SpawnLocal<PlayerMotor>();
  EXPECT_TRUE(manager->unloadedLoadingScreen());
  EXPECT_EQ(UI::SafeZoneCutscene::lastLocalLoginId(), kEarlierSignIn);
}

TEST_F(HubSpawn, AManagerGoneTakesItsNoticeWithIt) {
  engine::Object::DestroyImmediate(manager->gameObject());
  SpawnLocal<SafeZonePlayerMotor>();  // nobody to tell: no crash, nothing played
  EXPECT_EQ(UI::SafeZoneCutscene::lastLocalLoginId(), kEarlierSignIn);
  manager = nullptr;
}

}  // namespace
}  // namespace Korvane
