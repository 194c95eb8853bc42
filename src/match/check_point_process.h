#pragma once
// CheckPointProcess: one step of a checkpoint's chain. After its start delay it updates its
// sub-processes and itself until it has no more work (or, when only the sub-processes count,
// until they are all finished); then its end step names the next process. It offers named
// custom spawns that animation events and special attacks trigger, and keeps the living
// units they and others registered. The base does nothing by itself. Game server only.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "character/player/unit.h"
#include "match/spawn_setups.h"

namespace Korvane {

class CheckPoint;
class GameDifficulty;
class SubCheckPointProcess;

class CheckPointProcess : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(CheckPointProcess, engine::Behaviour, "Korvane.CheckPointProcess")

 public:
  struct CustomSpawnSetup {
    std::string identifier;
    engine::Ref<BaseSpawner> spawner;
    std::vector<SpawnPointSetup> spawnPoints;
    std::int32_t spawnPointIndex = 0;

    void Setup(CheckPoint* checkPoint, OnUnitSpawned onSpawned, OnUnitDespawned onDespawned);
    // At its next point; nothing without points.
    Unit* Spawn();
    Unit* Spawn(engine::Vector3 position, engine::Quaternion rotation, engine::Transform* destination,
                const std::string& spawnAnimatorStateOverride);

   private:
    OnUnitSpawned onSpawned_;
    OnUnitDespawned onDespawned_;
    CheckPoint* checkPoint_ = nullptr;
  };

  struct CustomSpawnSetups {
    std::vector<CustomSpawnSetup> spawns;

    // A later setup with the same identifier replaces an earlier one.
    void Setup(CheckPoint* checkPoint, const OnUnitSpawned& onSpawned, const OnUnitDespawned& onDespawned);
    // False for an unknown identifier.
    bool Spawn(const std::string& spawnIdentifier);
    bool FlexibleSpawn(const std::string& spawnIdentifier, engine::Vector3 position, engine::Quaternion rotation,
                       const std::string& spawnAnimationOverride);

   private:
    std::map<std::string, CustomSpawnSetup*> spawnsDictionary_;
  };

  // ---- set with the content
  float startDelay = 0;
  bool showEmergency = false;
  bool onlyCheckIfSubProcessesFulfilled = false;
  std::vector<engine::Ref<SubCheckPointProcess>> subProcesses;
  CustomSpawnSetups customSpawnSetups;

  // ---- state
  CheckPoint* checkPoint() const { return checkPoint_.Get(); }
  void SetCheckPoint(CheckPoint* checkPoint) { checkPoint_ = checkPoint; }
  float startTime() const { return startTime_; }
  const std::vector<engine::Ref<Unit>>& existingCustomSpawnUnits() const { return existingCustomSpawnUnits_; }

  // ---- steps driven by the checkpoint
  void OnStartProcessInternal();
  // True while the process keeps running.
  bool UpdateProcessInternal();
  CheckPointProcess* OnEndProcessInternal();
  void OnEndCheckPointInternal();

  void Setup(CheckPoint* checkPoint);
  void RegisterCustomSpawnUnit(Unit& unit);
  void UnregisterCustomSpawnUnit(Unit& unit);
  void UnregisterCustomSpawnUnit(Unit& unit, IDamageDealer* killer);
  // False before the process was set up, or for an unknown identifier.
  bool SpawnCustom(const std::string& customSpawnIdentifier);
  static const GameDifficulty* GetGameDifficulty();
  // Every present unit whose health is above 0 dies without a killer.
  static void KillAllUnits(const std::vector<engine::Ref<Unit>>& units);

  // ---- overridable
  virtual void OnSetup(CheckPoint* checkPoint);
  virtual void OnStartProcess() {}
  // The next process; none ends the chain.
  virtual CheckPointProcess* OnEndProcess() { return nullptr; }
  virtual void OnEndCheckPoint() {}
  // True while the process has work.
  virtual bool OnUpdateProcess() { return false; }

 private:
  engine::Ref<CheckPoint> checkPoint_;
  std::vector<engine::Ref<Unit>> existingCustomSpawnUnits_;
  float startTime_ = 0;
};

// A process that hands over to a fixed next one: the chains of the scene documents.
class ChainedCheckPointProcess : public CheckPointProcess {
  KORVANE_DECLARE_TYPE(ChainedCheckPointProcess, CheckPointProcess, "Korvane.ChainedCheckPointProcess")

 public:
  engine::Ref<CheckPointProcess> nextProcess;
  CheckPointProcess* OnEndProcess() override { return nextProcess.Get(); }
};

}  // namespace Korvane
