// The master's spawners module over real loopback connections: who may register, what a
// client may ask for, the handshake of one spawn, the spawn-code check and its lock-out per
// address, one process and one finalization per task, aborts, time-outs and the pacing of a
// client's requests.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/testing/driver.h"
#include "masterserver/modules/spawners/hrx_spawners_client.h"
#include "masterserver/modules/spawners/hrx_spawners_server.h"
#include "masterserver/modules/user_extension.h"
#include "masterserver/net/serialization_extensions.h"
#include "spawner_fixture.h"

namespace Vessik::MasterServer::Testing {
namespace {

using Networking::StringMap;
using SpawnTaskPtr = std::shared_ptr<SpawnTask>;

Networking::StringMap ReadMap(const Answer& answer) {
  StringMap map;
  Networking::SerializationExtensions::FromBytes(map, answer.data);
  return map;
}

using SpawnersModuleTest = SpawnerMasterTest;

// Registration is tried first from a plain connection and then from two game servers. Ids count up
// from 0, and a spawner that disconnects drops out of the list without renumbering the other.
TEST_F(SpawnersModuleTest, RegisteringASpawnerTakesTheGameServerLevel) {
  auto& plain = master.Connect();
  const Answer refused = master.Ask(plain, HrxOpCodes::RegisterSpawner, SpawnerOptions{}.ToBytes());
  EXPECT_EQ(refused.status, ResponseStatus::Unauthorized);
  EXPECT_EQ(refused.Text(), "NP");
  EXPECT_TRUE(module->GetSpawners().empty());

  int destroyed = 0;
  module->SpawnerDestroyed().Subscribe([&](RegisteredSpawner&) { ++destroyed; });
  auto& first = AddSpawner();
  auto& second = AddSpawner();
  EXPECT_EQ(first.spawnerId, 0);
  EXPECT_EQ(second.spawnerId, 1);
  ASSERT_EQ(module->GetSpawners().size(), 2u);

  first.client->socket->Disconnect();
  // The disconnect reaches the module only as the master is pumped, so the event is awaited before
  // the list is read.
  master.Pump([&] { return destroyed == 1; });
  ASSERT_EQ(module->GetSpawners().size(), 1u);
  EXPECT_EQ(module->GetSpawners().front()->SpawnerId(), 1);
}

// Goes through the reasons for refusing a client one at a time, and uses the task ids to show that
// a refused request leaves no task behind.
TEST_F(SpawnersModuleTest, ClientRequestsAreRefusedAndNothingIsQueued) {
  auto& ann = master.SignedIn("ann");
  struct Refusal {
    std::string name;
    StringMap options;
  };
  // Each entry holds a single option, so a refusal can be put down to that key or value alone; the
  // name labels the failing case in the output.
  const std::vector<Refusal> hostile = {
      {"executable", {{"hrx.exePath", "/bin/sh"}}},
      {"unlisted key", {{"hrx.customArgs", "-x"}}},
      {"scene as a flag", {{"hrx.sceneName", "-hrxExe"}}},
      {"scene outside", {{"hrx.sceneName", "../../etc/passwd"}}},
      {"players", {{"hrx.maxPlayers", "99999"}}},
      {"private flag", {{"hrx.isPrivate", "1"}}},
      {"name with control character", {{"hrx.roomName", "a\rb"}}},
  };
  for (const Refusal& r : hostile) {
    const Answer answer = master.Ask(ann, HrxOpCodes::ClientsSpawnRequest, Request(r.options));
    EXPECT_EQ(answer.status, ResponseStatus::Failed) << r.name;
    EXPECT_EQ(answer.Text(), "IR") << r.name;
  }
  // No spawner is registered yet, and still the answers above were IR and not the ASAB that a
  // valid request gets below: the options decide first. The first task gets id 0, so finding none
  // there means that none of the requests created one.
  EXPECT_EQ(module->FindSpawnTask(0), nullptr);

  auto& stranger = master.Connect();
  EXPECT_EQ(master.Ask(stranger, HrxOpCodes::ClientsSpawnRequest, Request({})).Text(), "YMSF");
  EXPECT_EQ(master.Ask(ann, HrxOpCodes::ClientsSpawnRequest, Request({})).Text(), "ASAB");

  auto& spawner = AddSpawner();
  // Without an answer from the spawner the first request stays pending, which is what makes ann's
  // second one fail with YAHAR.
  spawner.answer.reset();
  const Answer accepted = master.Ask(ann, HrxOpCodes::ClientsSpawnRequest, Request({{"hrx.mapName", "dust"}}));
  ASSERT_EQ(accepted.status, ResponseStatus::Success) << accepted.Text();
  // Id 0 also shows that the earlier refusals used up no ids.
  EXPECT_EQ(accepted.data, Int(0));
  const Answer again = master.Ask(ann, HrxOpCodes::ClientsSpawnRequest, Request({}));
  EXPECT_EQ(again.status, ResponseStatus::Failed);
  EXPECT_EQ(again.Text(), "YAHAR");

  module->EnableClientSpawnRequests = false;
  // Bob has no request pending, so his refusal can come only from the switch; ann would be a poor
  // choice here, as she is already refused with YAHAR.
  auto& bob = master.SignedIn("bob");
  const Answer disabled = master.Ask(bob, HrxOpCodes::ClientsSpawnRequest, Request({}));
  EXPECT_EQ(disabled.status, ResponseStatus::Unauthorized);
  EXPECT_EQ(disabled.Text(), "ISE");
  EXPECT_EQ(module->FindSpawnTask(1), nullptr);
}

// Follows one task through its whole life from three sides: the client that asked, the spawner
// that reports on the process, and the game server that registers and finalizes. Each side is
// checked against the same SpawnTask held by the module.
TEST_F(SpawnersModuleTest, OneSpawnFromRequestToFinalizationAndEnd) {
  auto& spawner = AddSpawner();
  auto& ann = master.SignedIn("ann");
  auto spawners = std::make_shared<HrxSpawnersClient>(ann.socket);
  std::shared_ptr<SpawnRequestController> request;
  std::vector<SpawnStatus> pushed;
  spawners->RequestSpawn({{"hrx.mapName", "dust"}}, "", [&](const auto& controller, const auto& error) {
    ASSERT_NE(controller, nullptr) << error.value_or("");
    request = controller;
    // Subscribed inside the callback, before any process is reported, so that the list compared at
    // the end misses no status.
    request->StatusChanged().Subscribe([&](SpawnStatus status) { pushed.push_back(status); });
  });
  // The client's answer and the spawner's request travel over different connections and may arrive
  // in either order, so both are awaited.
  master.Pump([&] { return request && !spawner.requests.empty(); });
  const SpawnTaskPtr task = module->FindSpawnTask(request->SpawnId());
  ASSERT_NE(task, nullptr);
  const SpawnRequestPacket& sent = spawner.requests.front();
  EXPECT_EQ(sent.SpawnerId, spawner.spawnerId);
  EXPECT_EQ(sent.SpawnId, task->SpawnId());
  EXPECT_EQ(sent.SpawnCode, task->UniqueCode());
  EXPECT_EQ(sent.Properties, (StringMap{{"hrx.mapName", "dust"}}));
  // The properties of the spawner's Success answer end up in the task; they are empty until that
  // answer has been handled.
  master.Pump([&] { return !task->ResultantProperties().empty(); });
  EXPECT_EQ(task->ResultantProperties(), (StringMap{{"started", "yes"}}));

  spawner.ReportStarted(task->SpawnId());
  // Waits on the client's controller instead of the task, so this also checks that the master
  // pushes the new status to the requester.
  master.Pump([&] { return request->Status() == SpawnStatus::WaitingForProcess; });
  EXPECT_EQ(task->Spawner()->GetRunningProcesses().size(), 1u);

  // The game server proves which spawn it is and reports itself ready.
  auto& gameServer = master.GameServer();
  Networking::IPeer* registeredPeer = nullptr;
  module->SpawnedProcessRegistered().Subscribe([&](const SpawnTaskPtr& t, Networking::IPeer& peer) {
    if (t == task) registeredPeer = &peer;
  });
  auto api = std::make_shared<HrxSpawnersServer>(gameServer.socket);
  std::shared_ptr<SpawnTaskController> taskController;
  api->RegisterSpawnedProcess(task->SpawnId(), task->UniqueCode(), [&](const auto& controller, const auto& error) {
    ASSERT_NE(controller, nullptr) << error.value_or("");
    taskController = controller;
  });
  master.Pump([&] { return taskController != nullptr; });
  // The process receives the options the client asked with, not the {"started", "yes"} that the
  // spawner answered.
  EXPECT_EQ(taskController->Properties(), (StringMap{{"hrx.mapName", "dust"}}));
  EXPECT_EQ(registeredPeer, master.MasterPeer(gameServer));
  master.Pump([&] { return request->Status() == SpawnStatus::ProcessRegistered; });

  SpawnFinalizationPacket finalization;
  finalization.SpawnId = task->SpawnId();
  finalization.FinalizationData = {{"hrx.roomId", "3"}};
  auto& intruder = master.GameServer();
  // The intruder has a game server's level and the right spawn id, yet is refused: only the peer
  // registered for this task may finalize it.
  const Answer notTheProcess = master.Ask(intruder, HrxOpCodes::CompleteSpawnProcess, finalization.ToBytes());
  EXPECT_EQ(notTheProcess.status, ResponseStatus::Unauthorized);
  EXPECT_EQ(notTheProcess.Text(), "ISE");
  // Ann owns the request, but there is nothing to hand out until the process has finalized, hence
  // THNCD here and the data further down.
  EXPECT_EQ(master.Ask(ann, HrxOpCodes::GetSpawnFinalizationData, Int(task->SpawnId())).Text(), "THNCD");

  std::optional<bool> finalized;
  taskController->FinalizeTask({{"hrx.roomId", "3"}}, [&](bool ok, const auto&) { finalized = ok; });
  // Finalizing has two effects to wait for: the answer to the game server, and the completion
  // message that carries the spawn id to the spawner.
  master.Pump([&] { return finalized.has_value() && !spawner.completions.empty(); });
  EXPECT_TRUE(*finalized);
  EXPECT_EQ(spawner.completions, std::vector<std::int32_t>{task->SpawnId()});
  master.Pump([&] { return request->Status() == SpawnStatus::Finalized; });

  std::optional<StringMap> data;
  request->GetCompletionData([&](const StringMap* d, const auto& error) {
    ASSERT_NE(d, nullptr) << error.value_or("");
    data = *d;
  });
  master.Pump([&] { return data.has_value(); });
  EXPECT_EQ(*data, (StringMap{{"hrx.roomId", "3"}}));
  auto& bob = master.SignedIn("bob");
  // The data belongs to the requester: bob gets YANTR for ann's existing task, but IR for id 99,
  // which no task has. Ann's abort is refused as well, now that the task is finalized.
  EXPECT_EQ(master.Ask(bob, HrxOpCodes::GetSpawnFinalizationData, Int(task->SpawnId())).Text(), "YANTR");
  EXPECT_EQ(master.Ask(bob, HrxOpCodes::GetSpawnFinalizationData, Int(99)).Text(), "IR");
  EXPECT_EQ(master.Ask(ann, HrxOpCodes::AbortSpawnRequest).Text(), "IR");

  // Only the task's spawner reports on its process; a later request of the same peer shows
  // that the report was handled (and ignored).
  intruder.socket->SendMessage(HrxOpCodes::ProcessKilled, task->SpawnId());
  master.Ask(intruder, HrxOpCodes::GetSpawnFinalizationData, Int(99));
  EXPECT_EQ(task->Status(), SpawnStatus::Finalized);

  spawner.ReportKilled(task->SpawnId());
  master.Pump([&] { return request->Status() == SpawnStatus::Killed; });
  EXPECT_TRUE(task->Spawner()->GetRunningProcesses().empty());
  // Comparing the whole list checks the order and also that no status was pushed twice; the
  // initial None is not among them.
  EXPECT_EQ(pushed, (std::vector<SpawnStatus>{SpawnStatus::WaitingForProcess, SpawnStatus::ProcessRegistered,
                                              SpawnStatus::Finalized, SpawnStatus::Killed}));
}

// Wrong codes are counted by address, so the test makes each guess over a new connection and then
// checks that the count blocks further guesses but not the correct code.
TEST_F(SpawnersModuleTest, WrongCodesAreLimitedPerAddressAndNeverKeepTheRightOneOut) {
  AddSpawner();
  const SpawnTaskPtr task = module->Spawn({{"hrx.roomName", "r"}});
  ASSERT_NE(task, nullptr);
  std::string wrong = task->UniqueCode();
  // Changes the first character to one that is sure to differ while keeping the length: a code
  // "a1b2" becomes "b1b2", and "c1b2" becomes "a1b2".
  wrong[0] = wrong[0] == 'a' ? 'b' : 'a';

  auto& first = master.Connect();
  // Before the lock a task id that does not exist is answered with IST. The same packet is sent
  // again after the loop, where the changed answer shows that the lock is in force.
  const Answer unknown = master.Ask(first, HrxOpCodes::RegisterSpawnedProcess, Registration(77, wrong));
  EXPECT_EQ(unknown.status, ResponseStatus::Failed);
  EXPECT_EQ(unknown.Text(), "IST");
  // A guesser that reconnects after each refusal keeps its count: all come from 127.0.0.1.
  for (int i = 0; i < SpawnersModule::MaxCodeRefusals; ++i) {
    auto& guesser = master.Connect();
    const Answer refused =
        master.Ask(guesser, HrxOpCodes::RegisterSpawnedProcess, Registration(task->SpawnId(), wrong));
    EXPECT_EQ(refused.status, ResponseStatus::Unauthorized);
    EXPECT_EQ(refused.Text(), "ICP");
    guesser.socket->Disconnect();
  }
  // Locked: further wrong codes, even of tasks nobody has, get the same answer unlooked-at.
  const Answer locked = master.Ask(master.Connect(), HrxOpCodes::RegisterSpawnedProcess, Registration(77, wrong));
  EXPECT_EQ(locked.status, ResponseStatus::Unauthorized);
  EXPECT_EQ(locked.Text(), "ICP");

  // The spawner's own process, from the same address, registers all the same.
  auto& process = master.Connect();
  const Answer accepted =
      master.Ask(process, HrxOpCodes::RegisterSpawnedProcess, Registration(task->SpawnId(), task->UniqueCode()));
  EXPECT_EQ(accepted.status, ResponseStatus::Success);
  EXPECT_EQ(ReadMap(accepted), (StringMap{{"hrx.roomName", "r"}}));
  // The spawner never reported the process as started: registering with the code is enough to
  // bring the task to ProcessRegistered.
  EXPECT_EQ(task->Status(), SpawnStatus::ProcessRegistered);
}

// Covers what a correct code gives a connection and what it does not: it binds one peer to one
// task, grants no right to register a spawner, and is worth nothing once the task has ended.
TEST_F(SpawnersModuleTest, ATaskTakesOneProcessAndNoneOnceItHasEnded) {
  auto& spawner = AddSpawner();
  const SpawnTaskPtr task = module->Spawn({{"hrx.roomName", "r"}});
  const SpawnTaskPtr ended = module->Spawn({});
  ASSERT_NE(task, nullptr);
  ASSERT_NE(ended, nullptr);

  // The process gets in with its code; no level comes with it, and no spawner of its own.
  auto& process = master.Connect();
  ASSERT_EQ(master.Ask(process, HrxOpCodes::RegisterSpawnedProcess, Registration(task->SpawnId(), task->UniqueCode()))
                .status,
            ResponseStatus::Success);
  Networking::IPeer* processPeer = master.MasterPeer(process);
  ASSERT_NE(processPeer, nullptr);
  EXPECT_TRUE(processPeer->IsAdmitted());
  EXPECT_TRUE(SpawnersModule::IsSpawnedProcessOf(*processPeer, task->SpawnId()));
  EXPECT_FALSE(SpawnersModule::IsSpawnedProcessOf(*processPeer, ended->SpawnId()));
  // With the required level at 0 the level can no longer be the reason for a refusal, so NP here
  // comes from the peer being a spawned process. The old level is put back afterwards.
  module->CreateSpawnerPermissionLevel = 0;
  const Answer spawnerRefused = master.Ask(process, HrxOpCodes::RegisterSpawner, SpawnerOptions{}.ToBytes());
  EXPECT_EQ(spawnerRefused.status, ResponseStatus::Unauthorized);
  EXPECT_EQ(spawnerRefused.Text(), "NP");
  module->CreateSpawnerPermissionLevel = 100;

  // Whoever else learnt the code cannot take the task over, not even the process itself twice.
  auto& hijacker = master.GameServer();
  // Both send the correct code: the hijacker is another peer with a game server's level, the
  // process is the one already registered. Neither gets a second registration.
  for (auto* client : {&hijacker, &process}) {
    const Answer again =
        master.Ask(*client, HrxOpCodes::RegisterSpawnedProcess, Registration(task->SpawnId(), task->UniqueCode()));
    EXPECT_EQ(again.status, ResponseStatus::Unauthorized);
    EXPECT_EQ(again.Text(), "NP");
  }
  EXPECT_EQ(task->RegisteredPeer().get(), processPeer);
  EXPECT_FALSE(SpawnersModule::IsSpawnedProcess(*master.MasterPeer(hijacker)));

  // A task that has ended takes no process either.
  master.Pump([&] { return spawner.requests.size() == 2; });
  spawner.ReportStarted(ended->SpawnId());
  spawner.ReportKilled(ended->SpawnId());
  master.Pump([&] { return ended->Status() == SpawnStatus::Killed; });
  auto& late = master.Connect();
  const Answer tooLate =
      master.Ask(late, HrxOpCodes::RegisterSpawnedProcess, Registration(ended->SpawnId(), ended->UniqueCode()));
  EXPECT_EQ(tooLate.status, ResponseStatus::Failed);
  EXPECT_EQ(tooLate.Text(), "IST");
  EXPECT_FALSE(ended->HasRegisteredProcess());
  EXPECT_EQ(ended->Status(), SpawnStatus::Killed);
}

TEST_F(SpawnersModuleTest, AProcessFinalizesItsTaskOnce) {
  auto& spawner = AddSpawner();
  const SpawnTaskPtr task = module->Spawn({});
  ASSERT_NE(task, nullptr);
  auto& process = master.Connect();
  ASSERT_EQ(master.Ask(process, HrxOpCodes::RegisterSpawnedProcess, Registration(task->SpawnId(), task->UniqueCode()))
                .status,
            ResponseStatus::Success);
  // Both packets name the same task and differ only in the room, so whichever one was kept can be
  // told from the stored data.
  const auto finalization = [&](const std::string& roomId) {
    SpawnFinalizationPacket packet;
    packet.SpawnId = task->SpawnId();
    packet.FinalizationData = {{"hrx.roomId", roomId}};
    return packet.ToBytes();
  };
  EXPECT_EQ(master.Ask(process, HrxOpCodes::CompleteSpawnProcess, finalization("3")).status, ResponseStatus::Success);
  // The first completion must have arrived before the second attempt; otherwise the final count of
  // 1 could be the late first one.
  master.Pump([&] { return spawner.completions.size() == 1; });

  // A second one would send the requester to another room: refused, and nothing changes.
  const Answer again = master.Ask(process, HrxOpCodes::CompleteSpawnProcess, finalization("9"));
  EXPECT_EQ(again.status, ResponseStatus::Failed);
  EXPECT_EQ(again.Text(), "IST");
  ASSERT_NE(task->FinalizationPacket(), nullptr);
  EXPECT_EQ(task->FinalizationPacket()->FinalizationData, (StringMap{{"hrx.roomId", "3"}}));
  EXPECT_EQ(task->Status(), SpawnStatus::Finalized);
  // Leaves time for a second completion message to reach the spawner, as the count alone would
  // also be 1 if one were still on its way.
  master.driver.Steps(10);
  EXPECT_EQ(spawner.completions.size(), 1u);
}

// Three ways for a task to end as Aborted, each with a kill request to the spawner: the client's
// abort, the spawner's refusal, and a process that never registers. The handler reads `answer` at
// each request, so changing it affects only later spawns.
TEST_F(SpawnersModuleTest, AbortsRefusalsAndTheRegistrationTimeOutKillTheProcess) {
  auto& spawner = AddSpawner();
  auto& ann = master.SignedIn("ann");
  EXPECT_EQ(master.Ask(ann, HrxOpCodes::AbortSpawnRequest).Text(), "TNTA");

  spawner.answer.reset();  // the request stays unanswered: the task stays at None
  ASSERT_EQ(master.Ask(ann, HrxOpCodes::ClientsSpawnRequest, Request({})).status, ResponseStatus::Success);
  const SpawnTaskPtr first = module->FindSpawnTask(0);
  master.Pump([&] { return spawner.requests.size() == 1; });
  // An abort before the process has started is answered with Success, but the task remains at
  // None.
  const Answer early = master.Ask(ann, HrxOpCodes::AbortSpawnRequest);
  EXPECT_EQ(early.status, ResponseStatus::Success);
  EXPECT_EQ(early.Text(), "AlAbort");
  EXPECT_EQ(first->Status(), SpawnStatus::None);

  // Once the process runs, an abort asks the spawner to kill it.
  spawner.ReportStarted(first->SpawnId());
  master.Pump([&] { return first->Status() == SpawnStatus::WaitingForProcess; });
  // Sent without waiting for an answer; the result is read from the task's status instead.
  ann.socket->SendMessage(HrxOpCodes::AbortSpawnRequest);
  master.Pump([&] { return first->Status() == SpawnStatus::Aborted; });
  // The whole list is compared, so this also shows that the early abort sent no kill.
  EXPECT_EQ(spawner.kills, std::vector<std::int32_t>{first->SpawnId()});

  // A spawner that refuses the request has the task aborted.
  spawner.answer = ResponseStatus::Failed;
  const SpawnTaskPtr refused = module->Spawn({});
  // The refusal arrives as an answer to the spawn request, so the task goes to Aborted without any
  // process having been reported.
  master.Pump([&] { return refused->Status() == SpawnStatus::Aborted; });
  EXPECT_EQ(spawner.kills.back(), refused->SpawnId());

  // A process that never registers is given up three minutes after the first check.
  spawner.answer = ResponseStatus::Success;
  const SpawnTaskPtr silent = module->Spawn({});
  master.Pump([&] { return spawner.requests.size() == 3; });
  master.driver.Steps(12);  // a few queue passes: the clock of the check has started
  // The spawner has accepted this request, but acceptance alone does not advance the status; that
  // takes a report that the process started.
  EXPECT_EQ(silent->Status(), SpawnStatus::None);
  // 181 seconds is just past the three minutes, and the clock is moved by the driver, so the test
  // does not really wait.
  master.driver.AdvanceRealTime(181);
  master.Pump([&] { return silent->Status() == SpawnStatus::Aborted; });
  EXPECT_EQ(spawner.kills.back(), silent->SpawnId());
}

// Pacing works on a credit kept for the user: a request that overdraws it is still accepted and
// given a task, but is not passed on to a spawner yet.
TEST_F(SpawnersModuleTest, AClientsFourthRequestInAMinuteIsDelayed) {
  auto& spawner = AddSpawner();
  auto& ann = master.SignedIn("ann");
  const auto user = master.MasterPeer(ann)->GetExtension<IUserExtension>();
  EXPECT_EQ(module->SpawnCredit(*user), 180.0F);
  for (std::int32_t i = 0; i < 3; ++i) {
    ASSERT_EQ(master.Ask(ann, HrxOpCodes::ClientsSpawnRequest, Request({})).status, ResponseStatus::Success);
    master.Pump([&] { return spawner.requests.size() == static_cast<std::size_t>(i + 1); });
    // Reporting the process started ends the pending state; without it the next request would be
    // refused with YAHAR before the pacing came into play. Ids count from 0, so `i` is also the
    // spawn id.
    spawner.ReportStarted(i);
    master.Pump([&] { return module->FindSpawnTask(i)->Status() == SpawnStatus::WaitingForProcess; });
  }
  ASSERT_EQ(master.Ask(ann, HrxOpCodes::ClientsSpawnRequest, Request({})).status, ResponseStatus::Success);
  const SpawnTaskPtr delayed = module->FindSpawnTask(3);
  ASSERT_NE(delayed, nullptr);
  // At 60 for each request, four would take the credit from 180 to -60; the bound of -55 leaves
  // room for what is regained while the loop runs.
  EXPECT_LT(*module->SpawnCredit(*user), -55.0F);  // a few seconds earned back meanwhile
  master.driver.Steps(30);  // several queue passes
  EXPECT_EQ(spawner.requests.size(), 3u);
  // The task is assigned to a spawner but is not in that spawner's queue either, so it is being
  // held back before queueing, not waiting for a free process slot.
  EXPECT_EQ(delayed->Spawner()->QueuedCount(), 0u);
  EXPECT_EQ(delayed->Status(), SpawnStatus::None);
  // A delayed task counts as pending, so a client cannot pile up further requests behind it.
  EXPECT_EQ(master.Ask(ann, HrxOpCodes::ClientsSpawnRequest, Request({})).Text(), "YAHAR");
}

}  // namespace
}  // namespace Vessik::MasterServer::Testing
