#pragma once
// The test stage's enemies: a unit of team 2 whose health dies through the match's death
// protocol and tells the unit, a spawner that makes one from the "StageUnit" template and
// spawns it on every peer, and the template itself.

#include <string>
#include <vector>

#include "character/player/unit.h"
#include "combat/health.h"
#include "content/templates/spawnable_prefab_manager.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/net/network_identity.h"
#include "engine/net/network_server.h"
#include "match/spawn_setups.h"

namespace match_test {

class StageUnit;

class StageHealth final : public Korvane::Health {
  KORVANE_DECLARE_TYPE(StageHealth, Korvane::Health, "MatchTest.StageHealth")

 public:
  Korvane::ITeamIdentity* teamIdentity() const override;

 protected:
  void Die(engine::NetworkIdentity* killer, const Korvane::KillInfo& info, std::uint32_t deathCount) override;
};

class StageUnit final : public Korvane::Unit {
  KORVANE_DECLARE_TYPE(StageUnit, Korvane::Unit, "MatchTest.StageUnit")

 public:
  std::int8_t GetTeamID() const override { return 2; }
  Korvane::Health* GetHealthComp() override { return gameObject()->GetComponent<StageHealth>(); }
  bool IsDead() const override { return dead; }
  bool dead = false;
};

inline Korvane::ITeamIdentity* StageHealth::teamIdentity() const { return gameObject()->GetComponent<StageUnit>(); }

inline void StageHealth::Die(engine::NetworkIdentity*, const Korvane::KillInfo&, std::uint32_t) {
  if (auto* unit = gameObject()->GetComponent<StageUnit>()) {
    unit->dead = true;
    unit->InvokeOnDie(nullptr);
  }
}

class StageUnitSpawner final : public Korvane::BaseSpawner {
  KORVANE_DECLARE_TYPE(StageUnitSpawner, Korvane::BaseSpawner, "MatchTest.StageUnitSpawner")

 public:
  int spawned = 0;
  Korvane::Unit* Spawn(Korvane::CheckPoint*, engine::Vector3 position, engine::Quaternion rotation,
                       engine::Transform*, const std::string&) override {
    engine::GameObject* prefab = Korvane::SpawnablePrefabManager::GetSpawnablePrefab("StageUnit");
    if (!prefab) return nullptr;
    engine::GameObject* go = engine::Object::Instantiate(prefab, position, rotation);
    if (engine::NetworkServer::active()) engine::NetworkServer::Spawn(go);
    ++spawned;
    return go->GetComponent<StageUnit>();
  }
};

// The stage units of the current world that are still alive.
inline std::vector<StageUnit*> LivingStageUnits() {
  std::vector<StageUnit*> living;
  for (Korvane::Unit* unit : Korvane::Unit::units())
    if (auto* stage = dynamic_cast<StageUnit*>(unit); stage && !stage->dead) living.push_back(stage);
  return living;
}

// The "StageUnit" template in a sleeping scene of the current world.
inline void MakeStageUnitTemplate() {
  auto sleeping = engine::World::Current().CreateScene("Templates StageUnit", {}, -1, false);
  auto* go = engine::GameObject::Create("StageUnit", sleeping);
  go->AddComponent<engine::NetworkIdentity>()->SetAssetId(engine::StringHash("StageUnit"));
  go->AddComponent<StageUnit>();
  go->AddComponent<StageHealth>()->maxHealth = 100;
  Korvane::SpawnablePrefabManager::AddSpawnablePrefab("StageUnit", go);
}

}  // namespace match_test

#include <vector>

#include "engine/core/world_local.h"
#include "match/check_point.h"

namespace match_test {

// The hooks a checkpoint ran in this world, as "start Gate", "finish Gate".
inline engine::WorldLocal<std::vector<std::string>> checkPointHooks;

class RecordingCheckPoint final : public Korvane::CheckPoint {
  KORVANE_DECLARE_TYPE(RecordingCheckPoint, Korvane::CheckPoint, "MatchTest.RecordingCheckPoint")

 public:
  void OnStartCheckPoint() override { checkPointHooks.Get().push_back("start " + Name()); }
  void OnFinishCheckPoint() override { checkPointHooks.Get().push_back("finish " + Name()); }

 private:
  std::string Name() const {
    const std::string& name = gameObject()->name();
    return name.substr(name.find(' ') + 1);
  }
};

}  // namespace match_test
