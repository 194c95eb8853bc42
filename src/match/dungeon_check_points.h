#pragma once
// The pieces a dungeon's scene is built from:
// - DungeonCheckPoint: a checkpoint that shows its own scene objects while it runs, may
//   play a cutscene (with every player invulnerable) at its start and at its finish, and
//   may bring the local player to its spawn point when it starts;
// - the processes that spawn a checkpoint's enemies and decide when it is cleared: a list
//   of spawns one after the other, bosses with escorts drawn at random (a list of bosses, or
//   one boss), and a survival stream of random enemies, optionally in waves;
// - the start conditions: a delay after the previous checkpoint finished, or a player
//   walking into a trigger after it finished.
// The processes run on the game server; checkpoint hooks on every peer; conditions
// wherever they exist (the server's answer starts the checkpoint).

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "engine/physics/physics.h"
#include "foundation/range.h"
#include "match/check_point.h"
#include "match/check_point_process.h"
#include "match/spawn_setups.h"

namespace Korvane {

class CheckPointCutscene;

class DungeonCheckPoint : public CheckPoint {
  KORVANE_DECLARE_TYPE(DungeonCheckPoint, CheckPoint, "Korvane.DungeonCheckPoint")

 public:
  bool teleportToSpawnPointOnStart = false;
  engine::Ref<CheckPointCutscene> startCutscene;
  std::int32_t startCutsceneInvulnerableDuration = 0;
  engine::Ref<CheckPointCutscene> endCutscene;
  std::int32_t endCutsceneInvulnerableDuration = 0;
  // Shown while the checkpoint runs (through their CheckPointObject when they have one).
  std::vector<engine::Ref<engine::GameObject>> checkPointObjects;

  void OnStartCheckPoint() override;
  void OnFinishCheckPoint() override;
};

// One enemy a dungeon process places: which spawner, where, where it walks, what it shows.
struct DungeonSpawnSetup {
  engine::Ref<BaseSpawner> spawner;
  engine::Ref<engine::Transform> spawnPoint;
  engine::Ref<engine::Transform> optionalDestination;
  engine::Ref<CheckPointEventObject> activateWhenSpawn;
  std::string spawnAnimatorStateOverride;

  // At the process's checkpoint; a unit that comes is registered and unregistered on death.
  Unit* Spawn(CheckPointProcess& process, const OnUnitSpawned& registerUnit, const OnUnitDespawned& unregisterUnit);
};

// Spawns its list one after the other (shuffled when randomizeSpawns) and runs while one of
// its units lives: it ends as soon as none does, even with entries still to spawn.
class DungeonCheckPointProcess : public CheckPointProcess {
  KORVANE_DECLARE_TYPE(DungeonCheckPointProcess, CheckPointProcess, "Korvane.DungeonCheckPointProcess")

 public:
  using SpawnSetup = DungeonSpawnSetup;

  engine::Ref<CheckPointProcess> nextProcess;
  Range spawnInterval{0.5f, 1};
  bool randomizeSpawns = true;
  std::vector<SpawnSetup> spawns;

  const std::vector<engine::Ref<Unit>>& processRelatedUnits() const { return processRelatedUnits_; }
  std::int32_t spawnIndex() const { return spawnIndex_; }
  void RegisterUnit(Unit& unit);
  void UnregisterUnit(Unit& unit);

  void OnStartProcess() override;
  CheckPointProcess* OnEndProcess() override { return nextProcess.Get(); }
  bool OnUpdateProcess() override;

 private:
  float lastSpawnTime_ = 0;
  std::int32_t spawnIndex_ = 0;
  std::vector<engine::Ref<Unit>> processRelatedUnits_;
};

// What the two boss processes share: the escorts drawn from randomSpawnSetups (at most
// nonBossCoexistingCount alive, nonBossMaxSpawnCount in all, a pause after the cap was
// seen) while a boss is pending or alive, then the wait for the last escorts.
class DungeonBossProcessBase : public CheckPointProcess {
  KORVANE_DECLARE_TYPE(DungeonBossProcessBase, CheckPointProcess, "Korvane.DungeonBossProcessBase")

 public:
  using BossSpawnSetup = DungeonSpawnSetup;

  engine::Ref<CheckPointProcess> nextProcess;
  Range nonBossSpawnInterval{0.5f, 1};
  float nonBossSpawnDelayAfterKill = 4;
  std::int32_t nonBossCoexistingCount = 4;
  std::int32_t nonBossMaxSpawnCount = 20;
  RandomSpawnSetups randomSpawnSetups;
  // The bosses that died are removed from every peer when the checkpoint ends.
  bool destroyBossUnitsOnEnd = false;

  const std::vector<engine::Ref<Unit>>& existingBossUnits() const { return existingBossUnits_; }
  const std::vector<engine::Ref<Unit>>& existingUnits() const { return existingUnits_; }
  std::int32_t nonBossSpawnedCount() const { return nonBossSpawnedCount_; }
  void RegisterBossUnit(Unit& unit);
  void UnregisterBossUnit(Unit& unit);
  void UnregisterBossUnit(Unit& unit, IDamageDealer* killer);
  void RegisterUnit(Unit& unit);
  void UnregisterUnit(Unit& unit);
  void UnregisterUnit(Unit& unit, IDamageDealer* killer);

  void OnSetup(CheckPoint* checkPoint) override;
  void OnStartProcess() override;
  CheckPointProcess* OnEndProcess() override { return nextProcess.Get(); }
  void OnEndCheckPoint() override;
  bool OnUpdateProcess() override;

 protected:
  // Spawns the next boss when it is due; true while a boss is still to come.
  virtual bool UpdateBossSpawns() = 0;
  Unit* SpawnBoss(BossSpawnSetup& setup);
  float lastSpawnTime_ = 0;

 private:
  std::vector<engine::Ref<Unit>> existingBossUnits_;
  std::vector<engine::Ref<Unit>> existingUnits_;
  std::vector<engine::Ref<Unit>> unregisteredBossUnits_;
  std::int32_t nonBossSpawnedCount_ = 0;
  float spawnDelayTime_ = 0;
};

// A list of bosses, each bossSpawnInterval after the one before, with escorts.
class DungeonBossCheckPointProcess : public DungeonBossProcessBase {
  KORVANE_DECLARE_TYPE(DungeonBossCheckPointProcess, DungeonBossProcessBase, "Korvane.DungeonBossCheckPointProcess")

 public:
  Range bossSpawnInterval{0.5f, 1};
  std::vector<BossSpawnSetup> bossSpawns;
  std::int32_t bossSpawnedIndex() const { return bossSpawnedIndex_; }

 protected:
  bool UpdateBossSpawns() override;

 private:
  std::int32_t bossSpawnedIndex_ = 0;
};

// One boss, spawned at the first update, with escorts.
class DungeonBossMultiStateCheckPointProcess : public DungeonBossProcessBase {
  KORVANE_DECLARE_TYPE(DungeonBossMultiStateCheckPointProcess, DungeonBossProcessBase,
               "Korvane.DungeonBossMultiStateCheckPointProcess")

 public:
  BossSpawnSetup bossSpawn;

 protected:
  bool UpdateBossSpawns() override;

 private:
  bool bossSpawned_ = false;
};

// A stream of random enemies (coexistingCount alive, maxSpawnCount in all), or waves of
// them; runs until the count is reached and the last is dead, or, with
// spawnOnlyWhenSubProcessNotFinished, until its sub-processes are done and its units dead.
class DungeonSurvivalCheckPointProcess : public CheckPointProcess {
  KORVANE_DECLARE_TYPE(DungeonSurvivalCheckPointProcess, CheckPointProcess, "Korvane.DungeonSurvivalCheckPointProcess")

 public:
  engine::Ref<CheckPointProcess> nextProcess;
  bool spawnOnlyWhenSubProcessNotFinished = false;
  bool spawnByWave = false;
  std::int32_t coexistingCount = 5;
  std::int32_t maxSpawnCount = 20;
  Range spawnInterval{0.5f, 1};
  float nonBossSpawnDelayAfterKill = 3;
  RandomSpawnSetups randomSpawnSetups;

  const std::vector<engine::Ref<Unit>>& existingUnits() const { return existingUnits_; }
  std::int32_t spawnedCount() const { return spawnedCount_; }
  bool spawningWave() const { return spawningWave_; }
  void RegisterUnit(Unit& unit);
  void UnregisterUnit(Unit& unit);
  void UnregisterUnit(Unit& unit, IDamageDealer* killer);

  void OnSetup(CheckPoint* checkPoint) override;
  void OnStartProcess() override;
  CheckPointProcess* OnEndProcess() override { return nextProcess.Get(); }
  bool OnUpdateProcess() override;

 private:
  std::vector<engine::Ref<Unit>> existingUnits_;
  std::int32_t spawnedCount_ = 0;
  float lastSpawnTime_ = 0;
  float spawnDelayTime_ = 0;
  bool spawningWave_ = false;
};

// Fulfilled `delay` seconds after the previous checkpoint finished (after the match began
// playing, without one), counted only while the match is playing.
class DungeonCheckPointAutoStart : public CheckPointCondition {
  KORVANE_DECLARE_TYPE(DungeonCheckPointAutoStart, CheckPointCondition, "Korvane.DungeonCheckPointAutoStart")

 public:
  engine::Ref<CheckPoint> previousCheckPoint;
  float delay = 0;

  void Reset() override;
  bool IsFullfilled() override { return triggered_; }
  // It never shows a location indicator.
  bool WaitingToTrigger() override { return false; }

 protected:
  void Update() override;

 private:
  bool triggered_ = false;
  bool waitingToTrigger_ = false;
  float startTime_ = 0;
};

// Fulfilled when a player walks into its trigger once the previous checkpoint finished; an
// entry before that does not count, even when the player stays inside.
class DungeonCheckPointStartTrigger : public CheckPointCondition, public engine::ITriggerHandler {
  KORVANE_DECLARE_TYPE(DungeonCheckPointStartTrigger, CheckPointCondition, "Korvane.DungeonCheckPointStartTrigger")

 public:
  engine::Ref<CheckPoint> previousCheckPoint;

  void Reset() override { triggered_ = false; }
  bool IsFullfilled() override { return triggered_; }
  bool WaitingToTrigger() override;
  void OnTriggerEnter(engine::Collider* other) override;

 private:
  bool triggered_ = false;
};

}  // namespace Korvane
