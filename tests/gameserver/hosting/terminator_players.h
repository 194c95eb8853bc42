#pragma once
// Players coming and going as a terminator hears them: admitted to the network manager (its
// lookups and onPlayerJoined, as token admission does) and leaving it again.

#include <memory>
#include <string>

#include "gameserver/network/qe_unet_hrx_network_manager.h"

namespace QeHrx::Testing {

inline PlayerPtr JoinPlayer(QeUnetHrxNetworkManager& manager, int peerId, const std::string& name) {
  Vessik::MasterServer::PeerAccountInfoPacket account;
  account.PeerId = peerId;
  account.Username = name;
  auto player = std::make_shared<QeUnetHrxPlayer>(nullptr, account);
  manager.RegisterPlayerLookup(player);
  manager.onPlayerJoined().Invoke(player);
  return player;
}

inline void LeavePlayer(QeUnetHrxNetworkManager& manager, const PlayerPtr& player) {
  manager.UnregisterPlayerLookup(player);
  manager.onPlayerLeft().Invoke(player);
}

}  // namespace QeHrx::Testing
