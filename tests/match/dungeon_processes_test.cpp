// The dungeon's processes and start conditions on a game server: a list of spawns that ends
// with its units, bosses with capped escorts, one boss of a multi-state process, the survival
// stream and its waves; the delayed automatic start and the start trigger; and the dungeon
// checkpoint's own objects.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "character/player/player_motor.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/net/network_identity.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "match/check_point_manager.h"
#include "match/check_point_object.h"
#include "match/dungeon_check_points.h"
#include "match/match_worlds.h"
#include "match/pve_game_rule.h"
#include "match/stage_units.h"

namespace {

using Korvane::CheckPointManager;
using Korvane::CheckPointStatus;
using Korvane::DungeonCheckPoint;
using match_test::MatchWorlds;
using match_test::StageUnit;

using match_test::kServer;

// Fixture around a server world with no clients. A test builds its checkpoints and processes
// first, then runs frames until the server's manager has worked through them. The order of
// AddCheckPoint calls matters: it fixes the index that CheckPoint and StatusIs take.
class DungeonStage : public ::testing::Test {
 protected:
  DungeonStage() : m(0, nullptr, [](int, engine::GameObject&) { match_test::MakeStageUnitTemplate(); }) {
    auto rule = std::make_shared<Korvane::PveGameRule>();
    // No client ever joins in these tests, so the match has to be able to start with zero players;
    // otherwise no process would run.
    rule->minPlayerCountToStart = 0;
    rule->gameStartDelay = 0.1f;
    m.StartServer(rule);
    auto* root = engine::GameObject::Create("Stage");
    root->AddComponent<engine::NetworkIdentity>()->SetSceneId(2);
    manager = root->AddComponent<CheckPointManager>();
    spawner = engine::GameObject::Create("Ghouls")->AddComponent<match_test::StageUnitSpawner>();
    bossSpawner = engine::GameObject::Create("Bosses")->AddComponent<match_test::StageUnitSpawner>();
  }

  // A checkpoint started by `condition` (fulfilled at once when none) that runs `process`.
  template <class Process>
  Process* AddCheckPoint(const std::string& name, Korvane::CheckPointCondition* condition = nullptr,
                         float startDelay = 1.5f) {
    auto* go = engine::GameObject::Create(name);
    auto* checkPoint = go->AddComponent<DungeonCheckPoint>();
    // A condition passed in lives on an object of the caller's, while the default one is added to
    // the checkpoint's own object. The process goes on the checkpoint's object in both cases.
    checkPoint->startCondition = condition ? condition : go->AddComponent<Korvane::CheckPointCondition>();
    auto* process = go->AddComponent<Process>();
    // Past the spawn intervals, which count from game time 0.
    process->startDelay = startDelay;
    checkPoint->startProcess = process;
    manager->checkPoints.push_back(checkPoint);
    return process;
  }
  // The index must belong to a checkpoint already added: at() throws past the end, and callers use
  // the cast's result without a null check.
  DungeonCheckPoint* CheckPoint(size_t index) {
    return dynamic_cast<DungeonCheckPoint*>(manager->checkPoints.at(index).Get());
  }
  // Each call makes its own point at (x, 0, 0), so a unit's x position tells which entry spawned
  // it.
  Korvane::DungeonSpawnSetup Setup(Korvane::BaseSpawner* from, float x) {
    Korvane::DungeonSpawnSetup setup;
    setup.spawner = from;
    setup.spawnPoint = engine::GameObject::Create("Point")->transform();
    setup.spawnPoint->SetPosition({x, 0, 0});
    return setup;
  }
  // The escorts use the ordinary spawner and the bosses bossSpawner, so the two spawn counters can
  // be checked apart from each other. All three points lie well away from the bosses at x 0 and 1.
  Korvane::RandomSpawnSetup Escorts() {
    Korvane::RandomSpawnSetup escorts;
    escorts.spawner = spawner;
    for (float x : {10.0f, 12.0f, 14.0f}) {
      Korvane::SpawnPointSetup point;
      point.spawnPoint = engine::GameObject::Create("Escort point")->transform();
      point.spawnPoint->SetPosition({x, 0, 0});
      escorts.spawnPoints.push_back(point);
    }
    return escorts;
  }
  // An empty reference counts as not alive, just like a dead unit, so the list may hold both.
  static int Alive(const std::vector<engine::Ref<Korvane::Unit>>& units) {
    return static_cast<int>(std::count_if(units.begin(), units.end(), [](const auto& u) { return u && !u->IsDead(); }));
  }
  static void KillAll(const std::vector<engine::Ref<Korvane::Unit>>& units) {
    // Loops over a copy, so a process that drops a unit from its list on death cannot invalidate
    // the iteration. The references are checked again at each turn for the same reason.
    for (const auto& unit : std::vector(units))
      if (unit && !unit->IsDead()) unit->GetHealthComp()->SyncDie();
  }
  bool StatusIs(size_t index, CheckPointStatus status) { return CheckPoint(index)->status() == status; }
  // Game time, the clock on which the spawn intervals and pauses in these tests are measured.
  static float Now() { return engine::Time::time(); }

  MatchWorlds m;
  CheckPointManager* manager = nullptr;
  match_test::StageUnitSpawner* spawner = nullptr;
  match_test::StageUnitSpawner* bossSpawner = nullptr;
};

TEST_F(DungeonStage, AListOfSpawnsEndsAsSoonAsItsUnitsAreDeadEvenWithEntriesLeft) {
  auto* process = AddCheckPoint<Korvane::DungeonCheckPointProcess>("Gate");
  // Keeps the list in order, so the first unit has to come from the entry at x = 1.
  process->randomizeSpawns = false;
  // A fixed second between entries leaves time to kill the first unit while it is still the only
  // one; with a shorter gap the second could appear before the checkpoint finishes.
  process->spawnInterval = {1, 1};
  for (float x : {1.0f, 2.0f, 3.0f}) process->spawns.push_back(Setup(spawner, x));
  ASSERT_TRUE(m.d.RunUntil([&] { return Alive(process->processRelatedUnits()) == 1; }, 300));
  EXPECT_FLOAT_EQ(process->processRelatedUnits()[0]->transform()->position().x, 1);
  KillAll(process->processRelatedUnits());
  ASSERT_TRUE(m.d.RunUntil([&] { return StatusIs(0, CheckPointStatus::Finished); }, 5));
  // Runs on well after the finish, so that a late spawn from the two entries left over would raise
  // the count above 1.
  m.Steps(120);
  EXPECT_EQ(spawner->spawned, 1);
}

TEST_F(DungeonStage, BossesComeInTurnWithCappedEscortsAndTheEndWaitsOnlyForTheLastEscorts) {
  auto* process = AddCheckPoint<Korvane::DungeonBossCheckPointProcess>("Lair");
  process->bossSpawns = {Setup(bossSpawner, 0), Setup(bossSpawner, 1)};
  // Two limits apply at once: at most two escorts alive together and at most five over the whole
  // fight.
  process->nonBossCoexistingCount = 2;
  process->nonBossMaxSpawnCount = 5;
  process->nonBossSpawnInterval = {0.1f, 0.1f};
  process->nonBossSpawnDelayAfterKill = 4;
  process->randomSpawnSetups.spawns.push_back(Escorts());

  ASSERT_TRUE(m.d.RunUntil([&] { return bossSpawner->spawned == 1; }, 300));
  // The test sets no interval for the bosses, so this measures the process's default one. The
  // second boss is due while the first still lives, since nothing has been killed yet.
  const float first = Now();
  ASSERT_TRUE(m.d.RunUntil([&] { return bossSpawner->spawned == 2; }, 100));
  EXPECT_GE(Now() - first, 0.5f);
  EXPECT_LE(Now() - first, 1.05f);

  // The escorts fill up to their cap and stay there.
  ASSERT_TRUE(m.d.RunUntil([&] { return Alive(process->existingUnits()) == 2; }, 100));
  // At one escort every 0.1 seconds, these steps leave room for several more, so a count that
  // stays at 2 shows the cap at work and not a slow stream.
  m.Steps(60);
  EXPECT_EQ(Alive(process->existingUnits()), 2);
  EXPECT_EQ(process->nonBossSpawnedCount(), 2);
  // A kill at the cap: the next escort only after the pause since the cap was last seen.
  process->existingUnits()[0]->GetHealthComp()->SyncDie();
  // The cap may last have been seen a step before the kill, so the wait measured from here can
  // fall slightly short of 4 seconds; hence the 0.05 allowance.
  const float killed = Now();
  ASSERT_TRUE(m.d.RunUntil([&] { return process->nonBossSpawnedCount() == 3; }, 400));
  EXPECT_GE(Now() - killed, 4 - 0.05f);

  // Both bosses dead: no more escorts; the checkpoint waits for the living ones.
  KillAll(process->existingBossUnits());
  // The third escort had to arrive within the same number of steps, so a fourth would have shown
  // up by now. Two of the total of five stay unused, which means the end does not wait for the
  // total to be reached.
  m.Steps(400);
  EXPECT_EQ(process->nonBossSpawnedCount(), 3);
  EXPECT_TRUE(StatusIs(0, CheckPointStatus::Started));
  KillAll(process->existingUnits());
  ASSERT_TRUE(m.d.RunUntil([&] { return StatusIs(0, CheckPointStatus::Finished); }, 5));
  EXPECT_EQ(bossSpawner->spawned, 2);
}

TEST_F(DungeonStage, AMultiStateBossProcessSpawnsItsBossOnceAndItsEscortsUpToTheirTotal) {
  auto* process = AddCheckPoint<Korvane::DungeonBossMultiStateCheckPointProcess>("Throne");
  // This process takes one boss and not a list, so the escorts' limits are the only counts to
  // reach.
  process->bossSpawn = Setup(bossSpawner, 0);
  process->nonBossCoexistingCount = 3;
  process->nonBossMaxSpawnCount = 4;
  process->nonBossSpawnInterval = {0.1f, 0.1f};
  process->randomSpawnSetups.spawns.push_back(Escorts());
  // With three alive at most and four in total, the escorts need at least two rounds: up to three
  // before the first kill, the rest after it. The further rounds would bring out a fifth if the
  // total were not kept.
  for (int round = 0; round < 5; ++round) {
    m.Steps(100);
    KillAll(process->existingUnits());
  }
  EXPECT_EQ(bossSpawner->spawned, 1);
  EXPECT_EQ(process->nonBossSpawnedCount(), 4);
  // The spawner counts on its own, so agreement with the process's counter shows that no escort
  // was missed or counted twice, and that the boss is not among them.
  EXPECT_EQ(spawner->spawned, 4);
  EXPECT_TRUE(StatusIs(0, CheckPointStatus::Started));  // the boss lives
  // The escorts' total is used up and the last of them are dead, so the boss is all that still
  // holds the checkpoint open.
  KillAll(process->existingBossUnits());
  ASSERT_TRUE(m.d.RunUntil([&] { return StatusIs(0, CheckPointStatus::Finished); }, 5));
}

TEST_F(DungeonStage, ASurvivalStreamKeepsItsCountAlivePausesAfterTheCapAndEndsWithTheLastOfItsTotal) {
  auto* process = AddCheckPoint<Korvane::DungeonSurvivalCheckPointProcess>("Arena");
  // Two alive at a time and four in total: the stream fills to 2, replaces one loss to reach 3,
  // and has a single enemy left after that.
  process->coexistingCount = 2;
  process->maxSpawnCount = 4;
  process->spawnInterval = {0.1f, 0.1f};
  process->nonBossSpawnDelayAfterKill = 3;
  process->randomSpawnSetups.spawns.push_back(Escorts());
  ASSERT_TRUE(m.d.RunUntil([&] { return Alive(process->existingUnits()) == 2; }, 300));
  // Gives the 0.1 second interval time to overshoot; the count must stay at 2 while both enemies
  // live.
  m.Steps(60);
  EXPECT_EQ(process->spawnedCount(), 2);
  process->existingUnits()[0]->GetHealthComp()->SyncDie();
  const float killed = Now();
  ASSERT_TRUE(m.d.RunUntil([&] { return process->spawnedCount() == 3; }, 400));
  // As with the escorts, the pause runs from the last time the cap was seen, which can be a step
  // before the kill.
  EXPECT_GE(Now() - killed, 3 - 0.05f);
  // Both living enemies die here, the survivor of the first pair and the third. Only one of the
  // total is left, so one comes although there is room for two.
  KillAll(process->existingUnits());
  ASSERT_TRUE(m.d.RunUntil([&] { return process->spawnedCount() == 4; }, 400));
  m.Steps(10);
  // Reaching the total is not enough: the fourth enemy still lives, so the checkpoint must stay
  // open.
  EXPECT_TRUE(StatusIs(0, CheckPointStatus::Started));
  KillAll(process->existingUnits());
  ASSERT_TRUE(m.d.RunUntil([&] { return StatusIs(0, CheckPointStatus::Finished); }, 5));
  EXPECT_EQ(spawner->spawned, 4);
}

TEST_F(DungeonStage, SurvivalWavesOfOneBringOneEnemyAtATime) {
  auto* process = AddCheckPoint<Korvane::DungeonSurvivalCheckPointProcess>("Pit");
  process->spawnByWave = true;
  // A wave of one with a total of three gives exactly three waves, which is what the loop below
  // counts.
  process->coexistingCount = 1;
  process->maxSpawnCount = 3;
  process->spawnInterval = {0.1f, 0.1f};
  // With no pause after a kill, the death of the current enemy is what holds the next wave back.
  process->nonBossSpawnDelayAfterKill = 0;
  process->randomSpawnSetups.spawns.push_back(Escorts());
  for (int wave = 1; wave <= 3; ++wave) {
    ASSERT_TRUE(m.d.RunUntil([&] { return Alive(process->existingUnits()) == 1; }, 300)) << wave;
    // Waits long enough for a second enemy to join the wave if it could; the total must then equal
    // the wave's number: 1, 2, 3.
    m.Steps(60);
    EXPECT_EQ(process->spawnedCount(), wave);
    KillAll(process->existingUnits());
  }
  ASSERT_TRUE(m.d.RunUntil([&] { return StatusIs(0, CheckPointStatus::Finished); }, 5));
}

TEST_F(DungeonStage, AnAutomaticStartWaitsItsDelayAfterThePreviousCheckpointFinished) {
  auto* first = AddCheckPoint<Korvane::DungeonCheckPointProcess>("Gate");
  // The condition sits on its own object and gets its previous checkpoint below, once index 0 can
  // be looked up.
  auto* later = engine::GameObject::Create("Hall start")->AddComponent<Korvane::DungeonCheckPointAutoStart>();
  later->delay = 5;
  AddCheckPoint<Korvane::DungeonCheckPointProcess>("Hall", later);
  later->previousCheckPoint = CheckPoint(0);
  (void)first;  // no spawns: it finishes at its first update, once the match plays
  ASSERT_TRUE(m.d.RunUntil([&] { return StatusIs(0, CheckPointStatus::Finished); }, 300));
  const float finished = Now();
  // Any status past NotStarted will do, since the second checkpoint has no spawns either and could
  // be finished soon after it starts.
  ASSERT_TRUE(m.d.RunUntil([&] { return !StatusIs(1, CheckPointStatus::NotStarted); }, 400));
  EXPECT_GT(Now() - finished, 5);
  // The delay must have passed in full, and the start may come only a few hundredths of a second
  // later.
  EXPECT_LE(Now() - finished, 5 + 0.05f);
  EXPECT_FALSE(later->WaitingToTrigger());
}

TEST_F(DungeonStage, AStartTriggerCountsOnlyAnEntryAfterThePreviousCheckpointFinished) {
  auto* guard = AddCheckPoint<Korvane::DungeonCheckPointProcess>("Gate");
  guard->randomizeSpawns = false;
  guard->spawns.push_back(Setup(spawner, 1));
  auto* zone = engine::GameObject::Create("Door");
  auto* box = zone->AddComponent<engine::BoxCollider>();
  box->isTrigger = true;
  // Centred at x = 50, the box spans x 48 to 52 and z -2 to 2, so the soldier's starting place at
  // the origin and the later one at z = -50 are both outside.
  box->size = {4, 4, 4};
  zone->transform()->SetPosition({50, 0, 0});
  auto* trigger = zone->AddComponent<Korvane::DungeonCheckPointStartTrigger>();
  AddCheckPoint<Korvane::DungeonCheckPointProcess>("Hall", trigger);
  trigger->previousCheckPoint = CheckPoint(0);

  // A bare player object built on the server, with no client behind it. The kinematic body keeps
  // physics from moving it, so it goes only where the test puts it.
  auto* soldier = engine::GameObject::Create("Soldier");
  soldier->AddComponent<Korvane::PlayerMotor>();
  soldier->AddComponent<engine::CapsuleCollider>();
  soldier->AddComponent<engine::Rigidbody>()->isKinematic = true;
  ASSERT_TRUE(m.d.RunUntil([&] { return spawner->spawned == 1; }, 300));
  soldier->transform()->SetPosition({50, 0, 0});  // in before the gate is cleared
  m.Steps(10);
  EXPECT_FALSE(trigger->IsFullfilled());
  for (StageUnit* ghoul : match_test::LivingStageUnits()) ghoul->GetHealthComp()->SyncDie();
  ASSERT_TRUE(m.d.RunUntil([&] { return StatusIs(0, CheckPointStatus::Finished); }, 10));
  // The trigger begins to wait only now, with the soldier already standing in the zone.
  EXPECT_TRUE(trigger->WaitingToTrigger());
  m.Steps(30);  // staying inside does not count
  EXPECT_FALSE(trigger->IsFullfilled());
  EXPECT_TRUE(StatusIs(1, CheckPointStatus::NotStarted));
  // A new entry needs an exit first. The steps before the return let physics see the soldier
  // outside; moving out and back within one step would look like staying.
  soldier->transform()->SetPosition({0, 0, -50});
  m.Steps(5);
  soldier->transform()->SetPosition({50, 0, 0});
  ASSERT_TRUE(m.d.RunUntil([&] { return StatusIs(1, CheckPointStatus::Started); }, 10));
  EXPECT_FALSE(trigger->WaitingToTrigger());
}

TEST_F(DungeonStage, ADungeonCheckpointShowsItsObjectsWhileItRuns) {
  auto* guard = AddCheckPoint<Korvane::DungeonCheckPointProcess>("Gate");
  guard->spawns.push_back(Setup(spawner, 1));
  // The barrier carries a CheckPointObject and the torch does not, so both ways of switching an
  // object on and off are covered.
  auto* barrier = engine::GameObject::Create("Barrier");
  barrier->AddComponent<Korvane::CheckPointObject>();
  auto* light = engine::GameObject::Create("Torch");
  // Both start switched off, so finding them active later can only be the running checkpoint's
  // doing.
  barrier->SetActive(false);
  light->SetActive(false);
  // The null entry is an empty slot in the list, which has to be passed over both when the objects
  // are shown and when they are hidden.
  CheckPoint(0)->checkPointObjects = {barrier, light, nullptr};
  ASSERT_TRUE(m.d.RunUntil([&] { return spawner->spawned == 1; }, 300));
  EXPECT_TRUE(barrier->activeSelf());
  EXPECT_TRUE(light->activeSelf());
  for (StageUnit* ghoul : match_test::LivingStageUnits()) ghoul->GetHealthComp()->SyncDie();
  ASSERT_TRUE(m.d.RunUntil([&] { return StatusIs(0, CheckPointStatus::Finished); }, 10));
  m.Steps(2);  // a checkpoint object without blockers goes at its next step
  EXPECT_FALSE(barrier->activeSelf());
  EXPECT_FALSE(light->activeSelf());
}

}  // namespace
