// How checkpoints and their processes step on the game server: the order of starts, the end
// delay, the start delay of a process, the end by sub-processes alone, and the watch of a
// spawned unit's health.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "engine/core/game_object.h"
#include "engine/net/memory_transport.h"
#include "engine/net/network_server.h"
#include "engine/net/network_transport.h"
#include "engine/testing/driver.h"
#include "match/check_point.h"
#include "match/check_point_document.h"
#include "match/check_point_manager.h"
#include "match/check_point_object.h"
#include "match/check_point_process.h"
#include "match/stage_units.h"
#include "match/sub_check_point_process.h"

namespace match_test {

// A process that always has work of its own, counting its updates.
class BusyProcess final : public Korvane::CheckPointProcess {
  KORVANE_TYPE(BusyProcess, Korvane::CheckPointProcess, "MatchTest.BusyProcess")

 public:
  int updates = 0;
  bool OnUpdateProcess() override {
    ++updates;
    return true;
  }
};

// A sub-process the test finishes, counting its updates.
class HeldSubProcess final : public Korvane::SubCheckPointProcess {
  KORVANE_TYPE(HeldSubProcess, Korvane::SubCheckPointProcess, "MatchTest.HeldSubProcess")

 public:
  int updates = 0;
  bool finished = false;

 protected:
  void OnUpdateProcess() override { ++updates; }
  bool IsFinished() override { return finished; }
};

// Fades by half its way per frame.
class HalfStepBlocker final : public engine::Behaviour, public Korvane::ICheckPointBlocker {
  KORVANE_TYPE(HalfStepBlocker, engine::Behaviour, "MatchTest.HalfStepBlocker")

 public:
  int visibleSteps = 0;  // 0 hidden, 2 fully shown
  void UpdateCheckPointBlocker(bool show) override {
    visibleSteps = show ? std::min(2, visibleSteps + 1) : std::max(0, visibleSteps - 1);
  }
  bool IsBlockerVisible() const override { return visibleSteps > 0; }
};

}  // namespace match_test

namespace {

using Korvane::CheckPointStatus;

// 1/50 s frames: each frame is one physics step.
constexpr double kStep = 0.02;

class ServerStage : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::NetworkTransport::SetActive(std::make_shared<engine::MemoryTransport>(engine::MemoryTransport::NewHub()));
    ASSERT_TRUE(engine::NetworkServer::Listen(0));
  }
  Korvane::CheckPointManager* Build(const std::string& text) {
    std::string error;
    auto doc = Korvane::CheckPointDocument::Load(text, "test.json", error);
    EXPECT_TRUE(doc) << error;
    return doc ? doc->Instantiate(5) : nullptr;
  }
  CheckPointStatus Status(int index) { return manager->checkPoints.at(index)->status(); }
  // One checkpoint whose process spawns one unit after 0.1 s and waits for its death; the
  // unit's spawn sub-process.
  Korvane::UnitSpawnSubCheckPointProcess* OneUnitStage() {
    match_test::MakeStageUnitTemplate();
    manager = Build(R"({"spawners": [{"id": "grunt", "type": "MatchTest.StageUnitSpawner"}],
                        "processes": [{"id": "p", "units": [{"spawner": "grunt", "delay": 0.1}]}],
                        "checkPoints": [{"name": "A", "startProcess": "p"}]})");
    if (!manager) return nullptr;
    Korvane::CheckPointProcess* process = manager->checkPoints[0]->startProcess.Get();
    return dynamic_cast<Korvane::UnitSpawnSubCheckPointProcess*>(process->subProcesses.at(0).Get());
  }

  engine::testing::Driver d;
  Korvane::CheckPointManager* manager = nullptr;
};

TEST_F(ServerStage, CheckpointsStartOneAtATimeInOrderAndAnEndDelayHoldsThemFinishing) {
  manager = Build(R"({"checkPoints": [{"name": "A"}, {"name": "B", "endDelay": 2}]})");
  EXPECT_EQ(manager->currentCheckPoint(), nullptr);
  d.Step(kStep);
  // Both could start: the first does, and without processes finishes in the same step.
  EXPECT_EQ(Status(0), CheckPointStatus::Finished);
  EXPECT_EQ(Status(1), CheckPointStatus::NotStarted);
  d.Step(kStep);
  EXPECT_EQ(manager->currentCheckPointIndex(), 1);
  EXPECT_EQ(Status(1), CheckPointStatus::Finishing);
  d.Steps(95, kStep);  // 1.9 s
  EXPECT_EQ(Status(1), CheckPointStatus::Finishing);
  d.Steps(10, kStep);
  EXPECT_EQ(Status(1), CheckPointStatus::Finished);
  d.Steps(10, kStep);
  EXPECT_EQ(manager->currentCheckPointIndex(), 1);  // a finished checkpoint never starts again
  EXPECT_EQ(Status(0), CheckPointStatus::Finished);
}

TEST_F(ServerStage, NothingOfAProcessRunsDuringItsStartDelay) {
  manager = Build(R"({"processes": [{"id": "p", "startDelay": 3}],
                      "checkPoints": [{"name": "A", "startProcess": "p"}]})");
  Korvane::CheckPointProcess* process = manager->checkPoints[0]->startProcess.Get();
  auto* sub = process->gameObject()->AddComponent<match_test::HeldSubProcess>();
  sub->finished = true;
  process->subProcesses.push_back(sub);
  d.Steps(140, kStep);  // 2.8 s
  EXPECT_EQ(sub->updates, 0);
  EXPECT_EQ(Status(0), CheckPointStatus::Started);
  d.Steps(15, kStep);
  EXPECT_GT(sub->updates, 0);
  EXPECT_EQ(Status(0), CheckPointStatus::Finished);
}

TEST_F(ServerStage, AProcessCountingOnlyItsSubProcessesEndsWhenTheLastFinishes) {
  manager = Build(R"({"checkPoints": [{"name": "A"}]})");
  auto* busy = engine::GameObject::Create("Busy")->AddComponent<match_test::BusyProcess>();
  auto* first = busy->gameObject()->AddComponent<match_test::HeldSubProcess>();
  auto* second = busy->gameObject()->AddComponent<match_test::HeldSubProcess>();
  busy->subProcesses = {first, nullptr, second};  // a missing entry is skipped
  manager->checkPoints[0]->startProcess = busy;
  d.Steps(3, kStep);
  first->finished = true;
  d.Steps(3, kStep);
  EXPECT_EQ(Status(0), CheckPointStatus::Started);  // its own work goes on: it counts too
  busy->onlyCheckIfSubProcessesFulfilled = true;
  d.Step(kStep);
  EXPECT_EQ(Status(0), CheckPointStatus::Started);
  second->finished = true;
  const int updates = busy->updates;
  d.Step(kStep);
  EXPECT_EQ(Status(0), CheckPointStatus::Finished);
  EXPECT_EQ(busy->updates, updates + 1);  // its own update still ran in that last step
}

TEST_F(ServerStage, AHealthCheckIsFinishedAtExactlyTheFractionAndAtDeath) {
  Korvane::UnitSpawnSubCheckPointProcess* spawn = OneUnitStage();
  ASSERT_NE(spawn, nullptr);
  Korvane::CheckPointProcess* process = manager->checkPoints[0]->startProcess.Get();
  auto* half = process->gameObject()->AddComponent<Korvane::UnitHealthCheckSubCheckPointProcess>();
  half->unitSpawnProcess = spawn;
  half->healthPercentage = 0.5f;
  Korvane::SubCheckPointProcess* watchHalf = half;
  EXPECT_FALSE(watchHalf->IsFinishedInternal());  // not spawned yet
  ASSERT_TRUE(d.RunUntil([&] { return spawn->isUnitSpawned(); }, 50, kStep));
  Korvane::Health* health = spawn->spawnedUnit()->GetHealthComp();
  health->SetHealth(51);
  EXPECT_FALSE(watchHalf->IsFinishedInternal());
  health->SetHealth(50);
  EXPECT_TRUE(watchHalf->IsFinishedInternal());
  EXPECT_EQ(Status(0), CheckPointStatus::Started);  // the document's own watch waits for death
  health->SyncDie();
  EXPECT_TRUE(spawn->isSpawnedUnitDead());
  d.Step(kStep);
  EXPECT_EQ(Status(0), CheckPointStatus::Finished);
}

}  // namespace

namespace {

TEST_F(ServerStage, ADestroySpawnRemovesTheWatchedUnitOnceItIsUp) {
  Korvane::UnitSpawnSubCheckPointProcess* spawn = OneUnitStage();
  ASSERT_NE(spawn, nullptr);
  Korvane::CheckPointProcess* process = manager->checkPoints[0]->startProcess.Get();
  auto* destroy = process->gameObject()->AddComponent<Korvane::DestroySpawnSubCheckPointProcess>();
  destroy->unitSpawnProcess = spawn;
  Korvane::SubCheckPointProcess* sub = destroy;
  EXPECT_FALSE(sub->IsFinishedInternal());
  ASSERT_TRUE(d.RunUntil([&] { return spawn->isUnitSpawned(); }, 50, kStep));
  ASSERT_NE(spawn->spawnedUnit(), nullptr);
  EXPECT_TRUE(sub->IsFinishedInternal());
  d.Step(kStep);
  EXPECT_EQ(spawn->spawnedUnit(), nullptr);
  EXPECT_FALSE(spawn->isSpawnedUnitDead());  // removed, not killed
}

TEST(CheckPointObjects, AnObjectStaysUntilItsBlockersHaveFadedOut) {
  engine::testing::Driver d;
  auto* barrier = engine::GameObject::Create("Barrier");
  auto* blocker = barrier->AddComponent<match_test::HalfStepBlocker>();
  auto* hidden = engine::GameObject::Create("Hidden part", barrier->transform());
  hidden->AddComponent<match_test::HalfStepBlocker>();
  hidden->SetActive(false);  // inactive children's blockers are not collected
  auto* object = barrier->AddComponent<Korvane::CheckPointObject>();
  EXPECT_EQ(object->blockerCount(), 1u);
  object->SetActive(true);
  d.Steps(3);
  EXPECT_EQ(blocker->visibleSteps, 2);
  object->SetActive(false);
  d.Step();
  EXPECT_TRUE(barrier->activeSelf());  // still fading
  d.Step();
  EXPECT_FALSE(barrier->activeSelf());
  object->SetActive(true);
  EXPECT_TRUE(barrier->activeSelf());

  auto* bare = engine::GameObject::Create("Bare")->AddComponent<Korvane::CheckPointObject>();
  d.Step();
  EXPECT_FALSE(bare->gameObject()->activeSelf());  // no blockers: off at the first step
}

}  // namespace

namespace {

TEST(AmmoDropping, DropsWhileFewerThanTheLimitLieAboutAndNeverWithProbabilityZero) {
  engine::testing::Driver d;
  std::vector<engine::GameObject*> drops;
  Korvane::AmmoDroppingSubCheckPointProcess::SetDropAmmo(
      [&](engine::Vector3 at, std::uint8_t team, std::uint32_t primary, std::uint32_t secondary, std::uint32_t grenades) {
        EXPECT_EQ(team, 1);
        EXPECT_EQ(primary, 1u);
        EXPECT_EQ(secondary, 2u);
        EXPECT_EQ(grenades, 0u);
        EXPECT_EQ(at.y, 3);  // the point's height: the scatter is flat
        EXPECT_LE((at - engine::Vector3{10, 3, 0}).magnitude(), 2.0f);
        drops.push_back(engine::GameObject::Create("Drop"));
        return drops.back();
      });
  auto* point = engine::GameObject::Create("Drop point");
  point->transform()->SetPosition({10, 3, 0});
  auto* dropping = point->AddComponent<Korvane::AmmoDroppingSubCheckPointProcess>();
  dropping->ammoDropPoints = {point->transform()};
  dropping->droppedAmmosLimit = 2;
  Korvane::SubCheckPointProcess* sub = dropping;
  EXPECT_TRUE(sub->IsFinishedInternal());  // it never holds a process open
  sub->OnStartProcessInternal(nullptr, nullptr);
  auto runFor = [&](double seconds) {
    for (double t = 0; t < seconds; t += 0.5) {
      d.Step(0.5);
      sub->OnUpdateProcessInternal();
    }
  };
  runFor(9.5);
  EXPECT_TRUE(drops.empty());  // the first cool-down is at least 10 s
  runFor(60);
  EXPECT_EQ(drops.size(), 2u);  // the limit
  engine::Object::Destroy(drops[0]);  // picked up
  runFor(16);
  EXPECT_EQ(drops.size(), 3u);
  EXPECT_EQ(dropping->droppedAmmos().size(), 2u);

  dropping->dropAmmoProbability = 0;
  engine::Object::Destroy(drops[1]);
  runFor(60);
  EXPECT_EQ(drops.size(), 3u);
}

}  // namespace
