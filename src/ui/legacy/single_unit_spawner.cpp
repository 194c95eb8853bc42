#include "ui/legacy/single_unit_spawner.h"

#include "engine/core/debug.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/net/network_server.h"

void SingleUnitSpawner::OnStartServer() {
  if (hasAuthority()) SpawnUnit();
}

void SingleUnitSpawner::OnStartAuthority() {
  // The server's own authority comes with its start; authority handed over later (to a
  // client, or back to the server when that client leaves) never spawns a second unit.
  if (!isServer()) engine::Debug::LogWarning(kRefused);
}

void SingleUnitSpawner::SpawnUnit() {
  if (done_) return;
  done_ = true;
  engine::GameObject* unit = unitPrefab.Get();
  if (!unit) return engine::Debug::LogError("SingleUnitSpawner: no unit template to spawn");
  engine::GameObject* made = engine::Object::Instantiate(unit, transform()->position(), transform()->rotation());
  made->SetActive(true);
  spawned_ = engine::Ref<engine::GameObject>(made);
  engine::NetworkServer::Spawn(made);
}

KORVANE_DEFINE_TYPE(SingleUnitSpawner)
