#pragma once
// The client socket of every production connection; runs on ENet through engine/rudp.
//
// Each Connect makes a new library client and a new PeerLidgren over it (request ids start
// at 1 again); Update drains the client once a frame on the main thread, from
// WqUpdateRunner, and raises Connected and Disconnected from the status changes it reads.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/ref.h"
#include "engine/rudp/rudp.h"
#include "masterserver/net/client_socket.h"
#include "masterserver/net/peer_lidgren.h"

namespace Vessik::Networking {

class WqUpdateRunner;

class ClientSocketLidgren final : public BaseClientSocket {
 public:
  // May change the library configuration before each connect.
  using ConfigCallback = std::function<void(engine::RudpConfig& config)>;

  // The time-out is raised to at least 4 x the ping interval.
  ClientSocketLidgren(std::string appIdentifier, float pingInterval, float connectionTimeout,
                      ConfigCallback onModifyNetPeerConfig = {});
  ~ClientSocketLidgren() override;

  ConnectionStatus Status() const override;
  bool IsConnected() const override;
  bool IsConnecting() const override;
  std::string ConnectionIp() const override { return ip_; }
  int ConnectionPort() const override { return port_; }
  // Shuts the client down; raises Disconnected (reason cleared) when the connection was up.
  void Disconnect() override;
  void Update() override;

  const std::string& appIdentifier() const { return appIdentifier_; }
  float pingInterval() const { return pingInterval_; }
  float connectionTimeout() const { return connectionTimeout_; }
  // The reason the transport gave for the last disconnect; compare with
  // engine::kRudpServerFull to tell a full server from other failures.
  const std::optional<std::string>& disconnectReason() const { return disconnectReason_; }
  // The library client of the current connection; null before the first Connect.
  const std::shared_ptr<engine::RudpClient>& netClient() const { return netClient_; }

 protected:
  // The time-out is not used: the handshake settings bound the connect.
  void DoConnect(const std::string& ip, int port, int timeoutMillis) override;

 private:
  void Handle(engine::RudpIncomingMessage& message, const std::shared_ptr<engine::RudpClient>& client);
  void DisposePeer();

  std::string appIdentifier_;
  float pingInterval_;
  float connectionTimeout_;
  ConfigCallback onModifyNetPeerConfig_;
  std::shared_ptr<engine::RudpClient> netClient_;
  std::shared_ptr<PeerLidgren> peerLidgren_;
  std::string ip_;
  int port_ = 0;
  std::optional<std::string> disconnectReason_;
  engine::Ref<WqUpdateRunner> runner_;
};

}  // namespace Vessik::Networking
