#pragma once
// The client socket over the engine's low-level transport (engine::NetworkTransport, the
// current world's transport: in process by default, ENet when installed).
//
// Connect opens a host on any port with the VessikTopology layout and asks for the
// connection at the next Update; the socket gives up when no Connect event has come by the
// time-out, measured on the engine's real-time clock (what tests drive). Statuses go
// Connecting (each update while waiting), Connected, Disconnected; or Connecting,
// Disconnected when the time-out passes or the request fails.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/net/transport.h"
#include "masterserver/net/client_socket.h"
#include "masterserver/net/peer_unet.h"

namespace Vessik::Networking {

class ClientSocketUnet final : public BaseClientSocket {
 public:
  static constexpr int MessageBufferSize = 65535;

  ClientSocketUnet();
  ~ClientSocketUnet() override;

  ConnectionStatus Status() const override { return status_; }
  bool IsConnected() const override { return isConnected_; }
  bool IsConnecting() const override { return isConnecting_; }
  std::string ConnectionIp() const override { return ip_; }
  int ConnectionPort() const override { return port_; }

  // Closes the connection and the host, then reports the disconnect like one from the
  // other side.
  void Disconnect() override;
  void Update() override;

 protected:
  void DoConnect(const std::string& ip, int port, int timeoutMillis) override;

 private:
  // Milliseconds of the engine's real time: the tick count the time-out is measured on.
  static std::int64_t TickCount();
  void SetStatus(ConnectionStatus status);
  void HandleDisconnect(int connectionId);
  void CloseHost();
  void Register();
  void Unregister();

  const engine::HostTopology& topology_;
  int socketId_ = -1;
  int connectionId_ = 0;
  std::string ip_;
  int port_ = 0;
  bool isConnectionPending_ = false;
  bool isConnected_ = false;
  bool isConnecting_ = false;
  bool registered_ = false;
  std::int64_t stopConnectingTick_ = 0;
  ConnectionStatus status_ = ConnectionStatus::None;
  std::shared_ptr<PeerUnet> serverPeer_;
  std::unique_ptr<std::array<std::uint8_t, MessageBufferSize>> msgBuffer_;
};

}  // namespace Vessik::Networking
