#pragma once
// The server socket over the engine's low-level transport (engine::NetworkTransport, the
// current world's transport). One PeerUnet per connection the host accepts; frames travel
// without a length prefix, on the VessikTopology channel of their delivery method.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/net/transport.h"
#include "masterserver/net/peer_unet.h"
#include "masterserver/net/server_socket.h"

namespace Vessik::Networking {

class ServerSocketUnet final : public IServerSocket, public IUpdatable {
 public:
  static constexpr int MessageBufferSize = 65535;

  // With the VessikTopology layout.
  ServerSocketUnet();
  explicit ServerSocketUnet(const engine::HostTopology& topology);
  ~ServerSocketUnet() override;

  // Ignored while listening.
  void Listen(int port) override;
  // Closes the host and forgets every peer at once; each raises Disconnected once, at the
  // next Update (ahead of anything a later Listen brings), so that handlers never run inside
  // the teardown of whoever stops the socket. A socket destroyed first tells nobody.
  void Stop() override;
  int ListeningPort() const override;
  void Update() override;

  std::size_t PeerCount() const { return connectedPeers_.size(); }

 private:
  // Empties the table; the peers it gives back are marked disconnected.
  std::vector<std::shared_ptr<PeerUnet>> ForgetPeers();

  engine::HostTopology topology_;
  void Register();
  void Unregister();

  std::map<int, std::shared_ptr<PeerUnet>> connectedPeers_;  // by engine connection id
  // Forgotten by Stop, their Disconnected still to be raised.
  std::vector<std::shared_ptr<PeerUnet>> stoppedPeers_;
  bool registered_ = false;
  std::unique_ptr<std::array<std::uint8_t, MessageBufferSize>> msgBuffer_;
  int socketId_ = -1;
};

}  // namespace Vessik::Networking
