/*
 * Backs the one-object-per-type rule with a per-world table keyed by exact type, so a base module
 * and a derived one do not compete.
 */
#include "masterserver/net/server_module_behaviour.h"

#include <unordered_map>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/world_local.h"

namespace Vessik::MasterServer {

namespace {
// The object that holds the live module of each type, per world.
engine::WorldLocal<std::unordered_map<const engine::TypeInfo*, engine::Ref<engine::GameObject>>> moduleObjects;
}  // namespace

void ServerModuleBehaviour::Initialize(IServer&) {}

bool ServerModuleBehaviour::DestroyIfExists() {
  engine::Ref<engine::GameObject>& holder = moduleObjects.Get()[&GetType()];
  // An entry just created, or one whose object is gone, reads as null and is taken over below; a
  // repeated call from the holder itself also returns false.
  if (engine::GameObject* existing = holder.Get(); existing && existing != gameObject()) {
    engine::Object::Destroy(gameObject());
    return true;
  }
  holder = gameObject();
  return false;
}

}  // namespace Vessik::MasterServer

KORVANE_DEFINE_TYPE(Vessik::MasterServer::ServerModuleBehaviour)
