#pragma once
// The spawner pieces of the korvane program: the facade's spawner APIs, the master's
// spawners module, and the spawner role that starts game servers on this machine.

#include <cstdint>
#include <optional>
#include <string>

#include "masterserver/modules/spawners/spawner_controller.h"

namespace engine {
class GameObject;
}

namespace Vessik::MasterServer {
class KorvaneSpawnersModule;
}

namespace korvane {

// Gives the current world's facade the spawners' client and server modules.
void InstallSpawnerApis();

// Master role: puts the game's spawners module on the master's object, before the object
// becomes active. A connection needs `createSpawnerPermissionLevel` to register as a
// spawner (the level of the deployment's game-server key). A spawned game server that
// registers with its spawn code gets a level below it: its rights reach only its own spawn and
// rooms.
Vessik::MasterServer::KorvaneSpawnersModule* AddSpawnersModule(engine::GameObject& masterObject,
                                                               std::int32_t createSpawnerPermissionLevel);

// Where a spawner finds its master and the key it presents there.
struct SpawnerSettings {
  // None: "-hrxMasterIp" and "-hrxMasterPort" (127.0.0.1:5000 without them).
  std::optional<std::string> masterIp;
  std::optional<int> masterPort;
  // Presented (32002) before the spawner registers; the master only lets connections with
  // its game-server level register spawners. Empty: none is presented.
  std::string permissionKey;
};

// The variable that holds a stand-alone spawner's permission key (a secret, so not an
// argument: arguments are visible to every user of the machine). The game servers the
// spawner starts do not get it.
inline constexpr const char* SpawnerKeyVariable = Vessik::MasterServer::SpawnerController::SpawnerKeyVariable;

// Spawner role ("-hrxStartSpawner"), on the first frame: keeps the master connection up
// and registers as a spawner once it is. Game servers are this program itself unless
// "-hrxExe" names another; "-hrxMaxProcesses" and "-hrxMachineIp" set what the master is
// told. The processes end with the spawner.
void StartSpawnerRole(const SpawnerSettings& settings);

}  // namespace korvane
