#include "masterserver/net/client_socket_ws.h"

#include <utility>

#include "masterserver/net/peer_ws.h"
#include "masterserver/net/web_socket.h"

namespace Vessik::Networking {

ClientSocketWs::ClientSocketWs() = default;

ClientSocketWs::~ClientSocketWs() {
  registration_.Unregister();
  DetachPeer();
  if (_peer) _peer->Dispose();
  _peer.reset();
  _socket.reset();  // closes and joins its worker thread
}

void ClientSocketWs::DoConnect(const std::string& ip, int port, int) {
  _ip = ip;
  _port = port;
  if (_socket && _socket->IsConnected()) _socket->Close();
  _isConnected = false;
  MoveTo(ConnectionStatus::Connecting);
  DetachPeer();
  if (_peer) _peer->Dispose();
  _peer.reset();

  // An IPv6 literal needs brackets to be told from the port.
  const bool bracket = ip.find(':') != std::string::npos && (ip.empty() || ip.front() != '[');
  const std::string host = bracket ? "[" + ip + "]" : ip;
  _socket = std::make_shared<WebSocket>("ws://" + host + ":" + std::to_string(port) + "/w");
  _peer = std::make_shared<PeerWs>(_socket);
  AttachPeer(_peer);
  registration_.Register();
  _socket->Connect();
}

void ClientSocketWs::Disconnect() {
  if (_socket) _socket->Close();
  if (_peer) _peer->Dispose();
  _isConnected = false;
  MoveTo(ConnectionStatus::Disconnected);
}

void ClientSocketWs::Update() {
  if (!_socket) return;
  const std::shared_ptr<WebSocket> socket = _socket;
  // The flags are read before the payloads: everything that arrived before a close is handed
  // on before the close is reported, and a connection is reported open before its payloads.
  // The wrapper sets "connected" before it clears "connecting", so reading them in the other
  // order never mistakes a connection that just opened for one that failed.
  const bool connecting = socket->IsConnecting();
  const bool connected = socket->IsConnected();
  if (connected && !_isConnected) {
    _isConnected = true;
    MoveTo(ConnectionStatus::Connected);
  }
  if (socket->Recv(received_)) {
    // A handler may replace the peer (Reconnect): hold the one these came for.
    std::shared_ptr<PeerWs> peer = _peer;
    for (std::vector<std::uint8_t>& payload : received_) peer->HandleDataReceived(std::move(payload));
    received_.clear();
  }
  if (_socket != socket) return;
  if (!connected && _isConnected) {
    _isConnected = false;
    MoveTo(ConnectionStatus::Disconnected);
  } else if (!connected && !connecting && _status == ConnectionStatus::Connecting) {
    // The connection could not be made.
    MoveTo(ConnectionStatus::Disconnected);
  }
}

void ClientSocketWs::SetStatus(ConnectionStatus status) {
  if (_status == status) return;
  _status = status;
  StatusChanged().Invoke(status);
}

void ClientSocketWs::MoveTo(ConnectionStatus status) {
  switch (status) {
    case ConnectionStatus::Disconnected:
      if (_status == ConnectionStatus::Disconnected) return;
      SetStatus(status);
      Disconnected().Invoke();
      break;
    case ConnectionStatus::Connected:
      SetStatus(status);
      if (_peer) _peer->StartDelayedMessages();
      Connected().Invoke();
      break;
    default:
      SetStatus(status);
      break;
  }
}

}  // namespace Vessik::Networking
