/*
 * Adds permission levels and locally configured start values to the master library's spawner. On
 * the master, Awake subscribes to registrations and SpawnedProcessRegistered raises the level of
 * the peer. On a spawner, OnConnectedToMaster may first present a key, and StartSpawner fills the
 * base's settings before handing over to it. Separate command-line arguments select the two roles.
 */
#include "gameserver/hosting/spawner_behaviour.h"

#include <algorithm>

#include "engine/core/debug.h"
#include "gameserver/hosting/server_utility.h"
#include "masterserver/modules/hrx_security.h"
#include "masterserver/modules/peer_security_extension.h"
#include "masterserver/modules/spawners/spawner_controller.h"
#include "masterserver/net/hrx.h"

namespace QeHrx {

namespace ms = Vessik::MasterServer;

SpawnerBehaviour* SpawnerBehaviour::Instance() {
  // Gives null both when the base has no instance and when its instance is of another type.
  return dynamic_cast<SpawnerBehaviour*>(ms::SpawnerBehaviour::Instance());
}

void SpawnerBehaviour::Awake() {
  ms::SpawnerBehaviour::Awake();
  if (ms::SpawnerBehaviour::Instance() != this) return;  // a duplicate, destroyed at the end of this frame
  if (!ms::Hrx::Args().IsProvided(ms::HrxArgNames::StartMaster) || !spawnersModule) return;
  // The handler holds a reference that tests false once this object is gone, so a late event does
  // nothing.
  engine::Ref<SpawnerBehaviour> self(this);
  registeredToken_ = spawnersModule->SpawnedProcessRegistered().Subscribe(
      [self](const ms::SpawnersModule::TaskPtr& task, Vessik::Networking::IPeer& peer) {
        if (self) self->SpawnedProcessRegistered(task, peer);
      });
}

void SpawnerBehaviour::OnDestroy() {
  if (spawnersModule) spawnersModule->SpawnedProcessRegistered().Unsubscribe(registeredToken_);
  ms::SpawnerBehaviour::OnDestroy();
}

// The configured level is capped: 5 with a maximum of 3 grants 3.
std::int32_t SpawnerBehaviour::GrantedPermissionLevel() const {
  return std::min(spawnedProcessPermissionLevel, maxSpawnedProcessPermissionLevel);
}

void SpawnerBehaviour::SpawnedProcessRegistered(const ms::SpawnersModule::TaskPtr&, Vessik::Networking::IPeer& peer) {
  // A peer that has no security extension yet gets one here, since the level is stored in it.
  auto security = peer.GetExtension<ms::PeerSecurityExtension>();
  if (!security) security = peer.AddExtension(std::make_shared<ms::PeerSecurityExtension>());
  // A key the process presented may have given it more already; registering never lowers it.
  security->PermissionLevel = std::max(security->PermissionLevel, GrantedPermissionLevel());
}

void SpawnerBehaviour::OnConnectedToMaster() {
  if (!ms::Hrx::Args().IsProvided(ms::HrxArgNames::StartSpawner)) return;
  const auto security = ms::Hrx::Security().Get<ms::HrxSecurity>();
  // With no key to present, or no security module to present it through, the base continues at
  // once and no level is requested.
  if (permissionKey.empty() || !security) {
    ms::SpawnerBehaviour::OnConnectedToMaster();
    return;
  }
  engine::Ref<SpawnerBehaviour> self(this);
  // The base's step waits for the master's reply. A refusal is logged and ends the sequence, so
  // the base never hears of this connection.
  security->RequestPermissionLevel(
      permissionKey, [self](std::optional<std::int32_t> level, const std::optional<std::string>& error) {
        if (!self) return;
        if (!level) {
          engine::Debug::LogError("The master refused the spawner's key: " + error.value_or("Unknown error"));
          return;
        }
        self->ms::SpawnerBehaviour::OnConnectedToMaster();
      });
}

void SpawnerBehaviour::StartSpawner() {
  // A repeated call leaves here, before it can overwrite settings or repeat the blocking address
  // lookup.
  if (IsSpawnerStarted()) return;
  const ms::HrxArgs& args = ms::Hrx::Args();
  MaxSpawnedProcesses = maxProcesses;
  SpawnWebglServers = spawnWebGlServer;
  DefaultSpawnInBatchmode = spawnInBatchmode;
  DefaultExePath = executablePath;
  // When the argument is given, no lookup is made and DefaultMachineIp is left as it stands.
  // Otherwise a failed lookup gives up before the base's start, so no spawner is created without
  // an address.
  if (!args.IsProvided(ms::HrxArgNames::MachineIp)) {
    const auto address = Korvane::ServerUtility::TryGetMachinePublicIP();
    if (!address) {
      engine::Debug::LogError("Failed to create spawner: the machine has no known public address");
      return;
    }
    DefaultMachineIp = *address;
  }
  ms::SpawnerBehaviour::StartSpawner();
}

}  // namespace QeHrx

KORVANE_DEFINE_TYPE(QeHrx::SpawnerBehaviour)
