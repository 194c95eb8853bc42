/*
 * Runs small checkpoint steps by polling: start hooks arm a timer, updates compare it with the
 * clock, and IsFinished tells whether a step is done. The unit spawn step is the hub, since the
 * health check and the removal step read its spawned flag and unit and stay unfinished until it
 * has tried to spawn. Ammunition drops run on their own through a function installed beforehand
 * with SetDropAmmo.
 */
#include "match/sub_check_point_process.h"

#include "character/player/unit.h"
#include "combat/health.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/world_local.h"
#include "engine/core/time.h"
#include "engine/net/network_identity.h"
#include "engine/net/network_server.h"

namespace Korvane {

void UnitSpawnSubCheckPointProcess::OnStartProcess(CheckPoint* /*checkPoint*/, CheckPointProcess* /*process*/) {
  spawnTime_ = engine::Time::time() + spawnDelay;
}

void UnitSpawnSubCheckPointProcess::OnUpdateProcess() {
  // The comparison is strict: with a delay of 0 and a start at time 10, an update still at time 10
  // spawns nothing and a later one does.
  if (!isUnitSpawned_ && engine::Time::time() > spawnTime_) SpawnUnit();
}

void UnitSpawnSubCheckPointProcess::SpawnUnit() {
  if (CheckPointEventObject* shown = activateWhenSpawn.Get()) shown->Activate();
  Unit* unit = nullptr;
  if (BaseSpawner* s = spawner.Get(); s && spawnPoint)
    unit = s->Spawn(nullptr, spawnPoint->position(), spawnPoint->rotation(), optionalDestination.Get(),
                    spawnAnimatorStateOverride);
  spawnedUnit_ = unit;
  // Set even when no unit came out, so the attempt is made once and waiting steps are released. It
  // precedes the events, so listeners already see the final state.
  isUnitSpawned_ = true;
  if (!unit) return;
  onUnitSpawned.Invoke(*unit);
  // Tested once, right after onUnitSpawned, so a listener for the death must be in place by then
  // at the latest.
  if (!onUnitDead.empty()) {
    engine::Ref<UnitSpawnSubCheckPointProcess> self = this;
    engine::Ref<Unit> ref = unit;
    unit->onDie.Subscribe([self, ref](IDamageDealer* killer) {
      UnitSpawnSubCheckPointProcess* process = self.Get();
      Unit* dead = ref.Get();
      if (process && dead) process->onUnitDead.Invoke(*dead, killer);
    });
  }
  // Separate from the hook above, so the death is recorded even when onUnitDead has no listeners.
  unit->onDie.Subscribe([dead = isSpawnedUnitDead_](IDamageDealer*) { *dead = true; });
}

bool UnitHealthCheckSubCheckPointProcess::IsFinished() {
  UnitSpawnSubCheckPointProcess* watched = unitSpawnProcess.Get();
  if (!watched || !watched->isUnitSpawned()) return false;
  if (watched->isSpawnedUnitDead()) return true;
  Unit* unit = watched->spawnedUnit();
  Health* health = unit ? unit->GetHealthComp() : nullptr;
  if (!health) return true;
  const float maximum = static_cast<float>(health->GetMaxHealth());
  // The first test avoids dividing by zero. At the default 0.5, 40 of 80 health finishes the step
  // and 41 does not.
  return maximum <= 0 || static_cast<float>(health->health()) / maximum <= healthPercentage;
}

// Asking also does the work: a call after the spawn attempt destroys the unit, so this is no plain
// query.
bool DestroySpawnSubCheckPointProcess::IsFinished() {
  UnitSpawnSubCheckPointProcess* watched = unitSpawnProcess.Get();
  if (!watched || !watched->isUnitSpawned()) return false;
  if (Unit* unit = watched->spawnedUnit()) {
    if (unit->GetComponent<engine::NetworkIdentity>() && engine::NetworkServer::active()) {
      engine::NetworkServer::Destroy(unit->gameObject());
    } else {
      engine::Object::Destroy(unit->gameObject());
    }
  }
  return true;
}

namespace {
engine::WorldLocal<AmmoDroppingSubCheckPointProcess::DropAmmo> dropAmmoSlot;
}  // namespace

void AmmoDroppingSubCheckPointProcess::SetDropAmmo(DropAmmo drop) { dropAmmoSlot.Get() = std::move(drop); }

void AmmoDroppingSubCheckPointProcess::OnStartProcess(CheckPoint* /*checkPoint*/, CheckPointProcess* /*process*/) {
  dropAmmoCooldown.Trigger();
}

void AmmoDroppingSubCheckPointProcess::OnUpdateProcess() {
  if (!dropAmmoCooldown.IsCooldownFinish()) return;
  // Drops that are gone leave the list before it is counted, which frees their places under the
  // limit.
  std::erase_if(droppedAmmos_, [](const engine::Ref<engine::GameObject>& drop) { return !drop; });
  std::erase_if(ammoDropPoints, [](const engine::Ref<engine::Transform>& point) { return !point; });
  const DropAmmo& drop = dropAmmoSlot.Get();
  if (static_cast<std::int32_t>(droppedAmmos_.size()) < droppedAmmosLimit &&
      engine::Random::Fraction() < dropAmmoProbability && !ammoDropPoints.empty() && drop) {
    engine::Transform* point =
        ammoDropPoints[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(ammoDropPoints.size())))].Get();
    engine::Vector3 offset = engine::Random::insideUnitSphere() * dropRadiusRange;
    offset.y = 0;
    if (engine::GameObject* created = drop(point->position() + offset, 1, primaryClipAmount, secondaryClipAmount, 0))
      droppedAmmos_.push_back(created);
  }
  // Also reached when the roll failed or the limit was full, so the next try waits a whole
  // cooldown.
  dropAmmoCooldown.Trigger();
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::SubCheckPointProcess)
KORVANE_DEFINE_TYPE(Korvane::UnitSpawnSubCheckPointProcess)
KORVANE_DEFINE_TYPE(Korvane::SpawnedUnitSubCheckPointProcess)
KORVANE_DEFINE_TYPE(Korvane::UnitHealthCheckSubCheckPointProcess)
KORVANE_DEFINE_TYPE(Korvane::DestroySpawnSubCheckPointProcess)
KORVANE_DEFINE_TYPE(Korvane::AmmoDroppingSubCheckPointProcess)
