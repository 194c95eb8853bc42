#include "masterserver/modules/spawners/korvane_spawners_module.h"

namespace Vessik::MasterServer {

std::vector<SpawnersModule::SpawnerPtr> KorvaneSpawnersModule::GetFilteredSpawners(
    const Networking::StringMap& properties, const std::string& region) {
  std::vector<SpawnerPtr> spawners = SpawnersModule::GetFilteredSpawners(properties, region);
  if (spawners.empty() && !region.empty()) return SpawnersModule::GetFilteredSpawners(properties, "");
  return spawners;
}

}  // namespace Vessik::MasterServer
