/*
 * Wires the spawner into either role. On a master it adds the spawners module and a spawner
 * component that share one permission level; in the spawner role it loads the settings, then
 * builds a connection to the master and starts or reuses the spawner component. The facade's APIs
 * need to be installed before the spawner role starts, or the port setting is skipped.
 */
#include "spawner_role.h"

#include <memory>
#include <string>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "gameserver/hosting/game_server_settings.h"
#include "gameserver/network/server_quit.h"
#include "gameserver/hosting/spawner_behaviour.h"
#include "masterserver/modules/hrx_security.h"
#include "masterserver/modules/spawners/hrx_spawners_client.h"
#include "masterserver/modules/spawners/hrx_spawners_server.h"
#include "masterserver/modules/spawners/korvane_spawners_module.h"
#include "masterserver/net/connection_to_master.h"
#include "masterserver/net/hrx.h"

namespace korvane {

namespace ms = Vessik::MasterServer;

void InstallSpawnerApis() {
  ms::HrxSpawnersClient::Install();
  ms::HrxSpawnersServer::Install();
}

ms::KorvaneSpawnersModule* AddSpawnersModule(engine::GameObject& masterObject,
                                             std::int32_t createSpawnerPermissionLevel) {
  auto* module = masterObject.AddComponent<ms::KorvaneSpawnersModule>();
  module->CreateSpawnerPermissionLevel = createSpawnerPermissionLevel;
  // The game's spawner component gives registering game servers their level; below the
  // game-server level, which guards everything a level opens on this master.
  auto* spawner = masterObject.AddComponent<QeHrx::SpawnerBehaviour>();
  spawner->spawnersModule = module;
  // One below the level needed to register a spawner: with 50 required, a spawned process gets at
  // most 49 and cannot register spawners itself.
  spawner->maxSpawnedProcessPermissionLevel = createSpawnerPermissionLevel - 1;
  return module;
}

void StartSpawnerRole(const SpawnerSettings& settings) {
  std::string error;
  // Loaded before anything is created, since the first port comes from these settings; on failure
  // no spawner object is left behind.
  if (!Korvane::GameServerSettings::LoadCurrent(error)) {
    Korvane::ServerQuit::Fail("korvane: spawner: settings: " + error);
    return;
  }
  if (const auto api = ms::Hrx::Server().Get<ms::HrxSpawnersServer>()) {
    api->PortsStartFrom = Korvane::GameServerSettings::Current().portsStartFrom;
  }
  engine::GameObject* object = engine::GameObject::Create("Spawner");
  // Kept inactive while the fields are filled in, so the components do not start with their
  // defaults.
  object->SetActive(false);
  auto* connection = object->AddComponent<Vessik::Networking::ConnectionToMaster>();
  connection->ConnectOnStart = true;
  connection->AutoReconnect = true;
  if (settings.masterIp || settings.masterPort) {
    // Either value turns off the command-line address for both, so giving just the port leaves the
    // host at the component's own value.
    connection->ReadMasterServerAddressFromCmd = false;
    if (settings.masterIp) connection->ServerIp = *settings.masterIp;
    if (settings.masterPort) connection->ServerPort = *settings.masterPort;
  }
  // Beside a master the component exists already, on the master's object.
  QeHrx::SpawnerBehaviour* spawner = QeHrx::SpawnerBehaviour::Instance();
  if (!spawner) spawner = object->AddComponent<QeHrx::SpawnerBehaviour>();
  // Set on a reused component too, so a spawner beside a master presents this key as well.
  spawner->permissionKey = settings.permissionKey;
  // This program is its own game server unless "-hrxExe" names another.
  spawner->executablePath.clear();
  object->SetActive(true);
}

}  // namespace korvane
