/*
 * Holds the decisions shared by both owner-driven components: when to mark or send, whom to
 * forward to, and which dropped messages to log. The timers keep no state, since callers pass in
 * their own timestamps and store the new ones after acting; only the set of logged connections
 * persists, one per world.
 */
#include "gameserver/replication/local_sync.h"

#include <set>
#include <utility>
#include <vector>

#include "engine/core/world_local.h"
#include "engine/net/network_fan_out.h"

namespace QeSynchronization::detail {

namespace {

// The connections (by pointer and id: an id is never reused) whose unowned message was
// logged; bounded, forgetting all at its bound.
constexpr std::size_t kMaxUnownedLogged = 4096;
engine::WorldLocal<std::set<std::pair<const engine::NetworkConnection*, int>>> unownedLogged;

}  // namespace

bool FirstUnownedFrom(const engine::NetworkConnection* conn) {
  // A missing connection cannot be remembered, so each such message counts as a first.
  if (!conn) return true;
  auto& logged = unownedLogged.Get();
  if (logged.size() >= kMaxUnownedLogged) logged.clear();
  return logged.emplace(conn, conn->connectionId).second;
}

std::string DescribeConnection(const engine::NetworkConnection* conn) {
  if (!conn) return "no connection";
  return "connection " + std::to_string(conn->connectionId) + " (" + conn->address + ")";
}

bool OwnerConnectionReady(const engine::NetworkBehaviour& component) {
  const engine::NetworkConnection* conn = component.connectionToServer();
  // The ready state must belong to this very connection; being ready on another one does not
  // count.
  return component.hasAuthority() && conn && conn->isConnected() && engine::ClientScene::ready() &&
         engine::ClientScene::readyConnection() == conn;
}

bool ServerMarkingDue(const engine::NetworkBehaviour& component, bool useLocalSync, bool alreadyMarked,
                      float syncInterval, float lastServerDirtTime, float now) {
  if (useLocalSync && !component.hasAuthority()) return false;
  if (alreadyMarked) return false;
  if (!engine::NetworkServer::active() || !component.isServer() || syncInterval == 0) return false;
  // Inclusive, unlike the owner's timer: marked at 10 s with an interval of 0.5, it is due from
  // 10.5 s on.
  return now >= lastServerDirtTime + syncInterval;
}

bool OwnerSendDue(const engine::NetworkBehaviour& component, float syncInterval, float localSyncInterval,
                  float lastClientSendTime, float now) {
  // Here syncInterval is only an on/off switch; localSyncInterval sets the pace.
  return syncInterval != 0 && OwnerConnectionReady(component) && now > lastClientSendTime + localSyncInterval;
}

void ForwardToOtherObservers(engine::NetworkIdentity* identity, const engine::NetworkConnection* sender,
                             std::span<const std::uint8_t> message, int channel) {
  const bool hostClient = engine::NetworkServer::localClientActive();
  engine::NetworkFanOut fanOut;
  // Recipients are gathered first, then the one framed message goes to all of them in a single
  // Send.
  for (engine::NetworkConnection* conn : identity->observers()) {
    if (!conn || conn == sender || !conn->isConnected()) continue;
    if (hostClient && conn->isLocal()) continue;
    fanOut.Add(conn);
  }
  fanOut.Send(message, channel);
}

}  // namespace QeSynchronization::detail
