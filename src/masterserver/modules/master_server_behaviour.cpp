/*
 * Runs the master as a single claimed instance: Awake claims the world's slot, Start queues a
 * start for the next frame, and StartServer opens the socket through ServerBehaviour, logs how the
 * modules fared and announces the result. The running flag is re-read from IsRunning after a start
 * or stop and before the matching event goes out. The remaining overrides serve the base's peer
 * handling and keep the permission level and GUID in the peer's PeerSecurityExtension.
 */
#include "masterserver/modules/master_server_behaviour.h"

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/routines/routine_waits.h"
#include "masterserver/modules/aes_key_request.h"
#include "masterserver/modules/master_settings.h"
#include "masterserver/modules/peer_security_extension.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/hrx_advanced_settings.h"
#include "masterserver/net/server_socket_lidgren.h"

namespace Vessik::MasterServer {

using Networking::IPeer;

void MasterServerBehaviour::ApplySettings(const MasterSettings& settings) {
  Permissions = settings.permissionKeys;
  BindAddress = settings.bindAddress;
  Limits = settings.limits.connections;
}

void MasterServerBehaviour::Awake() {
  ServerBehaviour::Awake();
  MasterServerBehaviour*& current = instance.Get();
  // A duplicate leaves here before masterLogger_ is set. StartServer dereferences that pointer, so
  // Awake has to run through on the surviving instance first.
  if (current && current != this) {
    engine::Object::Destroy(gameObject());
    return;
  }
  current = this;
  masterLogger_ = &Networking::LogManager::GetLogger("MasterServerBehaviour");
  masterLogger_->logLevel = LogLevel;
  transform()->SetParent(nullptr);
  engine::Object::DontDestroyOnLoad(gameObject());
  const HrxArgs& args = Hrx::Args();
  // The command line beats the Port field, but only when the argument was really given; otherwise
  // the value set on the object stays.
  if (args.IsProvided(HrxArgNames::MachinePort)) Port = args.MachinePort;
}

void MasterServerBehaviour::Start() {
  if (instance.Get() != this) return;  // a duplicate, destroyed at the end of this frame
  if (Hrx::Args().StartMaster || (Hrx::Runtime().IsEditor && AutoStartInEditor)) StartCoroutine(StartAfterOneFrame());
}

engine::Routine MasterServerBehaviour::StartAfterOneFrame() {
  co_await engine::NextFrame();
  StartServer(Port);
}

void MasterServerBehaviour::OnDestroy() {
  ServerBehaviour::OnDestroy();
  MasterServerBehaviour*& current = instance.Get();
  // Only the holder of the slot clears it. A duplicate being destroyed must not wipe the pointer
  // and running flag of the master that survives.
  if (current == this) {
    current = nullptr;
    isMasterRunning.Get() = false;
  }
}

void MasterServerBehaviour::StartServer() {
  StartServer(Port);
  isMasterRunning.Get() = IsRunning();
}

void MasterServerBehaviour::StartServer(int port) {
  // A second start while running is a no-op: no module report and no second MasterStarted.
  if (IsRunning()) return;
  Networking::WqLogger& logger = *masterLogger_;
  logger.Debug("Starting on port: " + std::to_string(port) + "...");
  ServerBehaviour::StartServer(port);
  if (!IsRunning()) {
    logger.Error("Failed to start on port: " + std::to_string(port));
    return;
  }
  logger.Info("Started on port: " + std::to_string(ListeningPort()));

  const auto uninitialized = GetUninitializedModules();
  if (!uninitialized.empty()) {
    std::string names;
    for (const ServerModuleBehaviour* module : uninitialized) names += (names.empty() ? "" : " \n") + module->GetType().name;
    logger.Warn("Some of the Master Server modules failed to initialize: \n" + names);
  }
  if (logger.IsLogging(Networking::LogLevel::Debug)) {
    std::string names;
    for (const ServerModuleBehaviour* module : GetInitializedModules())
      names += (names.empty() ? "" : " \n") + module->GetType().name;
    logger.Warn("Successfully initialized modules: \n" + names);
  }
  // OnStarted runs before the flag is set, so IsMasterRunning may still be false inside it.
  // Listeners of MasterStarted come last and see the updated flag.
  OnStarted();
  isMasterRunning.Get() = IsRunning();
  MasterStarted().Invoke(*this);
}

void MasterServerBehaviour::OnServerStopped() {
  ServerBehaviour::OnServerStopped();
  isMasterRunning.Get() = IsRunning();
  MasterStopped().Invoke(*this);
}

std::shared_ptr<Networking::IServerSocket> MasterServerBehaviour::CreateServerSocket() {
  // The wildcard addresses, IPv6 "::" included, need no bound address, so the base's socket serves
  // them.
  if (BindAddress.empty() || BindAddress == "0.0.0.0" || BindAddress == "::") return ServerBehaviour::CreateServerSocket();
  // The framework's reliable-UDP socket with its usual settings, bound to one address.
  const std::string address = BindAddress;
  // The callback holds its own copy of the address, so it depends neither on this object nor on
  // later changes to BindAddress.
  return std::make_shared<Networking::ServerSocketLidgren>(
      Hrx::Advanced().appIdentifier, HrxAdvancedSettings::MaxConnections, HrxAdvancedSettings::PingIntervalSeconds,
      HrxAdvancedSettings::ConnectionTimeoutSeconds, [address](engine::RudpConfig& config) {
        config.localAddress = address;
        config.dualStack = false;
      });
}

void MasterServerBehaviour::HandleAesKeyRequest(const Networking::IncommingMessagePtr& message) {
  const std::shared_ptr<IPeer> peer = message->Peer();
  if (!peer) return;  // gone: there is no one to answer
  MasterServer::HandleAesKeyRequest(*peer, *message);
}

void MasterServerBehaviour::AttachPeerSecurity(IPeer& peer) {
  peer.AddExtension(std::make_shared<PeerSecurityExtension>());
}

std::optional<std::int32_t> MasterServerBehaviour::PeerPermissionLevel(const IPeer& peer) const {
  // No extension gives nullopt, which callers can tell apart from a real level of 0.
  const auto security = peer.GetExtension<PeerSecurityExtension>();
  return security ? std::optional(security->PermissionLevel) : std::nullopt;
}

void MasterServerBehaviour::SetPeerPermissionLevel(IPeer& peer, std::int32_t level) {
  // A peer without the extension is left as it is; the level is dropped silently.
  if (const auto security = peer.GetExtension<PeerSecurityExtension>()) security->PermissionLevel = level;
}

std::optional<PeerGuidBytes> MasterServerBehaviour::PeerGuid(const IPeer& peer) const {
  const auto security = peer.GetExtension<PeerSecurityExtension>();
  if (!security) return std::nullopt;
  return security->UniqueGuid.ToByteArray();
}

}  // namespace Vessik::MasterServer

KORVANE_DEFINE_TYPE(Vessik::MasterServer::MasterServerBehaviour)
