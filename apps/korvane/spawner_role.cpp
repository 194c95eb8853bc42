#include "spawner_role.h"

#include <memory>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "masterserver/modules/hrx_security.h"
#include "masterserver/modules/spawners/hrx_spawners_client.h"
#include "masterserver/modules/spawners/hrx_spawners_server.h"
#include "masterserver/modules/spawners/korvane_spawners_module.h"
#include "masterserver/modules/spawners/spawner_behaviour.h"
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
  return module;
}

namespace {

// The framework's spawner, which first presents the deployment's key so that the master
// lets it register.
class KeyedSpawnerBehaviour : public ms::SpawnerBehaviour {
  KORVANE_TYPE(KeyedSpawnerBehaviour, ms::SpawnerBehaviour, "Korvane.KeyedSpawnerBehaviour")

 public:
  std::string permissionKey;

 protected:
  void OnConnectedToMaster() override {
    const auto security = ms::Hrx::Security().Get<ms::HrxSecurity>();
    if (permissionKey.empty() || !security) {
      ms::SpawnerBehaviour::OnConnectedToMaster();
      return;
    }
    engine::Ref<KeyedSpawnerBehaviour> self(this);
    security->RequestPermissionLevel(
        permissionKey, [self](std::optional<std::int32_t> level, const std::optional<std::string>& error) {
          if (!self) return;
          if (!level) {
            engine::Debug::LogError("korvane: the master refused the spawner's key: " + error.value_or("Unknown error"));
            return;
          }
          self->ms::SpawnerBehaviour::OnConnectedToMaster();
        });
  }
};

}  // namespace

void StartSpawnerRole(const SpawnerSettings& settings) {
  engine::GameObject* object = engine::GameObject::Create("Spawner");
  object->SetActive(false);
  auto* connection = object->AddComponent<Vessik::Networking::ConnectionToMaster>();
  connection->ConnectOnStart = true;
  connection->AutoReconnect = true;
  if (settings.masterIp || settings.masterPort) {
    connection->ReadMasterServerAddressFromCmd = false;
    if (settings.masterIp) connection->ServerIp = *settings.masterIp;
    if (settings.masterPort) connection->ServerPort = *settings.masterPort;
  }
  object->AddComponent<KeyedSpawnerBehaviour>()->permissionKey = settings.permissionKey;
  object->SetActive(true);
}

}  // namespace korvane
