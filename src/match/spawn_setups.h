#pragma once
// The spawners of computer-driven enemies and the weighted choice among them that the
// checkpoint processes use: each setup has a chance, a soft limit of living units and a
// round of points it walks through, shuffling them again at every turn of the round.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"
#include "engine/net/network_behaviour.h"

namespace Korvane {

class CheckPoint;
class IDamageDealer;
class Unit;

// A piece of networked scenery a spawn shows when it happens (a door that opens, an effect):
// its content is hidden until the server activates it, then shown on every peer.
class CheckPointEventObject : public engine::NetworkBehaviour {
  KORVANE_DECLARE_TYPE(CheckPointEventObject, engine::NetworkBehaviour, "Korvane.CheckPointEventObject")

 public:
  CheckPointEventObject();
  engine::Ref<engine::GameObject> content;
  // Server only; nothing without content or when it already is as asked.
  virtual void Activate();
  virtual void Deactivate();

 protected:
  void Awake() override;

 private:
  void Show(bool shown);
};

class BaseSpawner : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(BaseSpawner, engine::Behaviour, "Korvane.BaseSpawner")

 public:
  // The animator state in which spawned units start.
  std::string spawnAnimatorState;
  // The spawned unit, or null. destination may be null (the unit stays where it appears).
  virtual Unit* Spawn(CheckPoint* checkPoint, engine::Vector3 position, engine::Quaternion rotation,
                      engine::Transform* destination, const std::string& spawnAnimatorStateOverride) = 0;
  // The identifier of the spawnable template it makes, for a stage document to set and check;
  // null for a spawner that makes no template.
  virtual std::string* spawnedTemplate() { return nullptr; }
  // Points it at the stage's shared enemy health bar, held by `bar`; false when this kind of
  // spawner shows none or `bar` holds no such bar.
  virtual bool TakeHealthBar(engine::GameObject& /*bar*/) { return false; }
};

struct SpawnPointSetup {
  engine::Ref<engine::Transform> spawnPoint;
  engine::Ref<engine::Transform> optionalDestination;
  engine::Ref<CheckPointEventObject> activateWhenSpawn;
  std::string spawnAnimatorStateOverride;
};

using OnUnitSpawned = std::function<void(Unit&)>;
using OnUnitDespawned = std::function<void(Unit&, IDamageDealer*)>;

// Spawns `unit` from `spawner` at the point and hooks its death to onDespawned; the shared
// helper of the random and the custom spawns.
Unit* SpawnAt(BaseSpawner* spawner, CheckPoint* checkPoint, engine::Vector3 position, engine::Quaternion rotation,
              engine::Transform* destination, const std::string& animatorStateOverride, const OnUnitSpawned& onSpawned,
              const OnUnitDespawned& onDespawned);

// Walks a round of points: shuffled when the index comes back to 0, then positions
// 1 .. count - 2 and 0 in turn (the last position of an order is never used directly).
// Null when there are no points.
const SpawnPointSetup* NextSpawnPoint(std::vector<SpawnPointSetup>& spawnPoints, std::int32_t& spawnPointIndex);

class RandomSpawnSetup {
 public:
  engine::Ref<BaseSpawner> spawner;
  std::int32_t chance = 1;
  // Soft limit of this setup's units alive at once; 0 or less: none.
  std::int32_t deseriedMaxCoexistenceCount = 0;
  std::vector<SpawnPointSetup> spawnPoints;
  std::int32_t spawnPointIndex = 0;

  void Setup(CheckPoint* checkPoint, OnUnitSpawned onSpawned, OnUnitDespawned onDespawned);
  // At the next point of the round; nothing without points or when the spawner gives none.
  Unit* Spawn();

  CheckPoint* checkPoint() const { return checkPoint_; }
  void SetCheckPoint(CheckPoint* checkPoint) { checkPoint_ = checkPoint; }
  std::int32_t currentCoexistenceCount() const { return *count_; }
  void SetCurrentCoexistenceCount(std::int32_t value) { *count_ = value; }
  bool AtLimit() const { return deseriedMaxCoexistenceCount > 0 && *count_ >= deseriedMaxCoexistenceCount; }

 private:
  OnUnitSpawned onSpawned_;
  OnUnitDespawned onDespawned_;
  CheckPoint* checkPoint_ = nullptr;
  // Shared with the death hooks of the units, which may outlive a reordering of the list.
  std::shared_ptr<std::int32_t> count_ = std::make_shared<std::int32_t>(0);
};

class RandomSpawnSetups {
 public:
  std::vector<RandomSpawnSetup> spawns;

  // Orders the setups by chance, highest first, and gives each the checkpoint and callbacks.
  void Setup(CheckPoint* checkPoint, OnUnitSpawned onSpawned, OnUnitDespawned onDespawned);
  Unit* SpawnRandomly();
  // Weighted among the setups under their limits (all of them when none is); the limit is
  // soft, so a setup is returned even when every one has reached it. Null when empty.
  RandomSpawnSetup* GetRandomSpawn();
};

}  // namespace Korvane
