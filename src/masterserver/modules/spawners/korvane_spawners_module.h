#pragma once
// The game's spawners module on the master: a spawn for a region without spawners goes to
// a spawner of any region instead of failing.

#include "masterserver/modules/spawners/spawners_module.h"

namespace Vessik::MasterServer {

class KorvaneSpawnersModule : public SpawnersModule {
  KORVANE_TYPE(KorvaneSpawnersModule, SpawnersModule, "Vessik.MasterServer.KorvaneSpawnersModule")

 public:
  std::vector<SpawnerPtr> GetFilteredSpawners(const Networking::StringMap& properties,
                                              const std::string& region) override;
};

}  // namespace Vessik::MasterServer
