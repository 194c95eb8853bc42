// The room creation of RoomLogicHelper against the master's real spawners module, in process
// on the test driver's clocks: a stand-in spawner whose process the test starts, registers,
// finalizes or kills, and the statuses the creation goes through to JoiningRoom or to Failed
// with its reason and the abort request. The master's worker threads finish before each
// frame, so every status arrives in the same frame every run.

#include "client/session/room_logic_helper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "masterserver/modules/spawners/hrx_spawners_server.h"
#include "masterserver/modules/spawners/spawn_task.h"
#include "../../masterserver/modules/spawners/spawner_fixture.h"

namespace Vessik::MasterServer::Testing {
namespace room_creation_test {

using QeHrx::RoomCreationStatus;
using QeHrx::RoomLogicHelper;

class RoomCreationTest : public SpawnerMasterTest {
 protected:
  void SetUp() override {
    spawner = &AddSpawner();
    ann = &master.SignedIn("ann");
    RoomLogicHelper::connection() = ann->socket;
  }
  void TearDown() override { RoomLogicHelper::connection().reset(); }

  // Starts a creation whose access is asked through the test's own way (as team games do):
  // the room and password asked for are noted and the access is answered as `grant` says.
  void Create() {
    requestsBefore = spawner->requests.size();
    creation = RoomLogicHelper::CreateRoom(
        "Arena", "", [](Networking::StringMap& options) { options["gameModeIndex"] = "1"; },
        [this](std::int32_t roomId, const std::string& password, RoomAccessCallback callback) {
          askedRoom = roomId;
          askedPassword = password;
          if (!grant) return callback(nullptr, std::string("No seat for you"));
          RoomAccessPacket access;
          access.RoomId = roomId;
          callback(&access, std::nullopt);
        });
    creation->AddStatusListener([this](RoomCreationStatus status) {
      heard.push_back(status);
      // Told of Failed before the reason is stored.
      reasonWhenFailed = creation->failureReason();
    });
  }
  // The spawn task the creation asked for, once the spawner has its request.
  std::shared_ptr<SpawnTask> Task() {
    EXPECT_TRUE(master.Pump([&] { return spawner->requests.size() > requestsBefore; }));
    return spawner->requests.size() > requestsBefore ? module->FindSpawnTask(spawner->requests.back().SpawnId) : nullptr;
  }
  // The task's process starts and registers as the game server would.
  std::shared_ptr<SpawnTaskController> Register(const std::shared_ptr<SpawnTask>& task) {
    spawner->ReportStarted(task->SpawnId());
    EXPECT_TRUE(master.Pump([&] { return task->Status() == SpawnStatus::WaitingForProcess; }));
    auto& api = processes.emplace_back(std::make_shared<HrxSpawnersServer>(master.GameServer().socket));
    std::shared_ptr<SpawnTaskController> controller;
    api->RegisterSpawnedProcess(task->SpawnId(), task->UniqueCode(),
                                [&](const auto& registered, const auto&) { controller = registered; });
    EXPECT_TRUE(master.Pump([&] { return controller != nullptr && task->Status() == SpawnStatus::ProcessRegistered; }));
    return controller;
  }
  void Finalize(const std::shared_ptr<SpawnTaskController>& controller, const Networking::StringMap& data) {
    std::optional<bool> finalized;
    std::optional<std::string> error;
    controller->FinalizeTask(data, [&](bool ok, const auto& e) { finalized = ok, error = e; });
    ASSERT_TRUE(master.Pump([&] { return finalized.has_value(); }));
    ASSERT_TRUE(*finalized) << error.value_or("");
  }
  bool Settled() {
    return master.Pump([&] {
      return !RoomLogicHelper::processing() && (creation->roomCreationStatus() == RoomCreationStatus::Failed ||
                                                creation->roomCreationStatus() == RoomCreationStatus::JoiningRoom);
    });
  }

  FakeSpawner* spawner = nullptr;
  MasterFixture::Client* ann = nullptr;
  // The game servers' own connections to the spawners API, kept while their tasks run.
  std::vector<std::shared_ptr<HrxSpawnersServer>> processes;
  std::shared_ptr<QeHrx::IRoomCreationController> creation;
  std::vector<RoomCreationStatus> heard;
  std::optional<std::string> reasonWhenFailed;
  std::optional<std::int32_t> askedRoom;
  std::optional<std::string> askedPassword;
  bool grant = true;
  std::size_t requestsBefore = 0;
};

// In the queue from the answer on; the later updates leave it there; Finalized asks for the
// access to the room the game server registered, with an empty password when it gave none.
TEST_F(RoomCreationTest, ACreationStaysInQueueUntilFinalizedAndThenJoinsTheRoom) {
  Create();
  EXPECT_TRUE(RoomLogicHelper::processing());
  const auto task = Task();
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(spawner->requests.back().Properties.at("hrx.roomName"), "Arena");
  EXPECT_EQ(spawner->requests.back().Properties.at("gameModeIndex"), "1");
  ASSERT_TRUE(master.Pump([&] { return !heard.empty(); }));
  EXPECT_EQ(heard, std::vector<RoomCreationStatus>{RoomCreationStatus::InQueue});
  // A second creation meanwhile is the same one and asks for nothing.
  EXPECT_EQ(RoomLogicHelper::CreateRoom("Other", "", nullptr), creation);

  const auto controller = Register(task);
  EXPECT_EQ(creation->roomCreationStatus(), RoomCreationStatus::InQueue);
  Finalize(controller, {{"hrx.roomId", "7"}});
  ASSERT_TRUE(Settled());
  EXPECT_EQ(heard, (std::vector<RoomCreationStatus>{RoomCreationStatus::InQueue, RoomCreationStatus::JoiningRoom}));
  EXPECT_EQ(askedRoom, 7);
  EXPECT_EQ(askedPassword, "");
  EXPECT_FALSE(creation->failureReason().has_value());
  EXPECT_EQ(spawner->requests.size(), 1u);
  EXPECT_TRUE(spawner->kills.empty());
}

// Every failure past the spawn request ends Failed with its reason, after the listeners heard
// Failed, asks the master to abort, and frees the helper for the next creation.
TEST_F(RoomCreationTest, EveryFailureOfTheCreationEndsFailedWithItsReasonAndFreesTheHelper) {
  struct Case {
    std::string name;
    std::function<void(const std::shared_ptr<SpawnTask>&)> road;
    std::string reason;
    bool asksForAccess;
  };
  const std::vector<Case> cases = {
      {"the process is killed before it registers",
       [this](const std::shared_ptr<SpawnTask>& task) {
         spawner->ReportStarted(task->SpawnId());
         ASSERT_TRUE(master.Pump([&] { return task->Status() == SpawnStatus::WaitingForProcess; }));
         spawner->ReportKilled(task->SpawnId());
       },
       "Process Aborted", false},
      {"the process is killed once registered",
       [this](const std::shared_ptr<SpawnTask>& task) {
         Register(task);
         spawner->ReportKilled(task->SpawnId());
       },
       "Process Aborted", false},
      {"the spawner refuses the request",
       [this](const std::shared_ptr<SpawnTask>&) { spawner->answer = ResponseStatus::Failed; },
       "Process Aborted", false},
      {"the finalization names no room",
       [this](const std::shared_ptr<SpawnTask>& task) { Finalize(Register(task), {{"hrx.roomPsw", "x"}}); },
       "No room in the finalization data", false},
      {"the finalization's room is no number",
       [this](const std::shared_ptr<SpawnTask>& task) { Finalize(Register(task), {{"hrx.roomId", "seven"}}); },
       "No room in the finalization data", false},
      {"the access is refused",
       [this](const std::shared_ptr<SpawnTask>& task) {
         grant = false;
         Finalize(Register(task), {{"hrx.roomId", "3"}, {"hrx.roomPsw", "secret"}});
       },
       "No seat for you", true},
  };
  int player = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A player of its own each: a client's requests within a minute are paced.
    ann = &master.SignedIn("player" + std::to_string(++player));
    RoomLogicHelper::connection() = ann->socket;
    heard.clear();
    reasonWhenFailed.reset();
    askedRoom.reset();
    askedPassword.reset();
    grant = true;
    spawner->answer = ResponseStatus::Success;
    // The spawner's refusal must be set before the request reaches it.
    if (c.name == "the spawner refuses the request") c.road(nullptr);
    Create();
    const auto task = Task();
    ASSERT_NE(task, nullptr);
    if (c.name != "the spawner refuses the request") c.road(task);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Settled());
    EXPECT_EQ(creation->roomCreationStatus(), RoomCreationStatus::Failed);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), RoomCreationStatus::Failed);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), RoomCreationStatus::Failed), 1);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), RoomCreationStatus::JoiningRoom), 0);
    EXPECT_FALSE(reasonWhenFailed.has_value()) << "the listeners read the reason later";
    EXPECT_EQ(creation->failureReason().value_or(""), c.reason);
    EXPECT_EQ(askedRoom.has_value(), c.asksForAccess);
    if (c.asksForAccess) {
      EXPECT_EQ(askedPassword, "secret");
    }
    // Nothing is retried: one request to the spawner per creation.
    EXPECT_EQ(std::count_if(spawner->requests.begin(), spawner->requests.end(),
                            [&](const SpawnRequestPacket& p) { return p.SpawnId == task->SpawnId(); }),
              1);
  }
}

// The menus' abort: the spawn request goes Aborting, the creation Failed ("Process Aborted")
// and the spawner kills the process;
// an abort of a request that shows a negative status returns false and sends nothing.
TEST_F(RoomCreationTest, AnAbortedCreationFailsAndASecondAbortSendsNothing) {
  Create();
  const auto task = Task();
  ASSERT_NE(task, nullptr);
  spawner->ReportStarted(task->SpawnId());
  ASSERT_TRUE(master.Pump([&] { return task->Status() == SpawnStatus::WaitingForProcess; }));
  // The master answers a taken abort by the status pushes alone.
  EXPECT_TRUE(creation->Abort(nullptr));
  ASSERT_TRUE(Settled());
  ASSERT_TRUE(master.Pump([&] { return task->Status() == SpawnStatus::Aborted; }));
  EXPECT_EQ(spawner->kills, std::vector<std::int32_t>{task->SpawnId()});
  EXPECT_EQ(heard, (std::vector<RoomCreationStatus>{RoomCreationStatus::InQueue, RoomCreationStatus::Failed}));
  EXPECT_EQ(creation->failureReason().value_or(""), "Process Aborted");

  bool called = false;
  EXPECT_FALSE(creation->Abort([&](bool, const std::optional<std::string>&) { called = true; }));
  master.driver.Steps(10);
  EXPECT_FALSE(called);
  EXPECT_EQ(spawner->kills.size(), 1u);
  EXPECT_FALSE(RoomLogicHelper::processing());
}

}  // namespace room_creation_test
}  // namespace Vessik::MasterServer::Testing
