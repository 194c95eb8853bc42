/*
 * Turns a checkpoint's request into a live zombie within one call. The template is verified before
 * anything is created, then pose and destination are set ahead of the network spawn, and the
 * health bar is attached last. Between calls the spawner keeps only its settings, the bar
 * reference and the flag that limits the off-mesh warning.
 */
#include "ai/monsters/zombie_spawner.h"

#include "ai/ai_unit_health.h"
#include "ai/monsters/zombie_commander.h"
#include "ai/monsters/zombie_controller.h"
#include "content/templates/spawnable_prefab_manager.h"
#include "engine/anim/animator.h"
#include "engine/anim/string_hash.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_mesh.h"
#include "engine/net/network_server.h"

namespace Korvane {

namespace {

// How far from the mesh a destination may lie and still count as on it.
constexpr float kDestinationOnMeshDistance = 1;

// A commander's controller takes precedence when it is set; otherwise the one on the object itself
// is used.
ZombieController* ZombieOf(engine::GameObject* go) {
  if (auto* commander = go->GetComponent<ZombieCommander>(); commander && commander->controller)
    return commander->controller.Get();
  return go->GetComponent<ZombieController>();
}

}  // namespace

Unit* ZombieSpawner::Spawn(CheckPoint*, engine::Vector3 position, engine::Quaternion rotation,
                           engine::Transform* destination, const std::string& spawnAnimatorStateOverride) {
  engine::GameObject* prefab = SpawnablePrefabManager::GetSpawnablePrefab(prefabId);
  // The controller is tested on the template because the code below uses the new zombie without a
  // null test.
  if (!prefab || !prefab->GetComponent<ZombieController>()) {
    engine::Debug::LogWarning("Zombie spawner " + gameObject()->name() + ": no zombie template registered as \"" +
                              prefabId + "\"");
    return nullptr;
  }
  engine::GameObject* go = engine::Object::Instantiate(prefab, position, rotation);
  ZombieController* zombie = ZombieOf(go);
  const std::string& state = spawnAnimatorStateOverride.empty() ? spawnAnimatorState : spawnAnimatorStateOverride;
  if (engine::Animator* animator = zombie->cAnimator(); animator && !state.empty()) {
    const std::int32_t hash = engine::StringHash(state);
    // An unknown state leaves the animator in its default one. Both names may also be empty, which
    // skips this block.
    if (animator->HasState(0, hash)) {
      animator->Play(hash, 0, 0);
      // A zero-length update applies the state just played without advancing time, so the zombie
      // does not appear first in its default pose.
      animator->Update(0);
    }
  }
  if (destination) {
    const engine::Vector3 to = destination->position();
    engine::NavMeshHit hit;
    engine::NavAgent* agent = zombie->agent();
    // The agent's own mask is used, so a point on the mesh in an area this zombie may not enter
    // also counts as off it.
    const int areas = agent ? agent->areaMask : engine::NavMesh::AllAreas;
    // The sample serves the warning alone: the hit is not used, and the zombie is sent to the
    // original position either way.
    if (!engine::NavMesh::SamplePosition(to, hit, kDestinationOnMeshDistance, areas) && !reportedOffMeshDestination_) {
      reportedOffMeshDestination_ = true;
      engine::Debug::LogWarning("Zombie spawner " + gameObject()->name() + ": destination " + destination->name() +
                                " is off the navigation mesh");
    }
    zombie->NavigateToPosition(to);
  }
  if (engine::NetworkServer::active()) engine::NetworkServer::Spawn(go);
  if (EnemyHealthBar* bar = healthBar.Get(); bar && zombie->health()) {
    bar->Show(zombie->health());
    // The callback holds a reference instead of a raw pointer, so a bar that is gone when the
    // zombie dies is skipped.
    const engine::Ref<EnemyHealthBar> shown(bar);
    zombie->onDie.Subscribe([shown](IDamageDealer*) {
      if (EnemyHealthBar* b = shown.Get()) b->Hide();
    });
  }
  return zombie;
}

bool ZombieSpawner::TakeHealthBar(engine::GameObject& bar) {
  // The old bar is replaced even when the given object has no EnemyHealthBar; the result is then
  // false and later zombies are spawned without a bar.
  healthBar = engine::Ref<EnemyHealthBar>(bar.GetComponent<EnemyHealthBar>());
  return healthBar.Get() != nullptr;
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::ZombieSpawner)
