/*
 * Builds a soldier in a fixed order: check the template, instantiate it, configure its commander,
 * pose its animator, then spawn it on the network. Settings go straight onto the new object, so
 * the template keeps its own values. The caller gets the controller as the unit, or null when the
 * template check fails.
 */
#include "ai/soldiers/soldier_spawner.h"

#include "ai/soldiers/soldier_commander.h"
#include "ai/soldiers/soldier_controller.h"
#include "content/templates/spawnable_prefab_manager.h"
#include "engine/anim/animator.h"
#include "engine/anim/string_hash.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/net/network_server.h"
#include "match/check_point.h"

namespace Korvane {

Unit* AISoldierSpawner::Spawn(CheckPoint* checkPoint, engine::Vector3 position, engine::Quaternion rotation,
                              engine::Transform* destination, const std::string& spawnAnimatorStateOverride) {
  engine::GameObject* prefab = SpawnablePrefabManager::GetSpawnablePrefab(prefabId);
  // Both components must sit on the template's root object, because the code below uses them on
  // the new instance without a null test.
  if (!prefab || !prefab->GetComponent<AISoldierCommander>() || !prefab->GetComponent<AISoldierController>()) {
    engine::Debug::LogWarning("Soldier spawner " + gameObject()->name() + ": no soldier template registered as \"" +
                              prefabId + "\"");
    return nullptr;
  }
  engine::GameObject* go = engine::Object::Instantiate(prefab, position, rotation);
  auto* commander = go->GetComponent<AISoldierCommander>();
  auto* controller = go->GetComponent<AISoldierController>();
  if (destination) commander->GoToDestination(destination->position(), forcedDestination, dontResetForcedDestination);
  commander->allowToTakeCover = allowToTakeCover;
  commander->coverDefendingPoint = coverDefendingPoint;
  commander->maxDistanceToCoverDefendingPoint = maxDistanceToCoverDefendingPoint;
  if (contraintInCheckPoint && checkPoint) commander->coverBounds = checkPoint->bounds;
  // A non-empty override wins over the spawner's own state; with both empty the hash stays 0 and
  // the animator is left alone.
  const std::string& state = spawnAnimatorStateOverride.empty() ? spawnAnimatorState : spawnAnimatorStateOverride;
  const std::int32_t hash = state.empty() ? 0 : engine::StringHash(state);
  if (engine::Animator* animator = go->GetComponentInChildren<engine::Animator>(); animator && hash != 0 &&
                                                                                    animator->HasState(0, hash)) {
    animator->Play(hash, 0, 0);
    animator->Update(0);
  }
  // Comes last, so the commander's settings and the starting pose are in place before the object
  // is spawned.
  if (engine::NetworkServer::active()) engine::NetworkServer::Spawn(go);
  return controller;
}

}  // namespace Korvane

KORVANE_DEFINE_TYPE(Korvane::AISoldierSpawner)
