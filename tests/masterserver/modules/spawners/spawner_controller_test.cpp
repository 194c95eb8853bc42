// A spawner controller starting real processes (the stand-in game server built next to
// this test): the exact arguments and the environment they receive, their priority, kills
// (also one that comes while the process is being started), ends, failed starts and the
// ports they hold.

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/debug.h"
#include "masterserver/modules/spawners/hrx_spawners_server.h"
#include "masterserver/modules/spawners/spawner_controller.h"
#include "spawner_fixture.h"

namespace Vessik::MasterServer::Testing {
namespace {

using SpawnTaskPtr = std::shared_ptr<SpawnTask>;

class SpawnerControllerTest : public SpawnerMasterTest {
 protected:
  SpawnerControllerTest() {
    auto& connection = master.GameServer();
    api = std::make_shared<HrxSpawnersServer>(connection.socket);
    SpawnerOptions options;
    options.MachineIp = "127.0.0.1";
    options.MaxProcesses = 10;
    api->RegisterSpawner(options, [&](const auto& registered, const auto&) { controller = registered; });
    master.Pump([&] { return controller != nullptr; });
    if (controller) controller->DefaultSpawnerSettings().ExecutablePath = SPAWNED_CHILD;
  }
  ~SpawnerControllerTest() override {
    SpawnerController::KillAllProcessesSpawned();
    for (const auto& path : files_) {
      std::filesystem::remove(path);
      std::filesystem::remove(path.string() + ".part");
    }
  }

  std::string TempFile(const std::string& name) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("spawner_test_" + std::to_string(getpid()) + "_" + name);
    files_.push_back(path);
    return path.string();
  }

  // Waits for the child to write its arguments (or its environment).
  std::vector<std::string> ArgumentsWritten(const std::string& path) {
    master.AwaitOutside([&] { return std::filesystem::exists(path); });
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    std::string current;
    for (char c : bytes) {
      if (c != '\0') {
        current.push_back(c);
        continue;
      }
      arguments.push_back(current);
      current.clear();
    }
    return arguments;
  }

  static std::string ValueAfter(const std::vector<std::string>& arguments, const std::string& name) {
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
      if (arguments[i] == name) return arguments[i + 1];
    }
    return {};
  }

  std::shared_ptr<HrxSpawnersServer> api;
  std::shared_ptr<SpawnerController> controller;
  std::vector<std::filesystem::path> files_;
};

TEST_F(SpawnerControllerTest, ChildGetsTheExactArgumentsRunsLowUntilCompleteAndIsKilled) {
  ASSERT_NE(controller, nullptr);
  const std::string out = TempFile("argv");
  const SpawnTaskPtr task = module->Spawn({{"hrx.sceneName", "Maps/Dust"}}, "", "-childArgvOut " + out + " -childStay");
  ASSERT_NE(task, nullptr);
  master.AwaitOutside([&] { return task->Status() == SpawnStatus::WaitingForProcess; });

  const std::vector<std::string> expected = {
      "-silent-crashes", "-hrxLoadScene",     "Maps/Dust", "-hrxMasterIp",  "127.0.0.1",
      "-hrxMasterPort",  std::to_string(master.Port()),    "-hrxSpawnerId", "0",
      "-hrxSpawnId",     "0",                 "-hrxAssignedPort", "1500",   "-hrxMachineIp",
      "127.0.0.1",       "-hrxSpawnCode",     task->UniqueCode(),  "-childArgvOut", out,
      "-childStay"};
  EXPECT_EQ(ArgumentsWritten(out), expected);
  EXPECT_EQ(task->ResultantProperties(), (Networking::StringMap{{"hrx.sceneName", "Maps/Dust"}}));

  const auto process = SpawnerController::GetProcess(task->SpawnId());
  ASSERT_NE(process, nullptr);
  EXPECT_EQ(process->Priority(), 10);
  if (geteuid() == 0) {  // raising a priority takes the privilege to do so
    task->Spawner()->SendCompleteRequest(task->SpawnId());
    master.AwaitOutside([&] { return process->Priority() == 0; });
  }

  module->KillSpawnedProcess(task->SpawnId());
  master.AwaitOutside([&] { return task->Status() == SpawnStatus::Killed; });
  EXPECT_TRUE(process->HasExited());
  EXPECT_EQ(SpawnerController::GetProcess(task->SpawnId()), nullptr);
  master.AwaitOutside([&] { return api->GetAvailablePort() == 1500; });  // given back
}

TEST_F(SpawnerControllerTest, EndedProcessesAreReportedAndTheirPortsReusedFirst) {
  ASSERT_NE(controller, nullptr);
  const SpawnTaskPtr staying = module->Spawn({}, "", "-childStay");
  master.AwaitOutside([&] { return staying->Status() == SpawnStatus::WaitingForProcess; });
  const std::string quickOut = TempFile("quick");
  const SpawnTaskPtr quick = module->Spawn({}, "", "-childArgvOut " + quickOut + " -childExit 3");
  master.AwaitOutside([&] { return quick->Status() == SpawnStatus::Killed; });  // its end, reported unasked
  EXPECT_EQ(ValueAfter(ArgumentsWritten(quickOut), "-hrxAssignedPort"), "1501");

  const std::string nextOut = TempFile("next");
  const SpawnTaskPtr next = module->Spawn({}, "", "-childArgvOut " + nextOut);
  EXPECT_EQ(ValueAfter(ArgumentsWritten(nextOut), "-hrxAssignedPort"), "1501");
  master.AwaitOutside([&] { return next->Status() == SpawnStatus::Killed; });

  SpawnerController::KillAllProcessesSpawned();
  master.AwaitOutside([&] { return staying->Status() == SpawnStatus::Killed; });
}

TEST_F(SpawnerControllerTest, FailedStartsAreRefusedReportedAndLeaveThePortFree) {
  ASSERT_NE(controller, nullptr);
  const SpawnTaskPtr missing = module->Spawn({{"hrx.exePath", "/nonexistent/game-server"}});
  std::vector<SpawnStatus> seen;
  missing->StatusChanged().Subscribe([&](SpawnStatus status) { seen.push_back(status); });
  // Refused (so aborted, with a kill request that finds nothing) and reported ended.
  master.AwaitOutside([&] {
    return std::count(seen.begin(), seen.end(), SpawnStatus::Killed) == 1 &&
           std::count(seen.begin(), seen.end(), SpawnStatus::Aborted) == 1;
  });
  EXPECT_EQ(seen.front(), SpawnStatus::Aborting);

  // A scene name that would not stay one argument of a plain name: nothing starts.
  const std::string out = TempFile("scene");
  const SpawnTaskPtr badScene = module->Spawn({{"hrx.sceneName", "../outside"}}, "", "-childArgvOut " + out);
  master.AwaitOutside([&] { return badScene->Status() == SpawnStatus::Aborted; });
  master.driver.Steps(30);
  EXPECT_EQ(badScene->Status(), SpawnStatus::Aborted);
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_EQ(api->GetAvailablePort(), 1500);
  EXPECT_EQ(api->GetAvailablePort(), 1501);
}

TEST_F(SpawnerControllerTest, AKillThatComesWhileTheProcessIsStartingKillsItOnceItExists) {
  ASSERT_NE(controller, nullptr);
  // The kill reaches the spawner right behind the request, before the watcher has the process.
  controller->SetSpawnRequestHandler([this](const SpawnRequestPacket& packet, const IncommingMessagePtr& message) {
    controller->DefaultSpawnRequestHandler(packet, message);
    SpawnerController::DefaultKillRequestHandler(packet.SpawnId);
  });
  const SpawnTaskPtr task = module->Spawn({}, "", "-childStay");
  ASSERT_NE(task, nullptr);
  std::vector<SpawnStatus> seen;
  task->StatusChanged().Subscribe([&](SpawnStatus status) { seen.push_back(status); });
  master.AwaitOutside([&] { return task->Status() == SpawnStatus::Killed; });
  // The process ended by that kill, not by the master giving up on it later.
  EXPECT_EQ(seen, (std::vector<SpawnStatus>{SpawnStatus::WaitingForProcess, SpawnStatus::Killed}));
  EXPECT_EQ(SpawnerController::GetProcess(task->SpawnId()), nullptr);

  // A kill for a spawn that is not starting leaves nothing behind for a later one.
  controller->SetSpawnRequestHandler(nullptr);
  SpawnerController::DefaultKillRequestHandler(task->SpawnId() + 1);
  const SpawnTaskPtr next = module->Spawn({}, "", "-childStay");
  master.AwaitOutside([&] { return next->Status() == SpawnStatus::WaitingForProcess; });
  master.driver.Steps(30);
  EXPECT_EQ(next->Status(), SpawnStatus::WaitingForProcess);
}

// A game server that ends its match leaves the master just before its process exits, and the
// master then asks for the kill: a process that ends on its own meanwhile keeps its exit code.
TEST_F(SpawnerControllerTest, AProcessThatEndsOnItsOwnRightAfterAKillRequestReportsItsOwnCode) {
  ASSERT_NE(controller, nullptr);
  engine::LogCapture logs;
  const std::string go = TempFile("go");
  const SpawnTaskPtr task = module->Spawn({}, "", "-childExitWhen " + go + " -childExit 0");
  ASSERT_NE(task, nullptr);
  master.AwaitOutside([&] { return task->Status() == SpawnStatus::WaitingForProcess; });
  SpawnerController::DefaultKillRequestHandler(task->SpawnId());
  std::ofstream(go) << "go";
  master.AwaitOutside([&] { return task->Status() == SpawnStatus::Killed; });
  EXPECT_EQ(logs.Count(engine::LogSeverity::Info, "its process ended with code 0;"), 1u);
  EXPECT_EQ(SpawnerController::GetProcess(task->SpawnId()), nullptr);
}

TEST_F(SpawnerControllerTest, GameServersGetNoneOfTheSecretsInTheirEnvironment) {
  ASSERT_NE(controller, nullptr);
  // What the master and the spawner read their secrets from; a spawner beside the master
  // shares its environment.
  const std::vector<std::string> secrets = {
      "KORVANE_DB_CONNECTION_STRING", "KORVANE_SMTP_PASSWORD", "KORVANE_PASSWORD_SALT",
      "KORVANE_PERMISSION_KEYS",      "KORVANE_SPAWNER_KEY",   "KORVANE_MASTER_SETTINGS",
  };
  for (const std::string& name : secrets) setenv(name.c_str(), "secret-value", 1);
  setenv("KORVANE_TEST_PLAIN", "kept", 1);
  const std::string out = TempFile("env");
  const SpawnTaskPtr task = module->Spawn({}, "", "-childEnvOut " + out);
  ASSERT_NE(task, nullptr);
  const std::vector<std::string> environment = ArgumentsWritten(out);
  for (const std::string& name : secrets) unsetenv(name.c_str());
  unsetenv("KORVANE_TEST_PLAIN");

  EXPECT_NE(std::find(environment.begin(), environment.end(), "KORVANE_TEST_PLAIN=kept"), environment.end());
  for (const std::string& entry : environment) {
    EXPECT_EQ(entry.find("secret-value"), std::string::npos) << entry;
  }
  master.AwaitOutside([&] { return task->Status() == SpawnStatus::Killed; });
}

}  // namespace
}  // namespace Vessik::MasterServer::Testing
