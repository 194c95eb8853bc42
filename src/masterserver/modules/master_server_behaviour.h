#pragma once
// The master server's host: the one ServerBehaviour of a master process. It attaches a
// PeerSecurityExtension to every peer, answers the key exchange (32001) with the security
// module's HandleAesKeyRequest, listens on Port (5000 unless "-hrxMachinePort" says
// otherwise) and reports which modules came up.
//
// One per world: a second one destroys its own object. The settings come with the object:
// set them before it first becomes active (BindAddress is read when the socket is made).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/event.h"
#include "engine/core/world_local.h"
#include "masterserver/net/help_box.h"
#include "masterserver/net/logging.h"
#include "masterserver/net/server_behaviour.h"

namespace Vessik::MasterServer {

struct MasterSettings;

class MasterServerBehaviour : public ServerBehaviour {
  KORVANE_DECLARE_TYPE(MasterServerBehaviour, ServerBehaviour, "Vessik.MasterServer.MasterServerBehaviour")

 public:
  Networking::HelpBox header{"This component is responsible for starting a Master Server and initializing its modules",
                             Networking::HelpBoxType::Info};
  std::int32_t Port = 5000;
  Networking::LogLevel LogLevel = Networking::LogLevel::Info;
  bool AutoStartInEditor = true;
  Networking::HelpBox editorNote{"Editor settings are used only while running in editor",
                                 Networking::HelpBoxType::Warning};
  // The IPv4 address the reliable-UDP socket binds to; empty or "0.0.0.0" for every
  // interface (the framework's socket as its factory makes it).
  std::string BindAddress = "127.0.0.1";

  static void DeclareFields(engine::Fields<MasterServerBehaviour>& f) {
    f.Field("Port", &MasterServerBehaviour::Port)
        .Field("AutoStartInEditor", &MasterServerBehaviour::AutoStartInEditor)
        .Field("BindAddress", &MasterServerBehaviour::BindAddress);
  }

  // The deployment's permission keys, bind address and connection limits. Before the object
  // becomes active.
  void ApplySettings(const MasterSettings& settings);

  // Raised with the master once it has started, and when OnServerStopped runs.
  static engine::Event<MasterServerBehaviour&>& MasterStarted() { return masterStarted.Get(); }
  static engine::Event<MasterServerBehaviour&>& MasterStopped() { return masterStopped.Get(); }
  static bool IsMasterRunning() { return isMasterRunning.Get(); }
  // The world's master; null when there is none.
  static MasterServerBehaviour* Instance() { return instance.Get(); }

  // Starts on Port.
  void StartServer();
  void StartServer(int port) override;

 protected:
  void Awake() override;
  // The start hook: with "-hrxStartMaster" (or inside the editor with AutoStartInEditor)
  // starts on Port one frame later.
  void Start() override;
  void OnDestroy() override;
  virtual void OnStarted() {}
  void OnServerStopped() override;

  std::shared_ptr<Networking::IServerSocket> CreateServerSocket() override;
  void HandleAesKeyRequest(const Networking::IncommingMessagePtr& message) override;
  void AttachPeerSecurity(Networking::IPeer& peer) override;
  std::optional<std::int32_t> PeerPermissionLevel(const Networking::IPeer& peer) const override;
  void SetPeerPermissionLevel(Networking::IPeer& peer, std::int32_t level) override;
  std::optional<PeerGuidBytes> PeerGuid(const Networking::IPeer& peer) const override;

 private:
  engine::Routine StartAfterOneFrame();

  static inline engine::WorldLocal<engine::Event<MasterServerBehaviour&>> masterStarted;
  static inline engine::WorldLocal<engine::Event<MasterServerBehaviour&>> masterStopped;
  static inline engine::WorldLocal<bool> isMasterRunning;
  static inline engine::WorldLocal<MasterServerBehaviour*> instance;

  Networking::WqLogger* masterLogger_ = nullptr;
};

}  // namespace Vessik::MasterServer
