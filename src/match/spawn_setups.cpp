/*
 * Spawns units by weighted chance. SpawnRandomly draws a setup through GetRandomSpawn; the setup's
 * Spawn takes the next point of its round and lets SpawnAt create the unit and attach the
 * callbacks. The living count ties these together: Spawn raises it, the unit's onDie lowers it,
 * and AtLimit reads it at the next draw. RandomSpawnSetups::Setup has to run before the first
 * spawn, or no callbacks are attached.
 */
#include "match/spawn_setups.h"

#include <algorithm>
#include <cmath>

#include "character/player/unit.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "foundation/list_extension.h"

namespace Korvane {

Unit* SpawnAt(BaseSpawner* spawner, CheckPoint* checkPoint, engine::Vector3 position, engine::Quaternion rotation,
              engine::Transform* destination, const std::string& animatorStateOverride, const OnUnitSpawned& onSpawned,
              const OnUnitDespawned& onDespawned) {
  if (!spawner) return nullptr;
  Unit* unit = spawner->Spawn(checkPoint, position, rotation, destination, animatorStateOverride);
  if (!unit) return nullptr;
  if (onSpawned) onSpawned(*unit);
  if (onDespawned) {
    engine::Ref<Unit> ref = unit;
    unit->onDie.Subscribe([ref, onDespawned](IDamageDealer* killer) {
      if (Unit* dead = ref.Get()) onDespawned(*dead, killer);
    });
  }
  return unit;
}

const SpawnPointSetup* NextSpawnPoint(std::vector<SpawnPointSetup>& spawnPoints, std::int32_t& spawnPointIndex) {
  if (spawnPoints.empty()) return nullptr;
  if (spawnPointIndex == 0) QeUtility::ListExtension::Shuffle(spawnPoints);
  const int count = static_cast<int>(spawnPoints.size());
  // With 4 points the index runs 1, 2, 0 before the next shuffle, as fmod(3, 3) = 0. One point is
  // handled apart because fmod by 0 gives NaN; two points give index 0 each time, so the shuffle
  // alone varies them.
  spawnPointIndex = count == 1 ? 0 : static_cast<std::int32_t>(std::lround(std::fmod(spawnPointIndex + 1.0, count - 1.0)));
  return &spawnPoints[static_cast<size_t>(spawnPointIndex)];
}

// ---- one setup

void RandomSpawnSetup::Setup(CheckPoint* checkPoint, OnUnitSpawned onSpawned, OnUnitDespawned onDespawned) {
  checkPoint_ = checkPoint;
  onSpawned_ = std::move(onSpawned);
  onDespawned_ = std::move(onDespawned);
}

Unit* RandomSpawnSetup::Spawn() {
  const SpawnPointSetup* point = NextSpawnPoint(spawnPoints, spawnPointIndex);
  if (!point || !point->spawnPoint) return nullptr;
  if (CheckPointEventObject* shown = point->activateWhenSpawn.Get()) shown->Activate();
  Unit* unit = SpawnAt(spawner.Get(), checkPoint_, point->spawnPoint->position(), point->spawnPoint->rotation(),
                       point->optionalDestination.Get(), point->spawnAnimatorStateOverride, onSpawned_, onDespawned_);
  if (!unit) return nullptr;
  // Counted after SpawnAt, so a failed spawn takes no place and onSpawned still sees the count
  // without this unit.
  ++*count_;
  unit->onDie.Subscribe([count = count_](IDamageDealer*) { --*count; });
  return unit;
}

// ---- the choice

void RandomSpawnSetups::Setup(CheckPoint* checkPoint, OnUnitSpawned onSpawned, OnUnitDespawned onDespawned) {
  std::stable_sort(spawns.begin(), spawns.end(),
                   [](const RandomSpawnSetup& a, const RandomSpawnSetup& b) { return a.chance > b.chance; });
  for (RandomSpawnSetup& setup : spawns) setup.Setup(checkPoint, onSpawned, onDespawned);
}

Unit* RandomSpawnSetups::SpawnRandomly() {
  RandomSpawnSetup* setup = GetRandomSpawn();
  return setup ? setup->Spawn() : nullptr;
}

RandomSpawnSetup* RandomSpawnSetups::GetRandomSpawn() {
  if (spawns.empty()) return nullptr;
  std::vector<RandomSpawnSetup*> available;
  for (RandomSpawnSetup& setup : spawns)
    if (!setup.AtLimit()) available.push_back(&setup);
  std::vector<RandomSpawnSetup*> list = available;
  if (list.empty())
    for (RandomSpawnSetup& setup : spawns) list.push_back(&setup);
  std::int64_t sum = 0;
  for (RandomSpawnSetup* setup : available) sum += setup->chance;
  // With chances 5, 3 and 2 the sum is 10, and a draw of 6 passes 5 and stops at 8, the second
  // setup. When every setup is full the sum stays 0, and the walk stops at the first positive
  // chance.
  const std::int64_t a = sum > 0 ? engine::Random::Range(0, static_cast<int>(std::min<std::int64_t>(sum, INT32_MAX))) : 0;
  // Kept when no running total exceeds the draw, as when the chances are all 0.
  size_t index = list.size() - 1;
  std::int64_t running = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    running += list[i]->chance;
    if (a < running) {
      index = i;
      break;
    }
  }
  // The last setup of the list is never stepped to; when every one is full the one reached
  // is taken all the same.
  if (list.size() >= 2) {
    // The steps are taken when all setups are full, since otherwise the list holds none at its
    // limit. Three full setups starting at index 0 go 1, 0, 1 and end on the second.
    const size_t wrap = list.size() - 1;
    for (size_t steps = 0; list[index]->AtLimit() && steps < list.size(); ++steps) index = (index + 1) % wrap;
  }
  return list[index];
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::CheckPointEventObject)
KORVANE_DEFINE_TYPE(Korvane::BaseSpawner)
