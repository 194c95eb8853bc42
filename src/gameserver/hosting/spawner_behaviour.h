#pragma once
// The game's spawner component, for the spawner host and the master alike.
//
// On a spawner host ("-hrxStartSpawner") it registers the machine with the master through
// the framework's spawner (see masterserver/modules/spawners/spawner_behaviour.h), first
// presenting the deployment's key when it has one, with the game's defaults: up to 25
// processes, batch mode and silent crashes on, and the machine address from "-hrxMachineIp"
// or else the public-address lookup (ServerUtility).
//
// On the master ("-hrxStartMaster") it gives each game server that registers as a spawned
// process the permission level `spawnedProcessPermissionLevel`, bounded by
// `maxSpawnedProcessPermissionLevel`: the master grants a spawned process its rights through
// its spawn (its own rooms, their players), and a level must not reach further than that.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "masterserver/modules/spawners/spawner_behaviour.h"
#include "masterserver/modules/spawners/spawners_module.h"

namespace QeHrx {

class SpawnerBehaviour : public Vessik::MasterServer::SpawnerBehaviour {
  KORVANE_DECLARE_TYPE(SpawnerBehaviour, Vessik::MasterServer::SpawnerBehaviour, "QeHrx.SpawnerBehaviour")

 public:
  engine::Ref<Vessik::MasterServer::SpawnersModule> spawnersModule;
  std::int32_t spawnedProcessPermissionLevel = 100;
  // The master sets it just below the first level that guards anything.
  std::int32_t maxSpawnedProcessPermissionLevel = 0;
  std::int32_t maxProcesses = 25;
  bool spawnWebGlServer = false;
  bool spawnInBatchmode = true;
  bool silentCrash = true;
  std::string executablePath = "./GameServer.exe";
  bool autoStartInEditor = true;
  // Presented to the master before the spawner registers; empty: none.
  std::string permissionKey;

  static void DeclareFields(engine::Fields<SpawnerBehaviour>& f) {
    f.Field("spawnersModule", &SpawnerBehaviour::spawnersModule)
        .Field("spawnedProcessPermissionLevel", &SpawnerBehaviour::spawnedProcessPermissionLevel)
        .Field("maxProcesses", &SpawnerBehaviour::maxProcesses)
        .Field("spawnWebGlServer", &SpawnerBehaviour::spawnWebGlServer)
        .Field("spawnInBatchmode", &SpawnerBehaviour::spawnInBatchmode)
        .Field("silentCrash", &SpawnerBehaviour::silentCrash)
        .Field("executablePath", &SpawnerBehaviour::executablePath)
        .Field("autoStartInEditor", &SpawnerBehaviour::autoStartInEditor);
  }

  static SpawnerBehaviour* Instance();

  void StartSpawner() override;
  // On the master: the level of a game server that registered for `task`.
  void SpawnedProcessRegistered(const Vessik::MasterServer::SpawnersModule::TaskPtr& task,
                                Vessik::Networking::IPeer& peer);
  // The level a spawned process gets.
  std::int32_t GrantedPermissionLevel() const;

 protected:
  void Awake() override;
  void OnDestroy() override;
  void OnConnectedToMaster() override;

 private:
  engine::EventToken registeredToken_;
};

}  // namespace QeHrx
