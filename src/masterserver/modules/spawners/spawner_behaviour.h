#pragma once
// The component that makes a process a spawner: once the master connection is up and the
// command line holds "-hrxStartSpawner", it registers with the master and sets up the
// spawner controller it gets back (executable, machine address, batch mode), so that the
// master can start game servers on this machine. When the program quits it kills the
// processes it started.
//
// One per world: a second one destroys its own object. The settings come with the object:
// set them before it first becomes active.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/world_local.h"
#include "masterserver/modules/spawners/spawn_packets.h"
#include "masterserver/net/client_socket.h"
#include "masterserver/net/help_box.h"
#include "masterserver/net/incomming_message.h"
#include "masterserver/net/logging.h"

namespace Vessik::MasterServer {

class HrxSpawnersServer;
class SpawnerController;

class SpawnerBehaviour : public engine::Behaviour {
  KORVANE_DECLARE_TYPE(SpawnerBehaviour, engine::Behaviour, "Vessik.MasterServer.SpawnerBehaviour")

 public:
  Networking::HelpBox header{"This creates and registers a spawner, which can spawn game servers and other processes",
                             Networking::HelpBoxType::Info};
  Networking::HelpBox warning{"It will start ONLY if '-hrxStartSpawner' argument is found, or if StartSpawner() is "
                              "called manually from your scripts",
                              Networking::HelpBoxType::Warning};

  Networking::LogLevel LogLevel = Networking::LogLevel::Info;
  Networking::LogLevel SpawnControllerLogLevel = Networking::LogLevel::Warn;
  std::string DefaultMachineIp = "127.0.0.1";
  // Empty: the spawner's own executable.
  std::string DefaultExePath;
  bool DefaultSpawnInBatchmode = false;
  std::int32_t MaxSpawnedProcesses = 5;
  bool SpawnWebglServers = false;
  bool DontDestroyIfStarted = true;
  bool KillProcessesWhenSpawnerQuits = true;
  // Editor-only settings: this build never runs inside the editor.
  bool AutoStartInEditor = true;
  bool OverrideExePathInEditor = true;
  std::string ExePathFromEditor = "C:/Please set your own path";

  static void DeclareFields(engine::Fields<SpawnerBehaviour>& f) {
    f.Field("DefaultMachineIp", &SpawnerBehaviour::DefaultMachineIp)
        .Field("DefaultExePath", &SpawnerBehaviour::DefaultExePath)
        .Field("DefaultSpawnInBatchmode", &SpawnerBehaviour::DefaultSpawnInBatchmode)
        .Field("MaxSpawnedProcesses", &SpawnerBehaviour::MaxSpawnedProcesses)
        .Field("SpawnWebglServers", &SpawnerBehaviour::SpawnWebglServers)
        .Field("DontDestroyIfStarted", &SpawnerBehaviour::DontDestroyIfStarted)
        .Field("KillProcessesWhenSpawnerQuits", &SpawnerBehaviour::KillProcessesWhenSpawnerQuits);
  }

  static SpawnerBehaviour* Instance() { return instance.Get(); }

  bool IsSpawnerStarted() const { return isSpawnerStarted_; }
  // The controller the master's answer gave; null until then.
  const std::shared_ptr<SpawnerController>& Controller() const { return spawnerController_; }

  // Registers with the master once; later calls do nothing.
  virtual void StartSpawner();
  virtual void HandleSpawnRequest(const SpawnRequestPacket& packet, const Networking::IncommingMessagePtr& message);
  // The master connection (the framework's).
  virtual std::shared_ptr<Networking::BaseClientSocket> GetConnection();
  // The spawners API the registration goes through (the framework's).
  virtual std::shared_ptr<HrxSpawnersServer> GetSpawnersApi();

 protected:
  void Awake() override;
  void Start() override;
  void OnApplicationQuit() override;
  void OnDestroy() override;
  virtual void OnConnectedToMaster();

 private:
  void OnRegistered(const std::shared_ptr<SpawnerController>& controller);

  static inline engine::WorldLocal<SpawnerBehaviour*> instance;

  Networking::WqLogger* logger_ = nullptr;
  std::shared_ptr<Networking::BaseClientSocket> connection_;
  engine::EventToken connectionListener_;
  bool isSpawnerStarted_ = false;
  std::shared_ptr<SpawnerController> spawnerController_;
  // Lets an answer that arrives after the component is gone do nothing.
  std::shared_ptr<SpawnerBehaviour*> self_ = std::make_shared<SpawnerBehaviour*>(this);
};

}  // namespace Vessik::MasterServer
