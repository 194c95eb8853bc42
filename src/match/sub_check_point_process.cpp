#include "match/sub_check_point_process.h"

#include "character/player/unit.h"
#include "combat/health.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/net/network_identity.h"
#include "engine/net/network_server.h"

namespace Korvane {

void UnitSpawnSubCheckPointProcess::OnStartProcess(CheckPoint* /*checkPoint*/, CheckPointProcess* /*process*/) {
  spawnTime_ = engine::Time::time() + spawnDelay;
}

void UnitSpawnSubCheckPointProcess::OnUpdateProcess() {
  if (!isUnitSpawned_ && engine::Time::time() > spawnTime_) SpawnUnit();
}

void UnitSpawnSubCheckPointProcess::SpawnUnit() {
  if (CheckPointEventObject* shown = activateWhenSpawn.Get()) shown->Activate();
  Unit* unit = nullptr;
  if (BaseSpawner* s = spawner.Get(); s && spawnPoint)
    unit = s->Spawn(nullptr, spawnPoint->position(), spawnPoint->rotation(), optionalDestination.Get(),
                    spawnAnimatorStateOverride);
  spawnedUnit_ = unit;
  isUnitSpawned_ = true;
  if (!unit) return;
  onUnitSpawned.Invoke(*unit);
  if (!onUnitDead.empty()) {
    engine::Ref<UnitSpawnSubCheckPointProcess> self = this;
    engine::Ref<Unit> ref = unit;
    unit->onDie.Subscribe([self, ref](IDamageDealer* killer) {
      UnitSpawnSubCheckPointProcess* process = self.Get();
      Unit* dead = ref.Get();
      if (process && dead) process->onUnitDead.Invoke(*dead, killer);
    });
  }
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
  return maximum <= 0 || static_cast<float>(health->health()) / maximum <= healthPercentage;
}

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

}  // namespace Korvane
