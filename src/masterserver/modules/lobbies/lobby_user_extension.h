#pragma once
// A connection's lobby record, attached to its peer by the lobbies module: which lobby the
// connection is in. The peer owns the record, so the record refers back to it weakly; the
// module owns the lobbies, so the record does not keep one alive either.

#include <cstdint>
#include <memory>

#include "masterserver/net/peer.h"

namespace Vessik::MasterServer {

class ILobby;

class LobbyUserExtension {
 public:
  explicit LobbyUserExtension(const std::shared_ptr<Networking::IPeer>& peer)
      : peer_(peer), peerId_(peer ? peer->Id() : -1) {}

  // Null once the connection is gone.
  std::shared_ptr<Networking::IPeer> Peer() const { return peer_.lock(); }
  std::int32_t PeerId() const { return peerId_; }

  // Null when in no lobby (or when the lobby is gone).
  std::shared_ptr<ILobby> CurrentLobby() const { return currentLobby_.lock(); }
  void SetCurrentLobby(const std::shared_ptr<ILobby>& lobby) { currentLobby_ = lobby; }

 private:
  std::weak_ptr<Networking::IPeer> peer_;
  std::int32_t peerId_;
  std::weak_ptr<ILobby> currentLobby_;
};

}  // namespace Vessik::MasterServer
