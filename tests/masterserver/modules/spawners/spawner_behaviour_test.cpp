// The spawner component: one registration however often it is started, a controller set up
// to start this machine's game servers, and the failure line when the master's answer does
// not carry a spawner id; a client's spawn request with such an answer fails the same way.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/testing/driver.h"
#include "masterserver/modules/spawners/hrx_spawners_client.h"
#include "masterserver/modules/master_server_behaviour.h"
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

// A spawner component on an object of its own, over the client's connection; `configure`
// sets it up before it becomes active.
TestSpawnerBehaviour* AddTestSpawner(MasterFixture& master, MasterFixture::Client& connection,
                                     const std::function<void(TestSpawnerBehaviour&)>& configure = {}) {
  auto* object = engine::GameObject::Create("Spawner");
  object->SetActive(false);
  auto* spawner = object->AddComponent<TestSpawnerBehaviour>();
  spawner->connection = connection.socket;
  spawner->api = std::make_shared<HrxSpawnersServer>(connection.socket);
  if (configure) configure(*spawner);
  object->SetActive(true);
  master.driver.Step();
  return spawner;
}

TEST_F(SpawnerBehaviourTest, RegistersOnceAndItsControllerStartsGameServers) {
  auto* spawner = AddTestSpawner(master, master.GameServer(), [](TestSpawnerBehaviour& s) {
    s.DefaultExePath = SPAWNED_CHILD;
    s.DefaultMachineIp = "127.0.0.9";
  });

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
  master.AwaitOutside([&] { return task->Status() == SpawnStatus::Killed; });
}

TEST_F(SpawnerBehaviourTest, ASuccessTooShortForAnIdFailsTheRegistrationAndTheSpawnRequest) {
  // The master's handlers answer Success with two bytes where a four-byte id belongs.
  for (const std::int16_t opCode : {HrxOpCodes::RegisterSpawner, HrxOpCodes::ClientsSpawnRequest}) {
    master.Master().SetHandler(opCode, [](const IncommingMessagePtr& message) {
      message->Respond(std::vector<std::uint8_t>{0, 7}, ResponseStatus::Success);
    });
  }

  auto* spawner = AddTestSpawner(master, master.GameServer());
  spawner->StartSpawner();
  ASSERT_TRUE(master.Pump([&] {
    return master.driver.capture().Count(engine::LogSeverity::Error, "Failed to create spawner: ") == 1;
  }));
  EXPECT_EQ(spawner->Controller(), nullptr);
  EXPECT_TRUE(spawner->api->GetLocallyCreatedSpawners().empty());

  auto& ann = master.SignedIn("ann");
  auto client = std::make_shared<HrxSpawnersClient>(ann.socket);
  std::optional<std::string> error;
  client->RequestSpawn({}, "", [&](const std::shared_ptr<SpawnRequestController>& controller, const auto& why) {
    EXPECT_EQ(controller, nullptr);
    error = why.value_or("");
  });
  ASSERT_TRUE(master.Pump([&] { return error.has_value(); }));
  EXPECT_FALSE(error->empty());
}

TEST(SpawnersFacadeTest, InstalledOnBothSidesAndASpawnCodeMakesASpawnedProcess) {
  {
    engine::testing::Driver driver;
    HrxSpawnersClient::Install();
    HrxSpawnersServer::Install();
    engine::Application::SetCommandLineArgs({"korvane", "-hrxStartSpawner"});
    ASSERT_TRUE(Hrx::Client().Get<HrxSpawnersClient>());
    ASSERT_TRUE(Hrx::Server().Get<HrxSpawnersServer>());
    EXPECT_FALSE(Hrx::Server().Get<HrxSpawnersServer>()->IsSpawnedProccess());
  }
  engine::testing::Driver driver;
  HrxSpawnersServer::Install();
  engine::Application::SetCommandLineArgs({"korvane", "-hrxSpawnId", "3", "-hrxSpawnCode", "a1b2c3"});
  EXPECT_TRUE(Hrx::Server().Get<HrxSpawnersServer>()->IsSpawnedProccess());
}

}  // namespace
}  // namespace Vessik::MasterServer::Testing
