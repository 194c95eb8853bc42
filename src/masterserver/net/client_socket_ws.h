#pragma once
// The connecting socket over WebSocket, running on Boost.Beast through the WebSocket
// wrapper (web_socket.h): it connects to "ws://{ip}:{port}/w". The wrapper's worker thread
// only queues what arrives and wakes the world's loop; Update, polled once a frame on the
// main thread by WqUpdateRunner, hands the payloads to the peer and follows the open and
// close of the connection, so every event, handler and answer runs on the main thread.
//
// Status: Disconnected at first, Connecting from Connect, Connected when the connection
// opens, Disconnected when it closes or cannot be made. Frames sent before the connection
// opens wait, and go out 0.2 s (real time) after it opened, ahead of later ones (PeerWs).
//
// A socket belongs to the world current at Connect and must be destroyed before it.

#include <memory>
#include <string>

#include "masterserver/net/client_socket.h"
#include "masterserver/net/web_socket_support.h"

namespace Vessik::Networking {

class PeerWs;
class WebSocket;

class ClientSocketWs final : public BaseClientSocket {
 public:
  ClientSocketWs();
  ~ClientSocketWs() override;

  ConnectionStatus Status() const override { return _status; }
  bool IsConnected() const override { return _isConnected; }
  bool IsConnecting() const override { return _status == ConnectionStatus::Connecting; }
  std::string ConnectionIp() const override { return _ip; }
  int ConnectionPort() const override { return _port; }

  // Closes the connection, disposes the peer (its waiting requests are answered
  // NotConnected) and moves to Disconnected.
  void Disconnect() override;
  void Update() override;

 protected:
  // The time-out is not used: the wrapper gives up after its own wait time.
  void DoConnect(const std::string& ip, int port, int timeoutMillis) override;

 private:
  void SetStatus(ConnectionStatus status);
  void MoveTo(ConnectionStatus status);

  std::shared_ptr<WebSocket> _socket;
  std::shared_ptr<PeerWs> _peer;
  ConnectionStatus _status = ConnectionStatus::Disconnected;
  bool _isConnected = false;
  std::string _ip;
  int _port = 0;
  std::vector<std::vector<std::uint8_t>> received_;  // kept between updates for its capacity
  UpdateRegistration registration_{*this};
};

}  // namespace Vessik::Networking
