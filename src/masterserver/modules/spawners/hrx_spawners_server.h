#pragma once
// The spawner and spawned-process side of spawning. A spawner registers with the master
// and gets a SpawnerController that starts game servers; it hands out their ports (fresh
// ones counting up from PortsStartFrom, released ones first-in first-out before that). A
// spawned game server registers with its spawn id and code and gets a SpawnTaskController
// through which it reports that it is ready.
//
// A request on a connection that is down calls back at once with "Not connected"; a
// refused one with the master's answer translated (SystemTerms), "Unknown error" when the
// answer has no text. Main thread only.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "masterserver/modules/spawners/spawn_packets.h"
#include "masterserver/net/client_socket.h"
#include "masterserver/net/hrx_base_client.h"
#include "masterserver/net/serialization_extensions.h"

namespace Vessik::MasterServer {

class SpawnerController;
class SpawnTaskController;

class HrxSpawnersServer : public Networking::HrxBaseClient, public std::enable_shared_from_this<HrxSpawnersServer> {
 public:
  using ConnectionPtr = std::shared_ptr<Networking::BaseClientSocket>;
  using ErrorText = std::optional<std::string>;
  using RegisterSpawnerCallback =
      std::function<void(const std::shared_ptr<SpawnerController>& controller, const ErrorText& error)>;
  using RegisterSpawnedProcessCallback =
      std::function<void(const std::shared_ptr<SpawnTaskController>& controller, const ErrorText& error)>;
  using SuccessCallback = std::function<void(bool isSuccessful, const ErrorText& error)>;

  static constexpr const char* NotConnected = "Not connected";
  static constexpr const char* UnknownError = "Unknown error";

  // Reads the current world's command line: "-hrxSpawnCode" makes this a spawned process.
  explicit HrxSpawnersServer(ConnectionPtr connection);

  // Gives the current world's facade an HrxSpawnersServer: Hrx::Server().Get<HrxSpawnersServer>().
  static void Install();

  std::int32_t PortsStartFrom = 1500;
  bool IsSpawnedProccess() const { return isSpawnedProccess_; }
  // Whether this process is a spawned game server: the installed module's answer, else the
  // world's command line ("-hrxSpawnCode"). Asking makes no facade.
  static bool IsSpawnedProcess();

  engine::Event<const std::shared_ptr<SpawnerController>&>& SpawnerRegistered() { return spawnerRegistered_; }

  // ---- spawner side
  void RegisterSpawner(const SpawnerOptions& options, RegisterSpawnerCallback callback);
  void RegisterSpawner(const SpawnerOptions& options, RegisterSpawnerCallback callback,
                       const ConnectionPtr& connection);
  std::shared_ptr<SpawnerController> GetController(std::int32_t spawnerId) const;
  std::vector<std::shared_ptr<SpawnerController>> GetLocallyCreatedSpawners() const;
  // 32017 and 32018 without waiting for an answer; nothing is sent while disconnected.
  void NotifyProcessStarted(std::int32_t spawnId, std::int32_t processId, const std::string& cmdArgs,
                            const ConnectionPtr& connection);
  void NotifyProcessKilled(std::int32_t spawnId, const ConnectionPtr& connection);
  // A released port when one is queued, else the next fresh one.
  std::int32_t GetAvailablePort();
  void ReleasePort(std::int32_t port);

  // ---- spawned-process side
  void RegisterSpawnedProcess(std::int32_t spawnId, const std::string& spawnCode,
                              RegisterSpawnedProcessCallback callback);
  void RegisterSpawnedProcess(std::int32_t spawnId, const std::string& spawnCode,
                              RegisterSpawnedProcessCallback callback, const ConnectionPtr& connection);
  // With an empty map.
  void FinalizeSpawnedProcess(std::int32_t spawnId, SuccessCallback callback);
  void FinalizeSpawnedProcess(std::int32_t spawnId, const Networking::StringMap& finalizationData,
                              SuccessCallback callback);
  void FinalizeSpawnedProcess(std::int32_t spawnId, const Networking::StringMap& finalizationData,
                              SuccessCallback callback, const ConnectionPtr& connection);

 private:
  std::map<std::int32_t, std::shared_ptr<SpawnerController>> spawners_;
  std::deque<std::int32_t> releasedPorts_;
  std::int32_t lastPortTaken_ = -1;
  bool isSpawnedProccess_ = false;
  engine::Event<const std::shared_ptr<SpawnerController>&> spawnerRegistered_;
};

// The spawned game server's handle of its spawn task.
class SpawnTaskController {
 public:
  using ConnectionPtr = HrxSpawnersServer::ConnectionPtr;

  SpawnTaskController(std::int32_t spawnId, Networking::StringMap properties, ConnectionPtr connection,
                      std::weak_ptr<HrxSpawnersServer> api);

  std::int32_t SpawnId() const { return spawnId_; }
  // The options of the spawn request that started this process.
  const Networking::StringMap& Properties() const { return properties_; }

  // Tells the master the game server is ready; the forms without a callback ignore the verdict.
  void FinalizeTask();
  void FinalizeTask(const Networking::StringMap& finalizationData);
  void FinalizeTask(const Networking::StringMap& finalizationData, HrxSpawnersServer::SuccessCallback callback);

 private:
  const std::int32_t spawnId_;
  const Networking::StringMap properties_;
  const ConnectionPtr connection_;
  const std::weak_ptr<HrxSpawnersServer> api_;
};

}  // namespace Vessik::MasterServer
