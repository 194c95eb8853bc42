#pragma once
// ZombieSpawner: the spawner the checkpoint processes of cooperative stages call for a zombie.
// On the server it instantiates the template registered under prefabId, starts its entry
// animation (the override, else the spawner's own state; skipped when the animator lacks it),
// sends it toward the destination, spawns it on the network and, with a health bar, shows the
// zombie's health on the bar until a zombie shown on it dies. The bar shows the last zombie
// spawned with it. A destination off the navigation mesh is reported once per spawner; the
// zombie still appears where the checkpoint asked. An unknown template creates nothing.

#include <string>

#include "engine/core/ref.h"
#include "match/spawn_setups.h"

namespace Korvane {

class EnemyHealthBar;

class ZombieSpawner final : public BaseSpawner {
  KORVANE_DECLARE_TYPE(ZombieSpawner, BaseSpawner, "Korvane.ZombieSpawner")

 public:
  std::string prefabId = "Zombie";
  engine::Ref<EnemyHealthBar> healthBar;

  Unit* Spawn(CheckPoint* checkPoint, engine::Vector3 position, engine::Quaternion rotation,
              engine::Transform* destination, const std::string& spawnAnimatorStateOverride) override;
  std::string* spawnedTemplate() override { return &prefabId; }
  bool TakeHealthBar(engine::GameObject& bar) override;

  static void DeclareFields(engine::Fields<ZombieSpawner>& f) {
    f.Field("spawnAnimatorState", &ZombieSpawner::spawnAnimatorState)
        .Field("prefabId", &ZombieSpawner::prefabId)
        .Field("healthBar", &ZombieSpawner::healthBar);
  }

 private:
  bool reportedOffMeshDestination_ = false;
};

}  // namespace Korvane
