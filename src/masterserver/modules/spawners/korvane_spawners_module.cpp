/*
 * Settles two points of a spawn before the base module takes over: the argument text the game
 * server gets, and which spawners are candidates. Both methods call SpawnersModule by its
 * qualified name, since a plain call would land in the override again.
 */
#include "masterserver/modules/spawners/korvane_spawners_module.h"

namespace Vessik::MasterServer {

SpawnersModule::TaskPtr KorvaneSpawnersModule::Spawn(IUserExtension* requester, const Networking::StringMap& properties,
                                                     const std::string& region, const std::string& customArgs) {
  // A client or a lobby names options only; what its game server runs with is made here.
  if (ClientSpawnArguments && !(NamesMatch && NamesMatch(customArgs))) {
    const std::optional<std::string> arguments = ClientSpawnArguments(properties);
    // A null task is the refusal; the base is not called, so no task comes of it.
    if (!arguments) return nullptr;
    // Custom text stays in front: "-a" and a made "-b" give "-a -b". Without custom text no
    // leading blank is added.
    return SpawnersModule::Spawn(requester, properties, region,
                                 customArgs.empty() ? *arguments : customArgs + " " + *arguments);
  }
  return SpawnersModule::Spawn(requester, properties, region, customArgs);
}

std::vector<SpawnersModule::SpawnerPtr> KorvaneSpawnersModule::GetFilteredSpawners(
    const Networking::StringMap& properties, const std::string& region) {
  std::vector<SpawnerPtr> spawners = SpawnersModule::GetFilteredSpawners(properties, region);
  // With an empty region the second search would only repeat the first.
  if (spawners.empty() && !region.empty()) return SpawnersModule::GetFilteredSpawners(properties, "");
  return spawners;
}

}  // namespace Vessik::MasterServer

KORVANE_DEFINE_TYPE(Vessik::MasterServer::KorvaneSpawnersModule)
