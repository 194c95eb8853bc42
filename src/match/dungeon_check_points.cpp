/*
 * Runs the checkpoints of a dungeon: conditions decide when one may start, and processes spawn its
 * enemies and report at each update whether they are still busy. OnUpdateProcess returns true to
 * go on and false to end, after which OnEndProcess names the process that follows. Spawned units
 * enter a process's lists through the register hooks and leave them through the unregister hooks,
 * and both the spawn caps and the end checks read those lists. Spawn timing compares the game
 * clock with lastSpawnTime_, which OnStartProcess sets back to zero.
 */
#include "match/dungeon_check_points.h"

#include <algorithm>

#include "character/player/player_motor.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/net/network_server.h"
#include "foundation/list_extension.h"
#include "match/check_point_manager.h"
#include "match/check_point_object.h"
#include "match/game_manager.h"
#include "match/game_rule.h"
#include "match/sub_check_point_process.h"

namespace Korvane {

namespace {

float Now() { return engine::Time::time(); }

// An empty reference counts as dead, so a unit that vanished without a death does not hold up a
// process.
bool IsAlive(const engine::Ref<Unit>& unit) { return unit && !unit->IsDead(); }

bool AnyAlive(const std::vector<engine::Ref<Unit>>& units) { return std::any_of(units.begin(), units.end(), IsAlive); }

std::int32_t CountAlive(const std::vector<engine::Ref<Unit>>& units) {
  return static_cast<std::int32_t>(std::count_if(units.begin(), units.end(), IsAlive));
}

void Remove(std::vector<engine::Ref<Unit>>& units, Unit& unit) {
  // Empty references go out along with the unit, which keeps units that were destroyed without
  // unregistering from piling up in the list.
  std::erase_if(units, [&unit](const engine::Ref<Unit>& ref) { return ref.Get() == &unit || !ref; });
}

void ShowCheckPointObjects(const std::vector<engine::Ref<engine::GameObject>>& objects, bool show) {
  for (const auto& object : objects) {
    if (!object) continue;
    // An object with a CheckPointObject is switched through that component alone; its own active
    // state is not touched here.
    if (auto* checkPointObject = object->GetComponent<CheckPointObject>())
      checkPointObject->SetActive(show);
    else
      object->SetActive(show);
  }
}

void PlayCutscene(const engine::Ref<CheckPointCutscene>& cutscene, std::int32_t invulnerableDuration) {
  CheckPointManager* manager = CheckPointManager::instance();
  if (cutscene && manager) manager->ServerPlayCutscene(*cutscene, static_cast<float>(invulnerableDuration));
}

bool IsPlaying() {
  GameManager* manager = GameManager::instance();
  return manager && manager->gameState() == GameState::Playing;
}

// No predecessor counts as a finished one, so a condition whose previousCheckPoint is left empty
// is not held back.
bool IsFinishedOrNone(const engine::Ref<CheckPoint>& checkPoint) {
  return !checkPoint || checkPoint->status() == CheckPointStatus::Finished;
}

// The random spawns land in the process's own list and leave it when they die; the hooks
// outlive a process that is gone.
template <class Process>
void SetupRandomSpawns(Process* process, RandomSpawnSetups& setups, CheckPoint* checkPoint) {
  engine::Ref<Process> self = process;
  setups.Setup(
      checkPoint, [self](Unit& unit) { if (self) self->RegisterUnit(unit); },
      [self](Unit& unit, IDamageDealer* killer) { if (self) self->UnregisterUnit(unit, killer); });
}

}  // namespace

// ---- the checkpoint

void DungeonCheckPoint::OnStartCheckPoint() {
  CheckPoint::OnStartCheckPoint();
  ShowCheckPointObjects(checkPointObjects, true);
  PlayCutscene(startCutscene, startCutsceneInvulnerableDuration);
  if (teleportToSpawnPointOnStart) TeleportToCheckPoint(true);
}

void DungeonCheckPoint::OnFinishCheckPoint() {
  CheckPoint::OnFinishCheckPoint();
  ShowCheckPointObjects(checkPointObjects, false);
  PlayCutscene(endCutscene, endCutsceneInvulnerableDuration);
}

Unit* DungeonSpawnSetup::Spawn(CheckPointProcess& process, const OnUnitSpawned& registerUnit,
                               const OnUnitDespawned& unregisterUnit) {
  // The event object is activated before the spawn point is checked, so an entry without a spawn
  // point still shows it and then returns null.
  if (CheckPointEventObject* shown = activateWhenSpawn.Get()) shown->Activate();
  if (!spawnPoint) return nullptr;
  return SpawnAt(spawner.Get(), process.checkPoint(), spawnPoint->position(), spawnPoint->rotation(),
                 optionalDestination.Get(), spawnAnimatorStateOverride, registerUnit, unregisterUnit);
}

// ---- a list of spawns

void DungeonCheckPointProcess::RegisterUnit(Unit& unit) { processRelatedUnits_.push_back(&unit); }
void DungeonCheckPointProcess::UnregisterUnit(Unit& unit) { Remove(processRelatedUnits_, unit); }

void DungeonCheckPointProcess::OnStartProcess() {
  lastSpawnTime_ = 0;
  spawnIndex_ = 0;
  // The shuffle reorders the configured list itself, so spawnIndex_ can walk it front to back and
  // still give each entry one turn.
  if (randomizeSpawns) QeUtility::ListExtension::Shuffle(spawns);
}

bool DungeonCheckPointProcess::OnUpdateProcess() {
  // The interval is drawn anew at each update while entries remain, so the wait is not fixed
  // beforehand. With lastSpawnTime_ at 0, the first entry is due as soon as the game clock has
  // passed the drawn interval.
  if (spawnIndex_ < static_cast<std::int32_t>(spawns.size()) && Now() > lastSpawnTime_ + spawnInterval.GetRandom()) {
    engine::Ref<DungeonCheckPointProcess> self = this;
    spawns[static_cast<size_t>(spawnIndex_)].Spawn(
        *this, [self](Unit& unit) { if (self) self->RegisterUnit(unit); },
        [self](Unit& unit, IDamageDealer*) { if (self) self->UnregisterUnit(unit); });
    ++spawnIndex_;
    lastSpawnTime_ = Now();
  }
  return AnyAlive(processRelatedUnits_) || AnyAlive(existingCustomSpawnUnits());
}

// ---- bosses with escorts

void DungeonBossProcessBase::RegisterBossUnit(Unit& unit) { existingBossUnits_.push_back(&unit); }
void DungeonBossProcessBase::UnregisterBossUnit(Unit& unit) {
  Remove(existingBossUnits_, unit);
  // The boss moves to a second list, because OnEndCheckPoint could not find its object otherwise
  // once it has left existingBossUnits_.
  unregisteredBossUnits_.push_back(&unit);
}
void DungeonBossProcessBase::UnregisterBossUnit(Unit& unit, IDamageDealer* /*killer*/) { UnregisterBossUnit(unit); }
void DungeonBossProcessBase::RegisterUnit(Unit& unit) { existingUnits_.push_back(&unit); }
void DungeonBossProcessBase::UnregisterUnit(Unit& unit) { Remove(existingUnits_, unit); }
void DungeonBossProcessBase::UnregisterUnit(Unit& unit, IDamageDealer* /*killer*/) { UnregisterUnit(unit); }

void DungeonBossProcessBase::OnSetup(CheckPoint* checkPoint) {
  CheckPointProcess::OnSetup(checkPoint);
  // The hooks must be in place before SpawnRandomly runs, or the escorts would not count against
  // nonBossCoexistingCount.
  SetupRandomSpawns(this, randomSpawnSetups, checkPoint);
}

void DungeonBossProcessBase::OnStartProcess() { lastSpawnTime_ = 0; }

Unit* DungeonBossProcessBase::SpawnBoss(BossSpawnSetup& setup) {
  engine::Ref<DungeonBossProcessBase> self = this;
  return setup.Spawn(
      *this, [self](Unit& unit) { if (self) self->RegisterBossUnit(unit); },
      [self](Unit& unit, IDamageDealer* killer) { if (self) self->UnregisterBossUnit(unit, killer); });
}

bool DungeonBossProcessBase::OnUpdateProcess() {
  const bool bossPending = UpdateBossSpawns();
  // With no boss pending or alive, no more escorts are spawned, whatever is left of
  // nonBossMaxSpawnCount; the process only waits for the units that remain.
  if (!bossPending && !AnyAlive(existingBossUnits_)) return AnyAlive(existingUnits_) || AnyAlive(existingCustomSpawnUnits());
  if (nonBossSpawnedCount_ >= nonBossMaxSpawnCount) return true;
  const float now = Now();
  // With the defaults, four escorts alive at time 10 set spawnDelayTime_ to 14. If one dies right
  // after, the next comes only once the clock is past 14 and the spawn interval has run out too.
  if (CountAlive(existingUnits_) >= nonBossCoexistingCount) {
    // The pause keeps moving while the escorts are at their cap.
    spawnDelayTime_ = now + nonBossSpawnDelayAfterKill;
  } else if (now > spawnDelayTime_ && now > lastSpawnTime_ + nonBossSpawnInterval.GetRandom()) {
    randomSpawnSetups.SpawnRandomly();
    // Counts calls, not units: a random spawn that yields nothing still uses up one of
    // nonBossMaxSpawnCount.
    ++nonBossSpawnedCount_;
    lastSpawnTime_ = now;
  }
  return true;
}

void DungeonBossProcessBase::OnEndCheckPoint() {
  CheckPointProcess::OnEndCheckPoint();
  if (!engine::NetworkServer::active() || !destroyBossUnitsOnEnd) return;
  // Only bosses that were unregistered are destroyed; the check skips those whose object is
  // already gone.
  for (const auto& boss : unregisteredBossUnits_)
    if (boss) engine::NetworkServer::Destroy(boss->gameObject());
}

bool DungeonBossCheckPointProcess::UpdateBossSpawns() {
  const auto count = static_cast<std::int32_t>(bossSpawns.size());
  // lastSpawnTime_ is shared with the escorts, so the wait for the next boss runs from the latest
  // spawn of either kind, and a boss in turn delays the next escort.
  if (bossSpawnedIndex_ < count && Now() > lastSpawnTime_ + bossSpawnInterval.GetRandom()) {
    SpawnBoss(bossSpawns[static_cast<size_t>(bossSpawnedIndex_)]);
    ++bossSpawnedIndex_;
    lastSpawnTime_ = Now();
  }
  // Turns false in the same update that spawns the last boss; from then on living bosses alone
  // keep the boss phase going.
  return bossSpawnedIndex_ < count;
}

bool DungeonBossMultiStateCheckPointProcess::UpdateBossSpawns() {
  if (!bossSpawned_) {
    bossSpawned_ = true;
    SpawnBoss(bossSpawn);
    lastSpawnTime_ = Now();
  }
  // Nothing is ever reported as pending, so the boss must be in existingBossUnits_ when SpawnBoss
  // returns for the boss phase to continue.
  return false;
}

// ---- survival

void DungeonSurvivalCheckPointProcess::RegisterUnit(Unit& unit) { existingUnits_.push_back(&unit); }
void DungeonSurvivalCheckPointProcess::UnregisterUnit(Unit& unit) { Remove(existingUnits_, unit); }
void DungeonSurvivalCheckPointProcess::UnregisterUnit(Unit& unit, IDamageDealer* /*killer*/) { UnregisterUnit(unit); }

void DungeonSurvivalCheckPointProcess::OnSetup(CheckPoint* checkPoint) {
  CheckPointProcess::OnSetup(checkPoint);
  SetupRandomSpawns(this, randomSpawnSetups, checkPoint);
}

void DungeonSurvivalCheckPointProcess::OnStartProcess() {
  spawnedCount_ = 0;
  lastSpawnTime_ = 0;
}

bool DungeonSurvivalCheckPointProcess::OnUpdateProcess() {
  // Stays true when there are no sub-processes; together with spawnOnlyWhenSubProcessNotFinished
  // that means no enemy is spawned at all.
  bool done = true;
  for (const auto& sub : subProcesses)
    if (sub && !sub->IsFinishedInternal()) done = false;
  const bool anyAlive = AnyAlive(existingUnits_) || AnyAlive(existingCustomSpawnUnits());
  // Finished sub-processes stop the stream even below maxSpawnCount. Without the flag they have no
  // influence and the count alone decides.
  if (done && spawnOnlyWhenSubProcessNotFinished) {
    spawningWave_ = false;
    return anyAlive;
  }
  if (spawnByWave && !spawningWave_ && !AnyAlive(existingUnits_) && spawnedCount_ < maxSpawnCount)
    spawningWave_ = true;
  const float now = Now();
  const bool mayTest = spawnByWave ? spawningWave_ : CountAlive(existingUnits_) < coexistingCount;
  if (mayTest && spawnedCount_ < maxSpawnCount && now > spawnDelayTime_ &&
      now > lastSpawnTime_ + spawnInterval.GetRandom()) {
    randomSpawnSetups.SpawnRandomly();
    ++spawnedCount_;
    lastSpawnTime_ = now;
  }
  // Counted again, since the spawn above may have added a unit after the earlier count.
  const std::int32_t alive = CountAlive(existingUnits_);
  // A wave ends once no more than coexistingCount units live (at most, not at least).
  if (spawningWave_ && alive <= coexistingCount) spawningWave_ = false;
  // Outside a wave, reaching the cap pushes the pause ahead: with the defaults, five units alive
  // at time 30 hold the next spawn back until the clock is past 33.
  if (!spawningWave_ && alive >= coexistingCount) spawnDelayTime_ = now + nonBossSpawnDelayAfterKill;
  // Keeps running with nobody alive as long as spawns are left, so a quick kill between two spawns
  // does not end the process.
  if (spawnedCount_ < maxSpawnCount) return true;
  return AnyAlive(existingUnits_) || AnyAlive(existingCustomSpawnUnits());
}

// ---- start conditions

void DungeonCheckPointAutoStart::Reset() {
  // Clearing both flags makes the next update that finds the predecessor finished start the whole
  // delay again.
  triggered_ = false;
  waitingToTrigger_ = false;
}

void DungeonCheckPointAutoStart::Update() {
  if (!IsPlaying() || !CheckForGameDifficulty()) return;
  // A predecessor that is not finished discards a delay already begun, so it is measured afresh
  // from the next finish.
  if (!IsFinishedOrNone(previousCheckPoint)) {
    waitingToTrigger_ = false;
    return;
  }
  if (!waitingToTrigger_) {
    waitingToTrigger_ = true;
    // Set once per wait, not at each update, or the moment would keep moving away. A predecessor
    // seen finished at time 50 with a delay of 3 triggers at the first update past 53.
    startTime_ = Now() + delay;
  }
  if (Now() > startTime_) triggered_ = true;
}

bool DungeonCheckPointStartTrigger::WaitingToTrigger() {
  return CheckPointCondition::WaitingToTrigger() && IsPlaying() && IsFinishedOrNone(previousCheckPoint);
}

void DungeonCheckPointStartTrigger::OnTriggerEnter(engine::Collider* other) {
  if (!other || !IsPlaying() || !CheckForGameDifficulty() || !WaitingToTrigger()) return;
  // The Player is looked for on the object the collider itself belongs to; other colliders leave
  // the condition as it was.
  if (other->gameObject()->GetComponent<Player>()) triggered_ = true;
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::DungeonCheckPoint)
KORVANE_DEFINE_TYPE(Korvane::DungeonCheckPointProcess)
KORVANE_DEFINE_TYPE(Korvane::DungeonBossProcessBase)
KORVANE_DEFINE_TYPE(Korvane::DungeonBossCheckPointProcess)
KORVANE_DEFINE_TYPE(Korvane::DungeonBossMultiStateCheckPointProcess)
KORVANE_DEFINE_TYPE(Korvane::DungeonSurvivalCheckPointProcess)
KORVANE_DEFINE_TYPE(Korvane::DungeonCheckPointAutoStart)
KORVANE_DEFINE_TYPE(Korvane::DungeonCheckPointStartTrigger)
