#pragma once
// The client side of spawning: asks the master for a game server, follows the spawn's
// status pushes through a SpawnRequestController, aborts it and fetches what the game
// server reported when it became ready (its room id, say).
//
// Every operation has a form on the module's own connection and one on a given connection.
// A request on a connection that is down calls back at once with "Not connected"; a
// refused one with the master's answer translated (SystemTerms), "Unknown error" when the
// answer has no text. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "masterserver/modules/spawners/spawn_status.h"
#include "masterserver/net/client_socket.h"
#include "masterserver/net/hrx_base_client.h"
#include "masterserver/net/serialization_extensions.h"

namespace Vessik::MasterServer {

class SpawnRequestController;

class HrxSpawnersClient : public Networking::HrxBaseClient, public std::enable_shared_from_this<HrxSpawnersClient> {
 public:
  using ConnectionPtr = std::shared_ptr<Networking::BaseClientSocket>;
  using ErrorText = std::optional<std::string>;
  using SpawnRequestCallback =
      std::function<void(const std::shared_ptr<SpawnRequestController>& controller, const ErrorText& error)>;
  using AbortSpawnCallback = std::function<void(bool isSuccessful, const ErrorText& error)>;
  // `data` is null on failure.
  using FinalizationDataCallback = std::function<void(const Networking::StringMap* data, const ErrorText& error)>;

  static constexpr const char* NotConnected = "Not connected";
  static constexpr const char* UnknownError = "Unknown error";

  explicit HrxSpawnersClient(ConnectionPtr connection);

  // Gives the current world's facade an HrxSpawnersClient: Hrx::Client().Get<HrxSpawnersClient>().
  static void Install();

  void RequestSpawn(const Networking::StringMap& options, const std::string& region, SpawnRequestCallback callback);
  void RequestSpawn(const Networking::StringMap& options, const std::string& region, SpawnRequestCallback callback,
                    const ConnectionPtr& connection);
  // Logs the error when the abort fails.
  void AbortSpawn(std::int32_t spawnId);
  void AbortSpawn(std::int32_t spawnId, AbortSpawnCallback callback);
  void AbortSpawn(std::int32_t spawnId, AbortSpawnCallback callback, const ConnectionPtr& connection);
  void GetFinalizationData(std::int32_t spawnId, FinalizationDataCallback callback);
  void GetFinalizationData(std::int32_t spawnId, FinalizationDataCallback callback, const ConnectionPtr& connection);

  // The controller of a spawn requested through this client; null for any other id.
  std::shared_ptr<SpawnRequestController> GetRequestController(std::int32_t spawnId) const;

 private:
  void OnStatusUpdate(const Networking::IncommingMessagePtr& message);

  std::map<std::int32_t, std::shared_ptr<SpawnRequestController>> requests_;
};

// A spawn this process asked for, as the requester follows it.
class SpawnRequestController {
 public:
  using ConnectionPtr = HrxSpawnersClient::ConnectionPtr;

  SpawnRequestController(std::int32_t spawnId, ConnectionPtr connection, Networking::StringMap spawnOptions,
                         std::weak_ptr<HrxSpawnersClient> client);

  std::int32_t SpawnId() const { return spawnId_; }
  const ConnectionPtr& Connection() const { return connection_; }
  const Networking::StringMap& SpawnOptions() const { return spawnOptions_; }
  // The last status pushed by the master.
  SpawnStatus Status() const { return status_; }
  engine::Event<SpawnStatus>& StatusChanged() { return statusChanged_; }

  // Called by the client when the master pushes a status.
  void OnStatusUpdate(SpawnStatus status);

  // Sends the abort and ignores the answer.
  void Abort();
  void Abort(HrxSpawnersClient::AbortSpawnCallback handler);
  // On the client's own connection.
  void GetFinalizationData(HrxSpawnersClient::FinalizationDataCallback handler);
  // On this controller's connection.
  void GetCompletionData(HrxSpawnersClient::FinalizationDataCallback handler);

 private:
  const std::int32_t spawnId_;
  const ConnectionPtr connection_;
  const Networking::StringMap spawnOptions_;
  const std::weak_ptr<HrxSpawnersClient> client_;
  SpawnStatus status_ = SpawnStatus::None;
  engine::Event<SpawnStatus> statusChanged_;
};

}  // namespace Vessik::MasterServer
