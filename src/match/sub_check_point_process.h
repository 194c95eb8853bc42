#pragma once
// Small tasks that run beside a checkpoint process: spawn one unit after a delay, watch that
// unit's health, remove it. The process calls them only through the *Internal wrappers.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/cooldown_timer.h"

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "character/player/unit.h"
#include "match/spawn_setups.h"

namespace Korvane {

class CheckPoint;
class CheckPointProcess;

class SubCheckPointProcess : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(SubCheckPointProcess, engine::Behaviour, "Korvane.SubCheckPointProcess")

 public:
  void OnStartProcessInternal(CheckPoint* checkPoint, CheckPointProcess* process) { OnStartProcess(checkPoint, process); }
  CheckPointProcess* OnEndProcessInternal() { return OnEndProcess(); }
  void OnEndCheckPointInternal() { OnEndCheckPoint(); }
  void OnUpdateProcessInternal() { OnUpdateProcess(); }
  bool IsFinishedInternal() { return IsFinished(); }

 protected:
  virtual void OnStartProcess(CheckPoint* /*checkPoint*/, CheckPointProcess* /*process*/) {}
  virtual CheckPointProcess* OnEndProcess() { return nullptr; }
  virtual void OnEndCheckPoint() {}
  virtual void OnUpdateProcess() {}
  virtual bool IsFinished() { return true; }
};

// Spawns one unit once its delay has passed; finished once it tried.
class UnitSpawnSubCheckPointProcess : public SubCheckPointProcess {
  KORVANE_DECLARE_TYPE(UnitSpawnSubCheckPointProcess, SubCheckPointProcess, "Korvane.UnitSpawnSubCheckPointProcess")

 public:
  float spawnDelay = 0;
  engine::Ref<BaseSpawner> spawner;
  engine::Ref<engine::Transform> spawnPoint;
  engine::Ref<engine::Transform> optionalDestination;
  engine::Ref<CheckPointEventObject> activateWhenSpawn;
  std::string spawnAnimatorStateOverride;
  engine::Event<Unit&> onUnitSpawned;
  engine::Event<Unit&, IDamageDealer*> onUnitDead;

  float spawnTime() const { return spawnTime_; }
  bool isUnitSpawned() const { return isUnitSpawned_; }
  bool isSpawnedUnitDead() const { return *isSpawnedUnitDead_; }
  Unit* spawnedUnit() const { return spawnedUnit_.Get(); }

 protected:
  void OnStartProcess(CheckPoint* checkPoint, CheckPointProcess* process) override;
  void OnUpdateProcess() override;
  bool IsFinished() override { return isUnitSpawned_; }

 private:
  void SpawnUnit();

  float spawnTime_ = 0;
  bool isUnitSpawned_ = false;
  // Shared with the unit's death hook, which may outlive this component.
  std::shared_ptr<bool> isSpawnedUnitDead_ = std::make_shared<bool>(false);
  engine::Ref<Unit> spawnedUnit_;
};

// A step that follows the unit of a spawn step of its process: a stage document places such
// steps between a unit's spawn and the wait for its death.
class SpawnedUnitSubCheckPointProcess : public SubCheckPointProcess {
  KORVANE_DECLARE_TYPE(SpawnedUnitSubCheckPointProcess, SubCheckPointProcess, "Korvane.SpawnedUnitSubCheckPointProcess")

 public:
  engine::Ref<UnitSpawnSubCheckPointProcess> unitSpawnProcess;

  static void DeclareFields(engine::Fields<SpawnedUnitSubCheckPointProcess>& f) {
    f.Field("unitSpawnProcess", &SpawnedUnitSubCheckPointProcess::unitSpawnProcess);
  }
};

// Finished once the watched unit is dead or down to healthPercentage of its maximum. A spawn
// that gave no unit counts as finished: there is nothing left to wait for.
class UnitHealthCheckSubCheckPointProcess : public SubCheckPointProcess {
  KORVANE_DECLARE_TYPE(UnitHealthCheckSubCheckPointProcess, SubCheckPointProcess,
               "Korvane.UnitHealthCheckSubCheckPointProcess")

 public:
  engine::Ref<UnitSpawnSubCheckPointProcess> unitSpawnProcess;
  float healthPercentage = 0.5f;

 protected:
  bool IsFinished() override;
};

// Removes the watched unit from every peer once it was spawned.
class DestroySpawnSubCheckPointProcess : public SubCheckPointProcess {
  KORVANE_DECLARE_TYPE(DestroySpawnSubCheckPointProcess, SubCheckPointProcess, "Korvane.DestroySpawnSubCheckPointProcess")

 public:
  engine::Ref<UnitSpawnSubCheckPointProcess> unitSpawnProcess;

 protected:
  bool IsFinished() override;
};

}  // namespace Korvane

namespace Korvane {

// Drops ammunition at random points from time to time, up to a number of drops lying about;
// never holds its process open.
class AmmoDroppingSubCheckPointProcess : public SubCheckPointProcess {
  KORVANE_DECLARE_TYPE(AmmoDroppingSubCheckPointProcess, SubCheckPointProcess, "Korvane.AmmoDroppingSubCheckPointProcess")

 public:
  // Creates a drop for a team with clips and grenades, null when none was made; the
  // dropped-ammunition manager fills it. Without one nothing is dropped.
  using DropAmmo = std::function<engine::GameObject*(engine::Vector3 position, std::uint8_t teamID,
                                                     std::uint32_t primaryClips, std::uint32_t secondaryClips,
                                                     std::uint32_t grenades)>;
  static void SetDropAmmo(DropAmmo drop);

  RandomCooldownTimer dropAmmoCooldown{10, 15};
  float dropRadiusRange = 2;
  float dropAmmoProbability = 1;
  std::uint32_t primaryClipAmount = 1;
  std::uint32_t secondaryClipAmount = 2;
  std::int32_t droppedAmmosLimit = 5;
  std::vector<engine::Ref<engine::Transform>> ammoDropPoints;
  const std::vector<engine::Ref<engine::GameObject>>& droppedAmmos() const { return droppedAmmos_; }

 protected:
  void OnStartProcess(CheckPoint* checkPoint, CheckPointProcess* process) override;
  void OnUpdateProcess() override;

 private:
  std::vector<engine::Ref<engine::GameObject>> droppedAmmos_;
};

}  // namespace Korvane
