/*
 * Runs a client connection as a polled state machine over NetworkTransport. DoConnect opens a host
 * and sets a deadline, the next Update sends the request, and later ones drain events until a
 * Connect, a Disconnect or the deadline moves the state on. A socketId_ of -1 means there is no
 * host, and Update and CloseHost then do nothing. A local Disconnect and one reported by the
 * transport meet in HandleDisconnect.
 */
#include "masterserver/net/client_socket_unet.h"

#include <cmath>
#include <span>

#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/net/network_transport.h"
#include "masterserver/net/logging.h"
#include "masterserver/net/vessik_topology.h"
#include "masterserver/net/wq_update_runner.h"

namespace Vessik::Networking {

ClientSocketUnet::ClientSocketUnet()
    : topology_(VessikTopology::Topology()),
      msgBuffer_(std::make_unique<std::array<std::uint8_t, MessageBufferSize>>()) {}

// Uses Unregister and CloseHost rather than Disconnect, so no Disconnected event is raised during
// destruction.
ClientSocketUnet::~ClientSocketUnet() {
  if (engine::World::CurrentOrNull() == nullptr) return;  // the world, and its transport, are gone
  Unregister();
  CloseHost();
  if (serverPeer_) serverPeer_->Dispose();
}

// Rounds down to whole milliseconds: 12.3456 s gives 12345.
std::int64_t ClientSocketUnet::TickCount() {
  return static_cast<std::int64_t>(std::floor(engine::Time::realtimeSinceStartupAsDouble() * 1000.0));
}

void ClientSocketUnet::DoConnect(const std::string& ip, int port, int timeoutMillis) {
  ip_ = ip;
  port_ = port;
  engine::NetworkTransport::Init();
  // Called at tick 12345 with a time-out of 5000, the attempt is given up by the first Update at
  // tick 17345 or later.
  stopConnectingTick_ = TickCount() + timeoutMillis;
  isConnecting_ = true;
  isConnectionPending_ = false;
  CloseHost();  // an earlier attempt's host, if any
  // Cleared only after CloseHost, which needs the old id to disconnect the earlier connection.
  connectionId_ = 0;
  socketId_ = engine::NetworkTransport::AddHost(topology_, 0);
  if (socketId_ == -1) {  // no port to be had (the transport has logged why): as a failed request
    isConnecting_ = false;
    SetStatus(ConnectionStatus::Disconnected);
    return;
  }
  Register();
}

void ClientSocketUnet::Update() {
  if (socketId_ == -1) return;

  if (isConnecting_ && !isConnected_) {
    engine::NetworkError error = engine::NetworkError::Ok;
    // Tested before the request goes out, so a time-out of 0 gives up without sending one.
    const bool gaveUp = TickCount() >= stopConnectingTick_;
    if (!gaveUp) {
      SetStatus(ConnectionStatus::Connecting);
      // The flag lets the request go out once per attempt, although this branch runs on each
      // update while waiting.
      if (!isConnectionPending_) {
        isConnectionPending_ = true;
        connectionId_ = engine::NetworkTransport::Connect(socketId_, ip_, port_, error);
      }
    }
    // A failed attempt is reported through StatusChanged alone; Disconnected is not raised, as no
    // connection was made.
    if (gaveUp || error != engine::NetworkError::Ok) {
      isConnecting_ = false;
      isConnectionPending_ = false;
      SetStatus(ConnectionStatus::Disconnected);
      Unregister();
      // Nothing polls the host any more: an answer arriving late must not leave a
      // connection open on the server.
      CloseHost();
      return;
    }
  }

  std::span<std::uint8_t> buffer(*msgBuffer_);
  // A handler may disconnect (closing the host) or connect again (opening another).
  while (socketId_ != -1) {
    const engine::ReceivedEvent event = engine::NetworkTransport::Receive(socketId_, buffer);
    switch (event.type) {
      case engine::NetworkEventType::Nothing:
        return;
      case engine::NetworkEventType::Data:
        // Only the bytes received: what is left in the buffer from a longer message is not
        // part of this one.
        if (serverPeer_ && event.error == engine::NetworkError::Ok) {
          serverPeer_->HandleDataReceived(buffer.first(static_cast<std::size_t>(event.receivedSize)), 0);
        }
        break;
      case engine::NetworkEventType::Connect:
        // A Connect event for another connection id is ignored.
        if (event.connectionId == connectionId_) {
          SetStatus(ConnectionStatus::Connected);
          // The peer of an earlier connection is detached and disposed before its successor takes
          // its place.
          if (std::shared_ptr<IPeer> old = DetachPeer()) std::static_pointer_cast<PeerUnet>(old)->Dispose();
          serverPeer_ = std::make_shared<PeerUnet>(connectionId_, socketId_);
          AttachPeer(serverPeer_);
          serverPeer_->SetIsConnected(true);
          isConnected_ = true;
          isConnecting_ = false;
          // Raised once the peer is attached and the flags are set, so a handler finds the socket
          // fully connected.
          Connected().Invoke();
        }
        break;
      case engine::NetworkEventType::Disconnect:
        Logs::Debug("Disconnect event!");
        HandleDisconnect(event.connectionId);
        break;
      default:
        Logs::Error("Unknown network message type received: " + std::to_string(static_cast<int>(event.type)));
        break;
    }
  }
}

// The host is closed while connectionId_ still names the connection. Passing that same id makes
// HandleDisconnect run to its end, where its own CloseHost finds nothing left to close.
void ClientSocketUnet::Disconnect() {
  CloseHost();
  HandleDisconnect(connectionId_);
}

void ClientSocketUnet::HandleDisconnect(int connectionId) {
  if (serverPeer_) serverPeer_->Dispose();
  if (connectionId != connectionId_) return;
  isConnectionPending_ = false;
  Unregister();
  SetStatus(ConnectionStatus::Disconnected);
  isConnected_ = false;
  isConnecting_ = false;
  CloseHost();
  if (serverPeer_) {
    serverPeer_->SetIsConnected(false);
    serverPeer_->NotifyDisconnectEvent();
  }
  // Comes last, with the host closed and the flags cleared, so a handler can connect again without
  // the new host being closed by the steps above.
  Disconnected().Invoke();
}

// Can be called repeatedly. An id of 0 means no connection to end, so only the host is removed.
// connectionId_ is left as it is, since HandleDisconnect still compares against it.
void ClientSocketUnet::CloseHost() {
  if (socketId_ == -1) return;
  engine::NetworkError error;
  if (connectionId_ != 0) engine::NetworkTransport::Disconnect(socketId_, connectionId_, error);
  engine::NetworkTransport::RemoveHost(socketId_);
  socketId_ = -1;
}

// Stores the status before raising the event, so a listener calling Status() sees the new value;
// setting the same status again is silent.
void ClientSocketUnet::SetStatus(ConnectionStatus status) {
  if (status_ == status) return;
  status_ = status;
  StatusChanged().Invoke(status);
}

void ClientSocketUnet::Register() {
  if (registered_) return;
  registered_ = true;
  WqUpdateRunner::Instance().Add(this);
}

// Can run inside Update, through HandleDisconnect or a time-out, so the runner has to cope with an
// entry leaving during its pass.
void ClientSocketUnet::Unregister() {
  if (!registered_) return;
  registered_ = false;
  WqUpdateRunner::Instance().Remove(this);
}

}  // namespace Vessik::Networking
