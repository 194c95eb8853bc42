#include "masterserver/modules/spawners/hrx_spawners_client.h"

#include <exception>
#include <utility>

#include "masterserver/modules/spawners/spawn_packets.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/incomming_message.h"
#include "masterserver/net/logging.h"
#include "masterserver/net/refusal_text.h"

namespace Vessik::MasterServer {

using Networking::HrxOpCodes;
using Networking::IncommingMessagePtr;
using Networking::ResponseStatus;
using Networking::StringMap;

HrxSpawnersClient::HrxSpawnersClient(ConnectionPtr connection) : HrxBaseClient(std::move(connection)) {}

void HrxSpawnersClient::Install() {
  Hrx::Install<HrxSpawnersClient>(HrxModulePlace::Client);
}

void HrxSpawnersClient::RequestSpawn(const StringMap& options, const std::string& region,
                                     SpawnRequestCallback callback) {
  RequestSpawn(options, region, std::move(callback), Connection());
}

void HrxSpawnersClient::RequestSpawn(const StringMap& options, const std::string& region,
                                     SpawnRequestCallback callback, const ConnectionPtr& connection) {
  if (!connection || !connection->IsConnected()) {
    callback(nullptr, NotConnected);
    return;
  }
  ClientsSpawnRequestPacket packet;
  packet.Region = region;
  packet.Options = options;
  std::weak_ptr<HrxSpawnersClient> weak = weak_from_this();
  connection->SendMessage(
      HrxOpCodes::ClientsSpawnRequest, packet,
      [weak, connection, options, callback = std::move(callback)](ResponseStatus status,
                                                                  const IncommingMessagePtr& response) {
        if (auto refusal = Networking::Refusal(status, response)) return callback(nullptr, *refusal);
        // A Success without a whole spawn id names no spawn to follow.
        if (response->AsBytes().size() < 4) {
          callback(nullptr, std::string(UnknownError));
          return;
        }
        auto self = weak.lock();
        if (!self) return;
        const std::int32_t spawnId = response->AsInt();
        auto controller = std::make_shared<SpawnRequestController>(spawnId, connection, options, weak);
        self->requests_[spawnId] = controller;
        // One handler per connection serves every spawn this client requested on it.
        connection->SetHandler(HrxOpCodes::SpawnRequestStatusChange, [weak](const IncommingMessagePtr& message) {
          if (auto client = weak.lock()) client->OnStatusUpdate(message);
        });
        callback(controller, std::nullopt);
      });
}

void HrxSpawnersClient::OnStatusUpdate(const IncommingMessagePtr& message) {
  SpawnStatusUpdatePacket update;
  try {
    message->Deserialize(update);
  } catch (const std::exception&) {
    return;
  }
  if (auto controller = GetRequestController(update.SpawnId)) controller->OnStatusUpdate(update.Status);
}

void HrxSpawnersClient::AbortSpawn(std::int32_t spawnId) {
  AbortSpawn(spawnId, [](bool isSuccessful, const ErrorText& error) {
    if (!isSuccessful) Networking::Logs::Error(error.value_or(UnknownError));
  });
}

void HrxSpawnersClient::AbortSpawn(std::int32_t spawnId, AbortSpawnCallback callback) {
  AbortSpawn(spawnId, std::move(callback), Connection());
}

void HrxSpawnersClient::AbortSpawn(std::int32_t spawnId, AbortSpawnCallback callback,
                                   const ConnectionPtr& connection) {
  if (!connection || !connection->IsConnected()) {
    callback(false, NotConnected);
    return;
  }
  connection->SendMessage(HrxOpCodes::AbortSpawnRequest, spawnId,
                          Networking::ReportingTo(std::move(callback)));
}

void HrxSpawnersClient::GetFinalizationData(std::int32_t spawnId, FinalizationDataCallback callback) {
  GetFinalizationData(spawnId, std::move(callback), Connection());
}

void HrxSpawnersClient::GetFinalizationData(std::int32_t spawnId, FinalizationDataCallback callback,
                                            const ConnectionPtr& connection) {
  if (!connection || !connection->IsConnected()) {
    callback(nullptr, NotConnected);
    return;
  }
  connection->SendMessage(
      HrxOpCodes::GetSpawnFinalizationData, spawnId,
      [callback = std::move(callback)](ResponseStatus status, const IncommingMessagePtr& response) {
        if (auto refusal = Networking::Refusal(status, response)) return callback(nullptr, *refusal);
        StringMap data;
        try {
          Networking::SerializationExtensions::FromBytes(data, response->AsBytes());
        } catch (const std::exception&) {
          callback(nullptr, std::string(UnknownError));
          return;
        }
        callback(&data, std::nullopt);
      });
}

std::shared_ptr<SpawnRequestController> HrxSpawnersClient::GetRequestController(std::int32_t spawnId) const {
  auto it = requests_.find(spawnId);
  return it == requests_.end() ? nullptr : it->second;
}

// ---- SpawnRequestController

SpawnRequestController::SpawnRequestController(std::int32_t spawnId, ConnectionPtr connection,
                                               StringMap spawnOptions, std::weak_ptr<HrxSpawnersClient> client)
    : spawnId_(spawnId),
      connection_(std::move(connection)),
      spawnOptions_(std::move(spawnOptions)),
      client_(std::move(client)) {}

void SpawnRequestController::OnStatusUpdate(SpawnStatus status) {
  status_ = status;
  statusChanged_.Invoke(status);
}

void SpawnRequestController::Abort() {
  Abort([](bool, const HrxSpawnersClient::ErrorText&) {});
}

void SpawnRequestController::Abort(HrxSpawnersClient::AbortSpawnCallback handler) {
  if (auto client = client_.lock()) {
    client->AbortSpawn(spawnId_, std::move(handler), connection_);
  } else {
    handler(false, std::string(HrxSpawnersClient::NotConnected));
  }
}

void SpawnRequestController::GetFinalizationData(HrxSpawnersClient::FinalizationDataCallback handler) {
  if (auto client = client_.lock()) {
    client->GetFinalizationData(spawnId_, std::move(handler));
  } else {
    handler(nullptr, std::string(HrxSpawnersClient::NotConnected));
  }
}

void SpawnRequestController::GetCompletionData(HrxSpawnersClient::FinalizationDataCallback handler) {
  if (auto client = client_.lock()) {
    client->GetFinalizationData(spawnId_, std::move(handler), connection_);
  } else {
    handler(nullptr, std::string(HrxSpawnersClient::NotConnected));
  }
}

}  // namespace Vessik::MasterServer
