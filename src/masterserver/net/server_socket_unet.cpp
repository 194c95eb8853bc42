#include "masterserver/net/server_socket_unet.h"

#include <span>
#include <string>
#include <utility>

#include "engine/core/world.h"
#include "engine/net/network_transport.h"
#include "masterserver/net/logging.h"
#include "masterserver/net/vessik_topology.h"
#include "masterserver/net/wq_update_runner.h"

namespace Vessik::Networking {

ServerSocketUnet::ServerSocketUnet() : ServerSocketUnet(VessikTopology::Topology()) {}

ServerSocketUnet::ServerSocketUnet(const engine::HostTopology& topology)
    : topology_(topology), msgBuffer_(std::make_unique<std::array<std::uint8_t, MessageBufferSize>>()) {}

ServerSocketUnet::~ServerSocketUnet() {
  // Whoever listened may be gone already: the peers are let go without a word.
  ForgetPeers();
  stoppedPeers_.clear();
  if (engine::World::CurrentOrNull() != nullptr) {
    Stop();
    Unregister();
  }
}

void ServerSocketUnet::Register() {
  if (registered_) return;
  WqUpdateRunner::Instance().Add(this);
  registered_ = true;
}

void ServerSocketUnet::Unregister() {
  if (!registered_) return;
  WqUpdateRunner::Instance().Remove(this);
  registered_ = false;
}

std::vector<std::shared_ptr<PeerUnet>> ServerSocketUnet::ForgetPeers() {
  std::vector<std::shared_ptr<PeerUnet>> peers;
  peers.reserve(connectedPeers_.size());
  for (auto& [id, peer] : connectedPeers_) {
    // A peer someone still holds must not send into a later host that reuses its ids.
    peer->Dispose();
    peer->SetIsConnected(false);
    peers.push_back(std::move(peer));
  }
  connectedPeers_.clear();
  return peers;
}

void ServerSocketUnet::Listen(int port) {
  if (socketId_ != -1) return;
  engine::NetworkTransport::Init();
  socketId_ = engine::NetworkTransport::AddHost(topology_, port);
  if (socketId_ == -1) return;  // the transport has logged why
  Register();
}

void ServerSocketUnet::Stop() {
  if (socketId_ == -1) return;
  engine::NetworkTransport::RemoveHost(socketId_);
  socketId_ = -1;
  // The host is gone and reports nothing more of its connections, so the socket disconnects
  // their peers itself, once each, from the next Update.
  for (auto& peer : ForgetPeers()) stoppedPeers_.push_back(std::move(peer));
  if (stoppedPeers_.empty()) Unregister();
}

int ServerSocketUnet::ListeningPort() const {
  return socketId_ == -1 ? 0 : engine::NetworkTransport::HostPort(socketId_);
}

void ServerSocketUnet::Update() {
  if (!stoppedPeers_.empty()) {
    // A listener may stop the socket again meanwhile.
    const std::vector<std::shared_ptr<PeerUnet>> stopped = std::exchange(stoppedPeers_, {});
    for (const auto& peer : stopped) {
      peer->NotifyDisconnectEvent();
      Disconnected().Invoke(*peer);
    }
    if (socketId_ == -1 && stoppedPeers_.empty()) {
      Unregister();
      return;
    }
  }
  std::span<std::uint8_t> buffer(*msgBuffer_);
  // A listener may stop the socket while events are handled.
  while (socketId_ != -1) {
    const engine::ReceivedEvent event = engine::NetworkTransport::Receive(socketId_, buffer);
    switch (event.type) {
      case engine::NetworkEventType::Nothing:
        return;
      case engine::NetworkEventType::Data: {
        auto it = connectedPeers_.find(event.connectionId);
        // Only the bytes received: the rest of the buffer belongs to earlier messages.
        if (it != connectedPeers_.end() && event.error == engine::NetworkError::Ok) {
          std::shared_ptr<PeerUnet> peer = it->second;  // a handler may drop the entry
          peer->HandleDataReceived(buffer.first(static_cast<std::size_t>(event.receivedSize)), 0);
        }
        break;
      }
      case engine::NetworkEventType::Connect: {
        if (event.error != engine::NetworkError::Ok) {
          Logs::Error("Error on ConnectEvent. ConnectionId: " + std::to_string(event.connectionId) +
                      ", error: " + std::to_string(static_cast<int>(event.error)));
          break;
        }
        auto peer = std::make_shared<PeerUnet>(event.connectionId, socketId_);
        peer->SetIsConnected(true);
        connectedPeers_[event.connectionId] = peer;
        Connected().Invoke(*peer);
        break;
      }
      case engine::NetworkEventType::Disconnect: {
        auto it = connectedPeers_.find(event.connectionId);
        if (it == connectedPeers_.end()) break;
        std::shared_ptr<PeerUnet> peer = it->second;
        peer->Dispose();
        connectedPeers_.erase(it);
        peer->SetIsConnected(false);
        peer->NotifyDisconnectEvent();
        Disconnected().Invoke(*peer);
        break;
      }
      default:
        Logs::Error("Unknown network message type received: " + std::to_string(static_cast<int>(event.type)));
        break;
    }
  }
}

}  // namespace Vessik::Networking
