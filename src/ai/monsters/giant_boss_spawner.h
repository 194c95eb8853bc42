#pragma once
// Bringing a boss into a cooperative stage: the boss template's check, the spawner that a
// checkpoint's unit-spawn step uses (it creates the networked boss in its spawn animation and
// shows the boss health bar), and the roar step, which makes the freshly spawned boss roar
// once, at the first update in which it can, and never blocks its checkpoint when the boss is
// gone. Main thread only.

#include <string>
#include <string_view>

#include "ai/ai_unit_health.h"
#include "engine/core/ref.h"
#include "match/spawn_setups.h"
#include "match/sub_check_point_process.h"

namespace engine {
class GameObject;
}

namespace Korvane {

class GiantBossCommander;


// Empty when `prefab` may serve as the boss template `id`, else why not: a boss needs its
// motor, its health, a commander naming its arena regions, a pose handler whose aim solver
// has bones, and regional attacks that name only those regions.
std::string CheckGiantBossTemplate(const std::string& id, const engine::GameObject* prefab);
// Reads, checks and registers the boss template `id`; false (logged, nothing kept) when refused.
bool LoadGiantBossTemplate(const std::string& id, std::string_view documentText, const std::string& source);

class GiantBossSpawner : public BaseSpawner {
  KORVANE_DECLARE_TYPE(GiantBossSpawner, BaseSpawner, "Korvane.GiantBossSpawner")

 public:
  std::string prefabId = "GiantBoss";
  engine::Ref<EnemyHealthBar> healthBar;

  // A boss always starts in the spawner's own spawnAnimatorState and never walks anywhere.
  Unit* Spawn(CheckPoint* checkPoint, engine::Vector3 position, engine::Quaternion rotation,
              engine::Transform* destination, const std::string& spawnAnimatorStateOverride) override;
  // No spawnedTemplate: the program registers the boss's template once the scene is loaded,
  // after a stage document is checked.
  bool TakeHealthBar(engine::GameObject& bar) override;

  static void DeclareFields(engine::Fields<GiantBossSpawner>& f) {
    f.Field("spawnAnimatorState", &GiantBossSpawner::spawnAnimatorState)
        .Field("prefabId", &GiantBossSpawner::prefabId)
        .Field("healthBar", &GiantBossSpawner::healthBar);
  }
};

// Placed beside its spawn step in one process, it waits for the spawn (the spawn step updates
// first) and takes the boss's commander then; only a spawn that gave nothing ends it at once.
class GiantBossRoarSubProcess : public SpawnedUnitSubCheckPointProcess {
  KORVANE_DECLARE_TYPE(GiantBossRoarSubProcess, SpawnedUnitSubCheckPointProcess, "Korvane.GiantBossRoarSubProcess")

 public:
  GiantBossCommander* commander() const;
  bool isDone() const { return isDone_; }

  // The steps the checkpoint process calls (public for the tests).
  void OnStartProcess(CheckPoint* checkPoint, CheckPointProcess* process) override;
  void OnUpdateProcess() override;
  bool IsFinished() override { return isDone_; }

 private:
  void TakeCommander();

  engine::Ref<GiantBossCommander> commander_;
  bool commanderTaken_ = false;
  bool isDone_ = false;
};

}  // namespace Korvane
