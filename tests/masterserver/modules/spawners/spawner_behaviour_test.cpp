// The spawner component: one registration however often it is started, and a controller
// set up to start this machine's game servers.

#include <memory>

#include <gtest/gtest.h>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/testing/driver.h"
#include "masterserver/modules/spawners/hrx_spawners_client.h"
#include "masterserver/net/hrx.h"
#include "masterserver/modules/spawners/hrx_spawners_server.h"
#include "masterserver/modules/spawners/spawner_behaviour.h"
#include "masterserver/modules/spawners/spawner_controller.h"
#include "spawner_fixture.h"

namespace Vessik::MasterServer::Testing {
namespace {

// Registers over a test connection instead of the facade's.
class TestSpawnerBehaviour : public SpawnerBehaviour {
  KORVANE_TYPE(TestSpawnerBehaviour, SpawnerBehaviour, "Tests.TestSpawnerBehaviour")

 public:
  std::shared_ptr<Networking::BaseClientSocket> connection;
  std::shared_ptr<HrxSpawnersServer> api;
  std::shared_ptr<Networking::BaseClientSocket> GetConnection() override { return connection; }
  std::shared_ptr<HrxSpawnersServer> GetSpawnersApi() override { return api; }
};

using SpawnerBehaviourTest = SpawnerMasterTest;

TEST_F(SpawnerBehaviourTest, RegistersOnceAndItsControllerStartsGameServers) {
  auto& connection = master.GameServer();
  auto* object = engine::GameObject::Create("Spawner");
  object->SetActive(false);
  auto* spawner = object->AddComponent<TestSpawnerBehaviour>();
  spawner->connection = connection.socket;
  spawner->api = std::make_shared<HrxSpawnersServer>(connection.socket);
  spawner->DefaultExePath = SPAWNED_CHILD;
  spawner->DefaultMachineIp = "127.0.0.9";
  object->SetActive(true);
  master.driver.Step();

  spawner->StartSpawner();
  spawner->StartSpawner();
  EXPECT_TRUE(spawner->IsSpawnerStarted());
  master.Pump([&] { return spawner->Controller() != nullptr; });
  master.driver.Steps(10);
  ASSERT_EQ(module->GetSpawners().size(), 1u);
  EXPECT_EQ(module->GetSpawners().front()->Options().MaxProcesses, 5);
  EXPECT_EQ(spawner->Controller()->DefaultSpawnerSettings().ExecutablePath, SPAWNED_CHILD);
  EXPECT_EQ(spawner->Controller()->DefaultSpawnerSettings().MachineIp, "127.0.0.9");

  const auto task = module->Spawn({}, "", "-childExit 0");
  ASSERT_NE(task, nullptr);
  master.Pump([&] { return task->Status() == SpawnStatus::Killed; });
}

TEST(SpawnersFacadeTest, SlotsAreFilledAndASpawnCodeMakesASpawnedProcess) {
  HrxSpawnersClient::Install();
  HrxSpawnersServer::Install();
  {
    engine::testing::Driver driver;
    engine::Application::SetCommandLineArgs({"korvane", "-hrxStartSpawner"});
    ASSERT_TRUE(Hrx::Client().Spawners);
    ASSERT_TRUE(Hrx::Server().Spawners);
    EXPECT_FALSE(Hrx::Server().Spawners->IsSpawnedProccess());
  }
  engine::testing::Driver driver;
  engine::Application::SetCommandLineArgs({"korvane", "-hrxSpawnId", "3", "-hrxSpawnCode", "a1b2c3"});
  EXPECT_TRUE(Hrx::Server().Spawners->IsSpawnedProccess());
}

}  // namespace
}  // namespace Vessik::MasterServer::Testing
