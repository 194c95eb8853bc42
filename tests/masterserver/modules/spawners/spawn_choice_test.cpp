// Which spawner a spawn goes to, what a spawner can take, the ports a spawner hands out
// and the credit that paces a client's requests.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/testing/driver.h"
#include "masterserver/modules/spawners/hrx_spawners_server.h"
#include "masterserver/modules/spawners/korvane_spawners_module.h"
#include "masterserver/modules/spawners/registered_spawner.h"
#include "masterserver/modules/spawners/spawners_module.h"

namespace Vessik::MasterServer {
namespace {

SpawnerOptions Options(std::int32_t maxProcesses, const std::string& region = "International") {
  SpawnerOptions options;
  options.MaxProcesses = maxProcesses;
  options.Region = region;
  return options;
}

std::shared_ptr<SpawnTask> Task(std::int32_t id, const std::shared_ptr<RegisteredSpawner>& spawner) {
  return std::make_shared<SpawnTask>(id, spawner, Networking::StringMap{}, "");
}

TEST(SpawnerPortsTest, ReleasedPortsComeBackFirstInFirstOut) {
  engine::testing::Driver driver;
  auto api = std::make_shared<HrxSpawnersServer>(nullptr);
  EXPECT_EQ(api->GetAvailablePort(), 1500);
  EXPECT_EQ(api->GetAvailablePort(), 1501);
  EXPECT_EQ(api->GetAvailablePort(), 1502);
  api->ReleasePort(1501);
  api->ReleasePort(1500);
  EXPECT_EQ(api->GetAvailablePort(), 1501);
  EXPECT_EQ(api->GetAvailablePort(), 1500);
  EXPECT_EQ(api->GetAvailablePort(), 1503);
}

struct CapacityCase {
  std::int32_t maxProcesses;
  int queued;
  int running;
  std::int32_t freeSlots;
  bool canSpawn;
};

TEST(RegisteredSpawnerTest, CapacityCountsQueuedAndRunningButNotTasksInFlight) {
  engine::testing::Driver driver;
  RegisteredSpawner::SetMaxConcurrentRequests(4);
  const std::vector<CapacityCase> cases = {
      {10, 0, 0, 10, true},  {10, 3, 0, 7, true},  {10, 4, 0, 6, false},  // the queue stays below 4
      {10, 0, 9, 1, true},   {10, 0, 10, 0, false}, {10, 2, 8, 0, false},
      {0, 0, 0, 0, true},    {0, 9, 30, -39, true},  // 0: no limit
  };
  for (const CapacityCase& c : cases) {
    auto spawner = std::make_shared<RegisteredSpawner>(0, nullptr, Options(c.maxProcesses));
    int id = 0;
    for (int i = 0; i < c.queued; ++i) spawner->AddTaskToQueue(Task(id++, spawner));
    for (int i = 0; i < c.running; ++i) spawner->OnProcessStarted(Task(id++, spawner));
    EXPECT_EQ(spawner->CalculateFreeSlotsCount(), c.freeSlots) << c.maxProcesses << " " << c.queued << "+" << c.running;
    EXPECT_EQ(spawner->CanSpawnAnotherProcess(), c.canSpawn) << c.maxProcesses << " " << c.queued << "+" << c.running;
  }
}

class SpawnChoiceTest : public ::testing::Test {
 protected:
  template <class Module>
  Module& Make() {
    auto* object = engine::GameObject::Create("Spawners");
    return *object->AddComponent<Module>();
  }
  engine::testing::Driver driver;
};

TEST_F(SpawnChoiceTest, MostFreeSlotsWinsAndBusySpawnersAreSkipped) {
  auto& module = Make<SpawnersModule>();
  auto ten = module.CreateSpawner(nullptr, Options(10));
  auto unlimited = module.CreateSpawner(nullptr, Options(0));
  auto five = module.CreateSpawner(nullptr, Options(5));
  EXPECT_EQ(ten->SpawnerId(), 0);
  EXPECT_EQ(five->SpawnerId(), 2);

  auto first = module.Spawn({{"k", "v"}});
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->SpawnId(), 0);
  EXPECT_EQ(first->Spawner(), ten);
  EXPECT_EQ(first->Status(), SpawnStatus::None);
  EXPECT_EQ(ten->QueuedCount(), 1u);
  EXPECT_EQ(module.FindSpawnTask(0), first);

  for (int i = 0; i < 9; ++i) ten->OnProcessStarted(Task(100 + i, ten));  // 1 queued + 9 running: full
  auto second = module.Spawn({});
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Spawner(), five);
}

TEST_F(SpawnChoiceTest, EqualSlotsKeepRegistrationOrderAndUnlimitedTakesTheRest) {
  auto& module = Make<SpawnersModule>();
  auto a = module.CreateSpawner(nullptr, Options(1));
  auto b = module.CreateSpawner(nullptr, Options(1));
  auto unlimited = module.CreateSpawner(nullptr, Options(0));
  EXPECT_EQ(module.Spawn({})->Spawner(), a);
  EXPECT_EQ(module.Spawn({})->Spawner(), b);
  // Both full now: the unlimited one has 0 free slots but always has room.
  EXPECT_EQ(module.Spawn({})->Spawner(), unlimited);
}

TEST_F(SpawnChoiceTest, RegionIsMatchedExactlyAndTheGamesModuleFallsBack) {
  auto& base = Make<SpawnersModule>();
  EXPECT_EQ(base.Spawn({}), nullptr);  // no spawner at all
  auto international = base.CreateSpawner(nullptr, Options(10));
  EXPECT_EQ(base.Spawn({}, "Europe"), nullptr);
  EXPECT_EQ(base.Spawn({}, "international"), nullptr);
  EXPECT_EQ(base.Spawn({}, "International")->Spawner(), international);

  auto& game = Make<KorvaneSpawnersModule>();
  EXPECT_EQ(game.Spawn({}, "Europe"), nullptr);  // still nothing registered there
  auto other = game.CreateSpawner(nullptr, Options(10));
  auto europe = game.Spawn({}, "Europe", "-x");
  ASSERT_NE(europe, nullptr);
  EXPECT_EQ(europe->Spawner(), other);
  EXPECT_EQ(europe->CustomArgs(), "-x");
}

TEST(SpawnTaskTest, CodesAreSixtyFourLowerHexDigitsAndDiffer) {
  auto a = Task(0, nullptr);
  auto b = Task(1, nullptr);
  for (const auto& task : {a, b}) {
    ASSERT_EQ(task->UniqueCode().size(), 64u);
    EXPECT_EQ(task->UniqueCode().find_first_not_of("0123456789abcdef"), std::string::npos) << task->UniqueCode();
  }
  EXPECT_NE(a->UniqueCode(), b->UniqueCode());
  EXPECT_EQ(a->ToString(), "[SpawnTask: id - 0]");
}

TEST(SpawnTaskTest, DoneCallbacksRunOnceWhenTheTaskEnds) {
  auto task = Task(0, nullptr);
  std::vector<SpawnStatus> seen;
  int done = 0;
  task->StatusChanged().Subscribe([&](SpawnStatus status) { seen.push_back(status); });
  task->WhenDone([&](SpawnTask&) { ++done; });
  task->OnProcessStarted();
  task->OnRegistered(nullptr);
  EXPECT_EQ(done, 0);
  task->OnFinalized(SpawnFinalizationPacket{});
  task->OnProcessKilled();
  EXPECT_EQ(done, 1);
  EXPECT_EQ(seen, (std::vector<SpawnStatus>{SpawnStatus::WaitingForProcess, SpawnStatus::ProcessRegistered,
                                            SpawnStatus::Finalized, SpawnStatus::Killed}));
  // Abort is for tasks that have not registered yet.
  auto registered = Task(1, nullptr);
  registered->OnRegistered(nullptr);
  registered->Abort();
  EXPECT_EQ(registered->Status(), SpawnStatus::ProcessRegistered);
}

TEST(SpawnTaskTest, RegistrationCheckExpiresAfterThreeWholeMinutes) {
  auto task = Task(0, nullptr);
  EXPECT_FALSE(task->RegistrationCheckExpired(1000.0));
  EXPECT_FALSE(task->RegistrationCheckExpired(1000.0 + 179.9));
  EXPECT_TRUE(task->RegistrationCheckExpired(1000.0 + 180.0));
}

struct CreditCase {
  float credit;
  float delay;
  float after;
};

TEST(SpawnCreditTest, EachRequestCostsAMinuteAndDelaysByWhatIsMissing) {
  const std::vector<CreditCase> cases = {
      {180, 0, 120}, {60, 0, 0}, {61, 0, 1}, {30, 30, -30}, {0, 60, -60}, {-20, 80, -80},
  };
  for (const CreditCase& c : cases) {
    float credit = c.credit;
    EXPECT_FLOAT_EQ(SpawnersModule::ChargeCredit(credit), c.delay) << c.credit;
    EXPECT_FLOAT_EQ(credit, c.after) << c.credit;
  }
  float credit = 179.5F;
  SpawnersModule::RefillCredit(credit, 180);
  EXPECT_FLOAT_EQ(credit, 180);
  credit = -60;
  for (int second = 0; second < 60; ++second) SpawnersModule::RefillCredit(credit, 180);
  EXPECT_FLOAT_EQ(credit, 0);
}

}  // namespace
}  // namespace Vessik::MasterServer
