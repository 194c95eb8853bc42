#pragma once
// The game's spawners module on the master: a spawn for a region without spawners goes to
// a spawner of any region instead of failing, and a spawn whose arguments do not name its
// match (a client's own request, a lobby's game) gets the arguments the game's code makes
// from its options.

#include <functional>
#include <optional>
#include <string>

#include "masterserver/modules/spawners/spawners_module.h"

namespace Vessik::MasterServer {

class KorvaneSpawnersModule : public SpawnersModule {
  KORVANE_DECLARE_TYPE(KorvaneSpawnersModule, SpawnersModule, "Vessik.MasterServer.KorvaneSpawnersModule")

 public:
  // The match arguments of a spawn from its options; none refuses the spawn. Null: the game
  // server gets none (and quits, naming no scene).
  std::function<std::optional<std::string>(const Networking::StringMap& options)> ClientSpawnArguments;
  // Whether custom arguments name the match already (the master's own matchmaking).
  std::function<bool(const std::string& customArgs)> NamesMatch;

  using SpawnersModule::Spawn;
  TaskPtr Spawn(IUserExtension* requester, const Networking::StringMap& properties, const std::string& region,
                const std::string& customArgs) override;

  std::vector<SpawnerPtr> GetFilteredSpawners(const Networking::StringMap& properties,
                                              const std::string& region) override;
};

}  // namespace Vessik::MasterServer
