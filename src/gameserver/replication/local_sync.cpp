#include "gameserver/replication/local_sync.h"

#include <vector>

namespace QeSynchronization::detail {

std::string DescribeConnection(const engine::NetworkConnection* conn) {
  if (!conn) return "no connection";
  return "connection " + std::to_string(conn->connectionId) + " (" + conn->address + ")";
}

bool OwnerConnectionReady(const engine::NetworkBehaviour& component) {
  const engine::NetworkConnection* conn = component.connectionToServer();
  return component.hasAuthority() && conn && conn->isConnected() && engine::ClientScene::ready() &&
         engine::ClientScene::readyConnection() == conn;
}

void ForwardToOtherObservers(engine::NetworkIdentity* identity, const engine::NetworkConnection* sender,
                             std::span<const std::uint8_t> message, int channel) {
  const bool hostClient = engine::NetworkServer::localClientActive();
  for (engine::NetworkConnection* conn : identity->observers()) {
    if (!conn || conn == sender || !conn->isConnected()) continue;
    if (hostClient && conn->isLocal()) continue;
    conn->SendBytes(message, channel);
  }
}

}  // namespace QeSynchronization::detail
