// The phone's room connectors on the in-process transport under the test driver's clocks: a
// game server in world 0, the phone in world 1. What scene each access loads, the time
// limit of a connection and the failure scenes, a waiting access picked up by the next
// scene's connector, and the local games the connector hosts on the phone.

#include "client/session/room_connectors.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "content/items/databases.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/net/network_client.h"
#include "engine/net/network_manager.h"
#include "engine/net/network_server.h"
#include "engine/scene/scene_document.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_registry.h"
#include "engine/testing/driver.h"
#include "gameserver/network/server_match_settings.h"

namespace Korvane {
namespace {

namespace ms = Vessik::MasterServer;

// The game's connector with its scene loads recorded instead of made.
class RecordingConnector : public KorvaneRoomConnector {
  // Scene loads end up in a list the test owns, so the active scene stays the same and the
  // connector lives on after a "load". The list has to be set before the connector is given an
  // access, since LoadScene writes through the pointer at once; Connector() does so right after
  // creating it.
  KORVANE_TYPE(RecordingConnector, KorvaneRoomConnector, "Testing.RecordingConnector")

 public:
  std::vector<std::string>* loaded = nullptr;
  void LoadScene(const std::string& scenePath) override { loaded->push_back(scenePath); }
};

// Both sides run in one process, and what counts as current depends on the world selected. The
// helpers leave their own world selected: Access and ServerPort the server's, Connector,
// PhoneConnected and Seconds the phone's. Tests therefore switch back to world 1 before they look
// at the phone's state.
class RoomConnectors : public ::testing::Test {
 protected:
  engine::testing::MultiDriver worlds{2};
  engine::NetworkManager* server = nullptr;
  KorvaneNetworkManager* manager = nullptr;
  std::vector<std::string> loaded;
  GameLevelDatabase levels;
  std::string activeScene;

  void SetUp() override {
    worlds.MakeCurrent(0);
    engine::GameObject* serverObject = engine::GameObject::Create("Server");
    server = serverObject->AddComponent<engine::NetworkManager>();
    server->autoCreatePlayer = false;
    // No fixed port is asked for; tests that want to reach this server read the actual one with
    // ServerPort().
    ASSERT_TRUE(server->StartServer(0, 10));
    worlds.MakeCurrent(1);
    engine::GameObject* object = engine::GameObject::Create("NetworkManager");
    // Inactive while its options are set, so the manager does not come up with the game's own
    // transport or an automatic player.
    object->SetActive(false);
    manager = object->AddComponent<KorvaneNetworkManager>();
    manager->installGameTransport = false;
    manager->autoCreatePlayer = false;
    object->SetActive(true);
    activeScene = engine::SceneManager::GetActiveScene().name();
    // Two levels cover both paths of a solo game: level 5 names another scene and has to be loaded
    // first, while level 6 names the scene that is already active and can be hosted at once.
    auto level = std::make_unique<GameLevel>();
    level->Setup("level", 5);
    level->scenePath = "Level5";
    levels.items.push_back(std::move(level));
    auto here = std::make_unique<GameLevel>();
    here->Setup("level", 6);
    here->scenePath = activeScene;
    levels.items.push_back(std::move(here));
    // The database is a member of the fixture and only its address is registered, so TearDown
    // unregisters it before the fixture is destroyed.
    GameLevelDatabase::SetInstance(&levels);
  }
  void TearDown() override {
    worlds.MakeCurrent(1);
    GameLevelDatabase::SetInstance(nullptr);
    if (manager->client()) manager->StopClient();
    if (engine::NetworkServer::active()) manager->StopHost();
    // A waiting access is kept statically, not in a connector. Left behind, it would be picked up
    // by the first connector of the next test.
    KorvaneRoomConnector::ClearKorvaneGameAccess();
    worlds.MakeCurrent(0);
    server->StopServer();
  }

  // A connector made in the phone's world now (as a newly loaded scene would hold it).
  RecordingConnector& Connector(bool switchScenes) {
    worlds.MakeCurrent(1);
    auto* connector = engine::GameObject::Create("Connector")->AddComponent<RecordingConnector>();
    connector->loaded = &loaded;
    connector->networkManager = manager;
    // One argument drives both scene switches. With false, the connector connects from whatever
    // scene it is in.
    connector->switchScenesIfWrongScene = switchScenes;
    connector->alwaysSwitchSceneWhenConnectedToGame = switchScenes;
    return *connector;
  }

  ms::RoomAccessPacket Access(int port) {
    worlds.MakeCurrent(0);
    ms::RoomAccessPacket access;
    access.RoomIp = "127.0.0.1";
    access.RoomPort = port;
    access.SceneName = "Match";
    return access;
  }
  int ServerPort() {
    worlds.MakeCurrent(0);
    return engine::NetworkServer::listenPort();
  }
  bool PhoneConnected() {
    worlds.MakeCurrent(1);
    return manager->client() && manager->client()->isConnected();
  }
  // Counts log lines that contain the fragment, so a message can be followed by changing details.
  std::size_t Logged(std::string_view fragment) {
    std::size_t count = 0;
    for (const auto& line : worlds.logs()) count += line.text.find(fragment) != std::string::npos ? 1 : 0;
    return count;
  }
  // Advances the clocks in steps of a tenth of a second, so 29 seconds take about 290 steps and
  // timers are seen on the way, not jumped over in one go.
  void Seconds(double seconds) {
    for (double t = 0; t < seconds; t += 0.1) worlds.Step(0.1);
    worlds.MakeCurrent(1);
  }
};

TEST_F(RoomConnectors, AConnectionThatDoesNotComeUpInTimeGoesToTheFailureSceneIfOneIsSet) {
  struct Case {
    const char* name;
    std::string failureScene;
    std::vector<std::string> loaded;
  };
  const std::vector<Case> cases = {{"with a failure scene", "ConnectionFailed", {"ConnectionFailed"}},
                                   {"without one", "", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    loaded.clear();
    worlds.ClearLogs();
    RecordingConnector& connector = Connector(false);
    connector.connectionFailedScene = c.failureScene;
    // A port nobody listens on.
    const ms::RoomAccessPacket access = Access(1);
    // Access() has selected the server's world, so the phone's is made current again before its
    // connector acts.
    worlds.MakeCurrent(1);
    connector.ConnectToGame(access);
    // After 29 seconds the attempt is still pending, and after two more it has been given up,
    // which places the limit between 29 and 31 seconds. A changed limit has to move these two
    // numbers as well.
    Seconds(29);
    EXPECT_TRUE(loaded.empty());
    EXPECT_TRUE(connector.isWaiting());
    Seconds(2);
    EXPECT_EQ(loaded, c.loaded);
    EXPECT_FALSE(connector.isWaiting());
    EXPECT_EQ(Logged("Connection Timeouted: "), 1u);
    // The timeout also stops the client that was being started, whether or not a failure scene is
    // set, so a later attempt begins without one.
    EXPECT_EQ(manager->client(), nullptr);
    // The connector is removed, with a step for that to take effect, so that it cannot answer in
    // the next case.
    engine::Object::Destroy(connector.gameObject());
    worlds.Step();
  }
}

TEST_F(RoomConnectors, AnEstablishedConnectionThatDropsLoadsTheDisconnectedScene) {
  RecordingConnector& connector = Connector(false);
  connector.disconnectedScene = "Lobby";
  connector.ConnectToGame(Access(ServerPort()));
  ASSERT_TRUE(worlds.RunUntil([&] { return PhoneConnected(); }));
  worlds.Step();
  EXPECT_EQ(Logged("Connected To Unet Room"), 1u);
  // With scene switching off, a successful connection loads nothing, so the "Lobby" further down
  // can only come from the drop.
  EXPECT_TRUE(loaded.empty());
  worlds.MakeCurrent(0);
  server->StopServer();
  ASSERT_TRUE(worlds.RunUntil([&] { return !loaded.empty(); }));
  EXPECT_EQ(loaded, std::vector<std::string>{"Lobby"});
  EXPECT_EQ(Logged("Disconnected From Unet Room"), 1u);
}

TEST_F(RoomConnectors, WithTheDefaultsTheAccessLoadsItsSceneAndTheNextScenesConnectorConnects) {
  RecordingConnector& first = Connector(true);
  const ms::RoomAccessPacket access = Access(ServerPort());
  worlds.MakeCurrent(1);
  first.ConnectToGame(access);
  // The access names "Match", which is not the active scene, so the connector asks for that scene
  // and starts no client yet. The access stays behind in static storage, where it outlives the
  // connector.
  EXPECT_EQ(loaded, std::vector<std::string>{"Match"});
  EXPECT_EQ(manager->client(), nullptr);
  ASSERT_TRUE(QeHrx::UnetRoomConnector::roomAccessPacket().has_value());
  engine::Object::Destroy(first.gameObject());
  worlds.Step();
  // Plays the part of the connector in the loaded scene: it is handed nothing, finds the waiting
  // access on its own and connects. The access is then cleared, so a further connector would not
  // connect again.
  Connector(true);
  ASSERT_TRUE(worlds.RunUntil([&] { return PhoneConnected(); }));
  worlds.MakeCurrent(1);
  EXPECT_FALSE(QeHrx::UnetRoomConnector::roomAccessPacket().has_value());
}

TEST_F(RoomConnectors, AGameServersScenePathNamesTheSceneWhoseFileItEnds) {
  worlds.MakeCurrent(1);
  // The file path is registered with the scene, so a server's path can be matched against its end,
  // with or without the extension.
  engine::SceneRegistry::Register("Arena", [] {}, "/srv/data/scenes/Arena.scene");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"scenes/Arena", "Arena"},
      {"Arena", "Arena"},
      {"/srv/data/scenes/Arena.scene", "Arena"},
      {"/srv/data/scenes/Arena", "Arena"},
      // Not at a folder boundary, or no such scene: as it is.
      {"enes/Arena", "enes/Arena"},
      {"scenes/Bunker", "scenes/Bunker"},
      {"", ""},
  };
  // "enes/Arena" is also how the file's path ends as plain text, but it begins in the middle of a
  // folder name, so it is returned unchanged instead of being shortened to "Arena".
  for (const auto& [path, name] : cases) EXPECT_EQ(QeHrx::UnetRoomConnector::SceneNameOf(path), name) << path;
}

TEST_F(RoomConnectors, ASoloGameOfTheActiveScenesLevelHostsAtOnceAndItsAccessIsConsumed) {
  RecordingConnector& connector = Connector(false);
  connector.switchScenesIfWrongScene = true;
  PveSoloGameAccessPacket access;
  // Level 6 has the active scene as its path, so hosting starts within the call itself and no
  // scene is loaded, although switching is turned on.
  access.username = "ann";
  access.gameLevelId = 6;
  KorvaneRoomConnector::AccessPveSoloGmae(access);
  EXPECT_TRUE(loaded.empty());
  EXPECT_TRUE(engine::NetworkServer::active());
  EXPECT_TRUE(manager->isSoloGame());
  // The static access has to be emptied once it is used; a connector created later would otherwise
  // host the same game again.
  EXPECT_FALSE(KorvaneRoomConnector::waiting().pveSoloGameAccess.has_value());
  ASSERT_TRUE(worlds.RunUntil([&] { return PhoneConnected(); }));
}

TEST_F(RoomConnectors, ASoloGameOfAnotherLevelLoadsItsSceneFirstAndAnUnknownLevelDoesNothing) {
  RecordingConnector& connector = Connector(true);
  PveSoloGameAccessPacket unknown;
  // Neither level of the database has this id. Nothing may be left waiting either, or the next
  // scene's connector would find a game it cannot resolve.
  unknown.gameLevelId = 99;
  connector.StartPveSoloGame(unknown);
  EXPECT_TRUE(loaded.empty());
  EXPECT_FALSE(KorvaneRoomConnector::waiting().pveSoloGameAccess.has_value());

  PveSoloGameAccessPacket access;
  access.username = "ann";
  access.gameLevelId = 5;
  connector.StartPveSoloGame(access);
  EXPECT_EQ(loaded, std::vector<std::string>{"Level5"});
  // The match settings get the level before its scene is loaded, so the new scene can already read
  // them, while hosting waits for that scene's connector.
  EXPECT_EQ(ServerMatchSettings::Current().serverGameLevelId, 5u);
  EXPECT_FALSE(engine::NetworkServer::active());
  engine::Object::Destroy(connector.gameObject());
  worlds.Step();
  // The new scene's connector hosts the waiting game, once.
  Connector(true);
  worlds.Step();
  worlds.MakeCurrent(1);
  EXPECT_TRUE(engine::NetworkServer::active());
  EXPECT_TRUE(manager->isSoloGame());
  EXPECT_FALSE(KorvaneRoomConnector::waiting().pveSoloGameAccess.has_value());
}

// Leaving a match or a stage (the results' button, a server that goes away) or never being
// admitted brings a phone back to the hub through its connecting scene.
TEST(ShippedMatchScenes, TheirConnectorsLeadBackToTheHub) {
  const std::filesystem::path scenes = std::filesystem::path(KORVANE_DATA_DIR) / "scenes";
  ASSERT_TRUE(std::filesystem::exists(scenes / "SafeZoneConnectingScene.scene"));
  // Checks the shipped scene files themselves, so a scene saved without its connector or with
  // another target scene fails here by name.
  for (const char* name : {"PvpTestMatch", "DungeonTest", "DungeonRaid", "ZombieRaid", "ZombieHorde", "GiantBossDungeon"}) {
    SCOPED_TRACE(name);
    // A new driver for each file, so the object found by name below belongs to this scene.
    engine::testing::Driver d;
    std::ifstream in(scenes / (std::string(name) + ".scene"));
    std::stringstream text;
    text << in.rdbuf();
    // The connector's object alone: the rest of the scene wants the match's content.
    const nlohmann::json whole = nlohmann::json::parse(text.str());
    nlohmann::json objects = nlohmann::json::array();
    for (const auto& object : whole.at("objects"))
      if (object.at("name").get<std::string>() == "RoomConnector") objects.push_back(object);
    // Exactly one connector object is expected; on failure the total number of objects is shown,
    // which tells an empty file from a renamed object.
    ASSERT_EQ(objects.size(), 1U) << whole.at("objects").size();
    nlohmann::json picked = nlohmann::json::object();
    picked["objects"] = objects;
    engine::SceneDocument scene;
    ASSERT_TRUE(scene.Parse(picked.dump(), name));
    // Started before the scene is built, so errors from creating the connector count as well as
    // those of its first step.
    engine::LogCapture log;
    scene.Instantiate();
    d.Step();
    EXPECT_EQ(log.Count(engine::LogSeverity::Error), 0U);
    engine::GameObject* object = engine::GameObject::Find("RoomConnector");
    ASSERT_NE(object, nullptr);
    auto* connector = object->GetComponent<KorvaneRoomConnector>();
    ASSERT_NE(connector, nullptr);
    EXPECT_EQ(connector->disconnectedScene, "SafeZoneConnectingScene");
    EXPECT_EQ(connector->connectionFailedScene, "SafeZoneConnectingScene");
  }
}

}  // namespace
}  // namespace Korvane
