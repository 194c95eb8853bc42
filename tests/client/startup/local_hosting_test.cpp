// The phone's hosting beside the game-server managers, in process on the test driver's
// clocks: the local network manager hosting on a random port for its own client, stopping
// and going back to its scene, and the disconnect manager that leaves a scene when the
// master connection is lost.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/session/korvane_game_manager.h"
#include "client/startup/korvane_disconnect_manager.h"
#include "client/startup/local_network_manager.h"
#include "client/startup/scene_loading_manager.h"
#include "client/startup/startup_scenes.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/net/network_client.h"
#include "engine/net/network_server.h"
#include "engine/net/network_transport.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/scene_registry.h"
#include "engine/testing/driver.h"
#include "gameserver/replication/keyframe_synchronization_handler.h"
#include "gameserver/replication/synchronization_binder.h"
#include "gameserver/transport/lidgren_network_transport.h"

namespace local_hosting_test {

using Korvane::KorvaneDisconnectManager;
using Korvane::LocalNetworkManager;

class LocalHostingTest : public ::testing::Test {
 protected:
  LocalHostingTest() {
    Korvane::RegisterStartupScenes();
    for (const char* name : {"SafeZoneConnectingScene", "Hub", "LocalGame"})
      engine::SceneRegistry::Register(name, [name = std::string(name)] { engine::GameObject::Create(name + "Floor"); });
    engine::SceneManager::sceneLoaded().Subscribe(
        [this](engine::Scene scene, engine::LoadSceneMode) { loaded.push_back(scene.name()); });
  }
  ~LocalHostingTest() override {
    if (engine::NetworkServer::active()) engine::NetworkServer::Shutdown();
  }

  static std::string Active() { return engine::SceneManager::GetActiveScene().name(); }

  // A manager on an object of the current scene; `atStart` as its field.
  LocalNetworkManager* AddManager(bool atStart) {
    engine::GameObject* object = engine::GameObject::Create("LocalNetworkManager");
    object->SetActive(false);
    auto* manager = object->AddComponent<LocalNetworkManager>();
    manager->startLocalGameAtStart = atStart;
    object->SetActive(true);
    return manager;
  }
  bool Hosting(const LocalNetworkManager& manager) const {
    return engine::NetworkServer::active() && manager.client() && manager.client()->isConnected();
  }

  engine::testing::Driver d;
  engine::LogCapture log;
  std::vector<std::string> loaded;
};

TEST_F(LocalHostingTest, AtTheScenesStartItHostsOnARandomPortAndItsOwnClientConnects) {
  LocalNetworkManager* manager = AddManager(true);
  EXPECT_EQ(LocalNetworkManager::instance(), manager);
  ASSERT_TRUE(d.RunUntil([&] { return log.Contains(engine::LogSeverity::Info, "Connected To Unet Room"); }, 20));
  EXPECT_TRUE(Hosting(*manager));
  EXPECT_EQ(manager->hostClient, manager->client());
  EXPECT_EQ(manager->maxConnections, LocalNetworkManager::LocalMaxConnections);
  EXPECT_TRUE(log.Contains(engine::LogSeverity::Info, "Started Local Game: " + std::to_string(manager->networkPort)));
  EXPECT_GE(manager->networkPort, 0);
  EXPECT_LT(manager->networkPort, 65535);
  // Its client takes the soldiers' keyframes and binder records.
  engine::NetworkConnection* conn = manager->client()->connection();
  EXPECT_TRUE(conn->CheckHandler(QeSynchronization::KeyframeSynchronizationHandler::LocalSyncForwardMsg));
  d.Steps(30);
  EXPECT_TRUE(Hosting(*manager)) << "it stays while its client does";
  EXPECT_EQ(log.Count(engine::LogSeverity::Info, "Started Local Game"), 1u);
  EXPECT_TRUE(loaded.empty());
}

// Nothing runs: Disconnect stops nothing and loads no scene. A game that runs stops and
// the player goes to the manager's scene.
TEST_F(LocalHostingTest, DisconnectStopsWhatRunsAndLoadsItsSceneAndWithNothingRunningDoesNothing) {
  LocalNetworkManager* manager = AddManager(false);
  d.Steps(5);
  EXPECT_FALSE(engine::NetworkServer::active());
  manager->Disconnect();
  d.Steps(10);
  EXPECT_TRUE(loaded.empty());
  EXPECT_FALSE(Korvane::SceneLoadingManager::loading());

  manager->ConnectToLocalGame();
  ASSERT_TRUE(d.RunUntil([&] { return Hosting(*manager); }, 20));
  manager->Disconnect();
  EXPECT_FALSE(engine::NetworkServer::active());
  EXPECT_EQ(manager->client(), nullptr);
  ASSERT_TRUE(d.RunUntil([] { return Active() == "SafeZoneConnectingScene"; }, 200));
  EXPECT_EQ(loaded, (std::vector<std::string>{"LoadingScene", "SafeZoneConnectingScene"}));
  EXPECT_TRUE(log.Contains(engine::LogSeverity::Info, "Client has stopped"));
}

// The game's own client stops (the match's end screen, or the host going): the manager
// logs it, stops the rest and goes back.
TEST_F(LocalHostingTest, WhenItsClientStopsTheGameStopsAndThePlayerGoesBack) {
  LocalNetworkManager* manager = AddManager(true);
  ASSERT_TRUE(d.RunUntil([&] { return log.Contains(engine::LogSeverity::Info, "Connected To Unet Room"); }, 20));
  manager->StopClient();
  ASSERT_TRUE(d.RunUntil([] { return Active() == "SafeZoneConnectingScene"; }, 200));
  EXPECT_TRUE(log.Contains(engine::LogSeverity::Info, "Local Game Stopped"));
  EXPECT_FALSE(engine::NetworkServer::active());
}

// A client of an earlier game that stays connected: the routine waits 30 s of frame time for
// it, then gives up with the error and goes back.
TEST_F(LocalHostingTest, AnEarlierGamesClientThatStaysKeepsTheGameFromStartingFor30Seconds) {
  engine::testing::TestWorld other;
  int port = 0;
  {
    engine::World::Scope scope(other.world());
    auto* server = engine::GameObject::Create("Server")->AddComponent<engine::NetworkManager>();
    ASSERT_TRUE(server->StartServer(0, 4));
    port = engine::NetworkServer::listenPort();
  }
  LocalNetworkManager* manager = AddManager(false);
  manager->StartClient("localhost", port);
  const auto both = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      d.Step();
      other.Step();
    }
  };
  both(10);
  ASSERT_TRUE(manager->client() && manager->client()->isConnected());
  manager->ConnectToLocalGame();
  both(static_cast<int>(29.0 / engine::testing::kDefaultFrame));
  EXPECT_FALSE(log.Contains(engine::LogSeverity::Error, "Failed To Start Local Game"));
  EXPECT_FALSE(engine::NetworkServer::active()) << "no host while it waits";
  both(static_cast<int>(2.0 / engine::testing::kDefaultFrame));
  EXPECT_TRUE(log.Contains(engine::LogSeverity::Error, "Failed To Start Local Game"));
  // Stopped, and gone with its scene once the loading scene took over.
  const LocalNetworkManager* now = LocalNetworkManager::instance();
  EXPECT_TRUE(now == nullptr || now->client() == nullptr);
  for (int i = 0; i < 200 && Active() != "SafeZoneConnectingScene"; ++i) both(1);
  EXPECT_EQ(Active(), "SafeZoneConnectingScene");
  {
    engine::World::Scope scope(other.world());
    engine::NetworkServer::Shutdown();
  }
}

// Over the game's reliable-UDP transport the host listens on its random port for real: a
// phone's client beside it on the machine connects to it over loopback, and the host's own
// client plays on.
TEST_F(LocalHostingTest, OverTheGamesTransportTheHostListensOnItsPortOverLoopback) {
  const auto useGameTransport = [] {
    if (engine::NetworkTransport::IsStarted()) engine::NetworkTransport::Shutdown();
    engine::NetworkTransport::SetActive(std::make_shared<Korvane::LidgrenNetworkTransport>());
    engine::NetworkTransport::Init();
  };
  useGameTransport();
  LocalNetworkManager* manager = AddManager(true);
  ASSERT_TRUE(d.RunUntil([&] { return Hosting(*manager); }, 20));
  const int port = engine::NetworkServer::listenPort();
  EXPECT_GT(port, 0);

  engine::testing::TestWorld phone;
  engine::NetworkManager* visitor = nullptr;
  {
    engine::World::Scope scope(phone.world());
    useGameTransport();
    visitor = engine::GameObject::Create("Visitor")->AddComponent<engine::NetworkManager>();
    visitor->autoCreatePlayer = false;
    ASSERT_NE(visitor->StartClient("127.0.0.1", port), nullptr);
  }
  const auto connected = [&] {
    engine::World::Scope scope(phone.world());
    return visitor->client() && visitor->client()->isConnected();
  };
  // Frames by the wall clock while the transport's threads do their part; the limit only
  // bounds a road that never gets there.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!connected() && std::chrono::steady_clock::now() < until) {
    d.Step();
    phone.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(connected());
  EXPECT_EQ(engine::NetworkServer::connections().size(), 2u) << "its own client and the visitor";
  EXPECT_TRUE(Hosting(*manager));
  {
    engine::World::Scope scope(phone.world());
    visitor->StopClient();
    engine::NetworkTransport::Shutdown();
  }
  manager->Disconnect();
  engine::NetworkTransport::Shutdown();
}

class DisconnectManagerTest : public LocalHostingTest {
 protected:
  // The master connection is lost, as the session tells its listeners.
  static void MasterConnectionLost() {
    Korvane::KorvaneGameManager::PopulateEvent([](Korvane::IClientEventListener& l) { l.OnDisconnected(); });
  }
};

TEST_F(DisconnectManagerTest, ALostMasterConnectionSendsThePlayerBackUnlessAlreadyThere) {
  engine::SceneManager::LoadScene("Hub");
  d.Steps(2);
  engine::GameObject* object = engine::GameObject::Create("KorvaneDisconnectManager");
  object->SetActive(false);
  object->AddComponent<KorvaneDisconnectManager>()->disconnectScene = Vessik::Networking::SceneField("MainMenu");
  object->SetActive(true);
  d.Steps(2);
  loaded.clear();
  MasterConnectionLost();
  ASSERT_TRUE(d.RunUntil([] { return Active() == "MainMenu"; }, 200));
  EXPECT_EQ(loaded, (std::vector<std::string>{"LoadingScene", "MainMenu"}));
  ASSERT_NE(KorvaneDisconnectManager::instance(), nullptr) << "it lives on across the scenes";

  // Already there: nothing is loaded again.
  loaded.clear();
  MasterConnectionLost();
  d.Steps(20);
  EXPECT_TRUE(loaded.empty());
  // Another notice of the session does nothing.
  Korvane::KorvaneGameManager::PopulateEvent([](Korvane::IClientEventListener& l) { l.OnLogin(); });
  d.Steps(5);
  EXPECT_TRUE(loaded.empty());
}

// The main menu makes one that stays for the rest of the game, and a later main menu none.
TEST_F(DisconnectManagerTest, TheMainMenuMakesOneThatLivesOnAcrossTheScenes) {
  engine::SceneManager::LoadScene("MainMenu");
  d.Steps(2);
  KorvaneDisconnectManager* made = KorvaneDisconnectManager::instance();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->disconnectScene.SceneName(), "MainMenu");
  engine::SceneManager::LoadScene("Hub");
  d.Steps(2);
  EXPECT_EQ(KorvaneDisconnectManager::instance(), made);
  MasterConnectionLost();
  ASSERT_TRUE(d.RunUntil([] { return Active() == "MainMenu"; }, 200));
  d.Steps(2);
  EXPECT_EQ(KorvaneDisconnectManager::instance(), made);
}

TEST(DisconnectManagerScene, TheActiveScenesPathLosesItsTopFolderAndItsExtension) {
  engine::testing::Driver d;
  engine::SceneRegistry::RegisterFolder(std::string(KORVANE_DATA_DIR) + "/scenes");
  engine::SceneManager::LoadScene("PhysicsTest");
  d.Steps(2);
  const std::string path = engine::SceneManager::GetActiveScene().path();
  ASSERT_NE(path.find('/'), std::string::npos) << path;
  EXPECT_EQ(KorvaneDisconnectManager::ActiveSceneName(), path.substr(path.find('/') + 1, path.rfind(".scene") - path.find('/') - 1));
  EXPECT_EQ(KorvaneDisconnectManager::ActiveSceneName().find(".scene"), std::string::npos);
}

}  // namespace local_hosting_test
