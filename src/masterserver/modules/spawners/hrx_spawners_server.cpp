#include "masterserver/modules/spawners/hrx_spawners_server.h"

#include <exception>
#include <utility>

#include "masterserver/modules/spawners/spawner_controller.h"
#include "masterserver/net/hrx_args.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/hrx_op_codes.h"
#include "masterserver/net/incomming_message.h"
#include "masterserver/net/refusal_text.h"

namespace Vessik::MasterServer {

using Networking::HrxOpCodes;
using Networking::IncommingMessagePtr;
using Networking::ResponseStatus;
using Networking::StringMap;

namespace {

bool IsUp(const HrxSpawnersServer::ConnectionPtr& connection) { return connection && connection->IsConnected(); }
}  // namespace

HrxSpawnersServer::HrxSpawnersServer(ConnectionPtr connection)
    : HrxBaseClient(std::move(connection)), isSpawnedProccess_(HrxArgs().IsProvided(HrxArgNames::SpawnCode)) {}

bool HrxSpawnersServer::IsSpawnedProcess() {
  if (Hrx::Exists()) {
    if (auto api = Hrx::Server().Get<HrxSpawnersServer>()) return api->IsSpawnedProccess();
  }
  return HrxArgs().IsProvided(HrxArgNames::SpawnCode);
}

void HrxSpawnersServer::Install() {
  Hrx::Install<HrxSpawnersServer>(HrxModulePlace::Server);
}

// ---- spawner side

void HrxSpawnersServer::RegisterSpawner(const SpawnerOptions& options, RegisterSpawnerCallback callback) {
  RegisterSpawner(options, std::move(callback), Connection());
}

void HrxSpawnersServer::RegisterSpawner(const SpawnerOptions& options, RegisterSpawnerCallback callback,
                                        const ConnectionPtr& connection) {
  if (!IsUp(connection)) {
    callback(nullptr, NotConnected);
    return;
  }
  std::weak_ptr<HrxSpawnersServer> weak = weak_from_this();
  connection->SendMessage(
      HrxOpCodes::RegisterSpawner, options,
      [weak, connection, options, callback = std::move(callback)](ResponseStatus status,
                                                                  const IncommingMessagePtr& response) {
        if (auto refusal = Networking::Refusal(status, response)) return callback(nullptr, *refusal);
        // A Success without a whole spawner id registers nothing.
        if (response->AsBytes().size() < 4) {
          callback(nullptr, std::string(UnknownError));
          return;
        }
        auto self = weak.lock();
        if (!self) return;
        const std::int32_t spawnerId = response->AsInt();
        auto controller = std::make_shared<SpawnerController>(spawnerId, connection, options, weak);
        self->spawners_[spawnerId] = controller;
        callback(controller, std::nullopt);
        self->spawnerRegistered_.Invoke(controller);
      });
}

std::shared_ptr<SpawnerController> HrxSpawnersServer::GetController(std::int32_t spawnerId) const {
  auto it = spawners_.find(spawnerId);
  return it == spawners_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<SpawnerController>> HrxSpawnersServer::GetLocallyCreatedSpawners() const {
  std::vector<std::shared_ptr<SpawnerController>> controllers;
  for (const auto& [id, controller] : spawners_) controllers.push_back(controller);
  return controllers;
}

void HrxSpawnersServer::NotifyProcessStarted(std::int32_t spawnId, std::int32_t processId,
                                             const std::string& cmdArgs, const ConnectionPtr& connection) {
  if (!IsUp(connection)) return;
  SpawnedProcessStartedPacket packet;
  packet.SpawnId = spawnId;
  packet.ProcessId = processId;
  packet.CmdArgs = cmdArgs;
  connection->SendMessage(HrxOpCodes::ProcessStarted, packet);
}

void HrxSpawnersServer::NotifyProcessKilled(std::int32_t spawnId, const ConnectionPtr& connection) {
  if (!IsUp(connection)) return;
  connection->SendMessage(HrxOpCodes::ProcessKilled, spawnId);
}

std::int32_t HrxSpawnersServer::GetAvailablePort() {
  if (!releasedPorts_.empty()) {
    const std::int32_t port = releasedPorts_.front();
    releasedPorts_.pop_front();
    return port;
  }
  lastPortTaken_ = lastPortTaken_ < 0 ? PortsStartFrom : lastPortTaken_ + 1;
  return lastPortTaken_;
}

void HrxSpawnersServer::ReleasePort(std::int32_t port) { releasedPorts_.push_back(port); }

// ---- spawned-process side

void HrxSpawnersServer::RegisterSpawnedProcess(std::int32_t spawnId, const std::string& spawnCode,
                                               RegisterSpawnedProcessCallback callback) {
  RegisterSpawnedProcess(spawnId, spawnCode, std::move(callback), Connection());
}

void HrxSpawnersServer::RegisterSpawnedProcess(std::int32_t spawnId, const std::string& spawnCode,
                                               RegisterSpawnedProcessCallback callback,
                                               const ConnectionPtr& connection) {
  if (!IsUp(connection)) {
    callback(nullptr, NotConnected);
    return;
  }
  RegisterSpawnedProcessPacket packet;
  packet.SpawnId = spawnId;
  packet.SpawnCode = spawnCode;
  std::weak_ptr<HrxSpawnersServer> weak = weak_from_this();
  connection->SendMessage(
      HrxOpCodes::RegisterSpawnedProcess, packet,
      [weak, spawnId, connection, callback = std::move(callback)](ResponseStatus status,
                                                                  const IncommingMessagePtr& response) {
        if (auto refusal = Networking::Refusal(status, response)) return callback(nullptr, *refusal);
        StringMap properties;
        try {
          Networking::SerializationExtensions::FromBytes(properties, response->AsBytes());
        } catch (const std::exception&) {
          callback(nullptr, std::string(UnknownError));
          return;
        }
        callback(std::make_shared<SpawnTaskController>(spawnId, std::move(properties), connection, weak),
                 std::nullopt);
      });
}

void HrxSpawnersServer::FinalizeSpawnedProcess(std::int32_t spawnId, SuccessCallback callback) {
  FinalizeSpawnedProcess(spawnId, StringMap{}, std::move(callback), Connection());
}

void HrxSpawnersServer::FinalizeSpawnedProcess(std::int32_t spawnId, const StringMap& finalizationData,
                                               SuccessCallback callback) {
  FinalizeSpawnedProcess(spawnId, finalizationData, std::move(callback), Connection());
}

void HrxSpawnersServer::FinalizeSpawnedProcess(std::int32_t spawnId, const StringMap& finalizationData,
                                               SuccessCallback callback, const ConnectionPtr& connection) {
  if (!IsUp(connection)) {
    callback(false, NotConnected);
    return;
  }
  SpawnFinalizationPacket packet;
  packet.SpawnId = spawnId;
  packet.FinalizationData = finalizationData;
  connection->SendMessage(HrxOpCodes::CompleteSpawnProcess, packet,
                          Networking::ReportingTo(std::move(callback)));
}

// ---- SpawnTaskController

SpawnTaskController::SpawnTaskController(std::int32_t spawnId, StringMap properties, ConnectionPtr connection,
                                         std::weak_ptr<HrxSpawnersServer> api)
    : spawnId_(spawnId), properties_(std::move(properties)), connection_(std::move(connection)), api_(std::move(api)) {}

void SpawnTaskController::FinalizeTask() { FinalizeTask(StringMap{}); }

void SpawnTaskController::FinalizeTask(const StringMap& finalizationData) {
  FinalizeTask(finalizationData, [](bool, const HrxSpawnersServer::ErrorText&) {});
}

void SpawnTaskController::FinalizeTask(const StringMap& finalizationData,
                                       HrxSpawnersServer::SuccessCallback callback) {
  if (auto api = api_.lock()) {
    api->FinalizeSpawnedProcess(spawnId_, finalizationData, std::move(callback), connection_);
  } else {
    callback(false, std::string(HrxSpawnersServer::NotConnected));
  }
}

}  // namespace Vessik::MasterServer
