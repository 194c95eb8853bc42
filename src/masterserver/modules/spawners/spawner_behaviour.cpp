#include "masterserver/modules/spawners/spawner_behaviour.h"

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "masterserver/modules/spawners/hrx_spawners_server.h"
#include "masterserver/modules/spawners/spawner_controller.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/hrx_args.h"

namespace Vessik::MasterServer {

std::shared_ptr<Networking::BaseClientSocket> SpawnerBehaviour::GetConnection() { return Hrx::Connection(); }

std::shared_ptr<HrxSpawnersServer> SpawnerBehaviour::GetSpawnersApi() { return Hrx::Server().Get<HrxSpawnersServer>(); }

void SpawnerBehaviour::Awake() {
  SpawnerBehaviour*& current = instance.Get();
  if (current && current != this) {
    engine::Object::Destroy(gameObject());
    return;
  }
  current = this;
  logger_ = &Networking::LogManager::GetLogger("SpawnerBehaviour");
}

void SpawnerBehaviour::Start() {
  if (instance.Get() != this) return;  // a duplicate, destroyed at the end of this frame
  logger_->logLevel = LogLevel;
  SpawnerController::Logger().logLevel = SpawnControllerLogLevel;
  connection_ = GetConnection();
  if (!connection_) return;
  std::weak_ptr<SpawnerBehaviour*> weak = self_;
  connectionListener_ = connection_->AddConnectionListener([weak] {
    if (auto self = weak.lock()) (*self)->OnConnectedToMaster();
  });
}

void SpawnerBehaviour::OnConnectedToMaster() {
  if (Hrx::Args().IsProvided(HrxArgNames::StartSpawner)) StartSpawner();
}

void SpawnerBehaviour::StartSpawner() {
  if (isSpawnerStarted_) return;
  if (DontDestroyIfStarted) {
    transform()->SetParent(nullptr);
    engine::Object::DontDestroyOnLoad(gameObject());
  }
  isSpawnerStarted_ = true;

  const HrxArgs& args = Hrx::Args();
  SpawnerOptions options;
  options.MaxProcesses = args.IsProvided(HrxArgNames::MaxProcesses) ? args.MaxProcesses : MaxSpawnedProcesses;
  logger_->Info("Registering as a spawner with options: \n" + options.ToString());

  const std::shared_ptr<HrxSpawnersServer> api = GetSpawnersApi();
  if (!api) {
    logger_->Error("Failed to create spawner: no spawners API is installed");
    return;
  }
  std::weak_ptr<SpawnerBehaviour*> weak = self_;
  api->RegisterSpawner(options, [weak](const std::shared_ptr<SpawnerController>& controller,
                                       const HrxSpawnersServer::ErrorText& error) {
    auto self = weak.lock();
    if (!self) return;
    if (!controller) {
      (*self)->logger_->Error("Failed to create spawner: " + error.value_or(HrxSpawnersServer::UnknownError));
      return;
    }
    (*self)->OnRegistered(controller);
  });
}

void SpawnerBehaviour::OnRegistered(const std::shared_ptr<SpawnerController>& controller) {
  spawnerController_ = controller;
  const HrxArgs& args = Hrx::Args();
  DefaultSpawnerConfig& settings = controller->DefaultSpawnerSettings();
  settings.AddWebGlFlag = args.IsProvided(HrxArgNames::WebGl) ? args.WebGl : SpawnWebglServers;
  if (DefaultSpawnInBatchmode && !args.IsProvided(HrxArgNames::DontSpawnInBatchmode)) settings.SpawnInBatchmode = true;
  settings.ExecutablePath =
      args.IsProvided(HrxArgNames::ExecutablePath) ? args.ExecutablePath.value_or("") : DefaultExePath;
  settings.MachineIp = args.IsProvided(HrxArgNames::MachineIp) ? args.MachineIp.value_or("") : DefaultMachineIp;

  std::weak_ptr<SpawnerBehaviour*> weak = self_;
  controller->SetSpawnRequestHandler(
      [weak](const SpawnRequestPacket& packet, const Networking::IncommingMessagePtr& message) {
        if (auto self = weak.lock()) (*self)->HandleSpawnRequest(packet, message);
      });
  controller->SetKillRequestHandler(
      [](std::int32_t spawnId) { SpawnerController::DefaultKillRequestHandler(spawnId); });
  logger_->Info("Spawner successfully created. Id: " + std::to_string(controller->SpawnerId()));
}

void SpawnerBehaviour::HandleSpawnRequest(const SpawnRequestPacket& packet,
                                          const Networking::IncommingMessagePtr& message) {
  if (spawnerController_) spawnerController_->DefaultSpawnRequestHandler(packet, message);
}

void SpawnerBehaviour::OnApplicationQuit() {
  if (KillProcessesWhenSpawnerQuits) SpawnerController::KillAllProcessesSpawned();
}

void SpawnerBehaviour::OnDestroy() {
  if (connection_) connection_->RemoveConnectionListener(connectionListener_);
  if (instance.Get() == this) instance.Get() = nullptr;
}

}  // namespace Vessik::MasterServer

KORVANE_DEFINE_TYPE(Vessik::MasterServer::SpawnerBehaviour)
