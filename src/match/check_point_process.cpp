/*
 * Runs one step of a checkpoint together with its named custom spawns. Setup must come first,
 * since it hands the checkpoint and the unit callbacks to the custom spawns. The process is then
 * started, updated until it reports no more work, and ended, and each of these steps also reaches
 * the sub-processes. Units from custom spawns enter and leave the list of living units through the
 * callbacks.
 */
#include "match/check_point_process.h"

#include <algorithm>

#include "character/player/unit.h"
#include "combat/health.h"
#include "content/items/progression.h"
#include "engine/core/time.h"
#include "match/check_point.h"
#include "match/check_point_manager.h"
#include "match/game_manager.h"
#include "match/game_rule.h"
#include "match/sub_check_point_process.h"

namespace Korvane {

// ---- custom spawns

void CheckPointProcess::CustomSpawnSetup::Setup(CheckPoint* checkPoint, OnUnitSpawned onSpawned,
                                                OnUnitDespawned onDespawned) {
  checkPoint_ = checkPoint;
  onSpawned_ = std::move(onSpawned);
  onDespawned_ = std::move(onDespawned);
}

Unit* CheckPointProcess::CustomSpawnSetup::Spawn() {
  const SpawnPointSetup* point = NextSpawnPoint(spawnPoints, spawnPointIndex);
  if (!point || !point->spawnPoint) return nullptr;
  if (CheckPointEventObject* shown = point->activateWhenSpawn.Get()) shown->Activate();
  return Spawn(point->spawnPoint->position(), point->spawnPoint->rotation(), point->optionalDestination.Get(),
               point->spawnAnimatorStateOverride);
}

Unit* CheckPointProcess::CustomSpawnSetup::Spawn(engine::Vector3 position, engine::Quaternion rotation,
                                                 engine::Transform* destination,
                                                 const std::string& spawnAnimatorStateOverride) {
  return SpawnAt(spawner.Get(), checkPoint_, position, rotation, destination, spawnAnimatorStateOverride, onSpawned_,
                 onDespawned_);
}

void CheckPointProcess::CustomSpawnSetups::Setup(CheckPoint* checkPoint, const OnUnitSpawned& onSpawned,
                                                 const OnUnitDespawned& onDespawned) {
  spawnsDictionary_.clear();
  for (CustomSpawnSetup& setup : spawns) {
    setup.Setup(checkPoint, onSpawned, onDespawned);
    // The map points into the spawns vector, so adding or removing entries there after this call
    // leaves dangling pointers until Setup runs again.
    spawnsDictionary_[setup.identifier] = &setup;
  }
}

bool CheckPointProcess::CustomSpawnSetups::Spawn(const std::string& spawnIdentifier) {
  auto found = spawnsDictionary_.find(spawnIdentifier);
  if (found == spawnsDictionary_.end()) return false;
  // The result is dropped: true means that the identifier is known, not that a unit appeared, as a
  // setup without points spawns nothing.
  found->second->Spawn();
  return true;
}

bool CheckPointProcess::CustomSpawnSetups::FlexibleSpawn(const std::string& spawnIdentifier, engine::Vector3 position,
                                                         engine::Quaternion rotation,
                                                         const std::string& spawnAnimationOverride) {
  auto found = spawnsDictionary_.find(spawnIdentifier);
  if (found == spawnsDictionary_.end()) return false;
  found->second->Spawn(position, rotation, nullptr, spawnAnimationOverride);
  return true;
}

// ---- the process

void CheckPointProcess::Setup(CheckPoint* checkPoint) {
  checkPoint_ = checkPoint;
  OnSetup(checkPoint);
}

void CheckPointProcess::OnSetup(CheckPoint* checkPoint) {
  // The callbacks hold a Ref and test it on each call, because a spawned unit can outlive the
  // process and report its death later.
  engine::Ref<CheckPointProcess> self = this;
  customSpawnSetups.Setup(
      checkPoint,
      [self](Unit& unit) {
        if (CheckPointProcess* process = self.Get()) process->RegisterCustomSpawnUnit(unit);
      },
      [self](Unit& unit, IDamageDealer* killer) {
        if (CheckPointProcess* process = self.Get()) process->UnregisterCustomSpawnUnit(unit, killer);
      });
}

void CheckPointProcess::OnStartProcessInternal() {
  OnStartProcess();
  // The delay holds back updates only; the start hooks of the process and its sub-processes run
  // now. Started at time 10 with a delay of 3, it does nothing but report itself as running until
  // time 13.
  startTime_ = engine::Time::time() + startDelay;
  for (const auto& sub : subProcesses)
    if (SubCheckPointProcess* s = sub.Get()) s->OnStartProcessInternal(checkPoint(), this);
  if (showEmergency)
    if (CheckPointManager* manager = CheckPointManager::instance()) manager->ServerShowEmergency();
}

bool CheckPointProcess::UpdateProcessInternal() {
  if (engine::Time::time() < startTime_) return true;
  for (const auto& sub : subProcesses)
    if (SubCheckPointProcess* s = sub.Get()) s->OnUpdateProcessInternal();
  // Called even when only the sub-processes count, so the process still does its own work; in that
  // case its answer is ignored.
  const bool hasWork = OnUpdateProcess();
  if (!onlyCheckIfSubProcessesFulfilled && hasWork) return true;
  // Reached when its own work is done or does not count. With two sub-processes, one finished and
  // one not, the process keeps running; with none it ends here.
  for (const auto& sub : subProcesses)
    if (SubCheckPointProcess* s = sub.Get(); s && !s->IsFinishedInternal()) return true;
  return false;
}

CheckPointProcess* CheckPointProcess::OnEndProcessInternal() {
  // The sub-processes close before the process names its successor.
  for (const auto& sub : subProcesses)
    if (SubCheckPointProcess* s = sub.Get()) s->OnEndProcessInternal();
  return OnEndProcess();
}

void CheckPointProcess::OnEndCheckPointInternal() {
  for (const auto& sub : subProcesses)
    if (SubCheckPointProcess* s = sub.Get()) s->OnEndCheckPointInternal();
  OnEndCheckPoint();
}

void CheckPointProcess::RegisterCustomSpawnUnit(Unit& unit) { existingCustomSpawnUnits_.push_back(&unit); }

void CheckPointProcess::UnregisterCustomSpawnUnit(Unit& unit) {
  const engine::Ref<Unit> ref = &unit;
  // Removes every entry for the unit, so one that was registered twice is gone after a single
  // call.
  std::erase(existingCustomSpawnUnits_, ref);
}

void CheckPointProcess::UnregisterCustomSpawnUnit(Unit& unit, IDamageDealer* /*killer*/) { UnregisterCustomSpawnUnit(unit); }

bool CheckPointProcess::SpawnCustom(const std::string& customSpawnIdentifier) {
  if (!checkPoint_) return false;
  return customSpawnSetups.Spawn(customSpawnIdentifier);
}

const GameDifficulty* CheckPointProcess::GetGameDifficulty() {
  GameManager* manager = GameManager::instance();
  const GameLevel* level = manager ? manager->GetGameLevel() : nullptr;
  return level ? level->gameDifficulty.get() : nullptr;
}

void CheckPointProcess::KillAllUnits(const std::vector<engine::Ref<Unit>>& units) {
  const auto copy = units;  // deaths unregister units from the list being walked
  for (const auto& ref : copy) {
    Unit* unit = ref.Get();
    Health* health = unit ? unit->GetHealthComp() : nullptr;
    // Health is read when the unit's turn comes, so one that died from an earlier death in this
    // loop is not killed again.
    if (health && health->health() > 0) health->SyncDie();
  }
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::CheckPointProcess)
KORVANE_DEFINE_TYPE(Korvane::ChainedCheckPointProcess)
