#include "engine/net/network_fan_out.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/core/world_local.h"
#include "engine/net/network_connection.h"
#include "engine/net/network_transport.h"

namespace engine {
namespace detail {

struct FanOutLists {
  std::vector<NetworkConnection*> remote;
  std::vector<NetworkConnection*> other;
  std::vector<int> connectionIds;
  std::vector<SendOutcome> outcomes;
};

namespace {

// Lists in use nest: a fan-out may run inside another one's send (a host's own client).
struct FanOutPool {
  std::vector<std::unique_ptr<FanOutLists>> lists;
  std::size_t inUse = 0;
};

FanOutPool& Pool() {
  static WorldLocal<FanOutPool> pool;
  return pool.Get();
}

}  // namespace
}  // namespace detail

NetworkFanOut::NetworkFanOut() {
  auto& pool = detail::Pool();
  if (pool.lists.size() <= pool.inUse) pool.lists.push_back(std::make_unique<detail::FanOutLists>());
  lists_ = pool.lists[pool.inUse++].get();
}

NetworkFanOut::~NetworkFanOut() {
  lists_->remote.clear();
  lists_->other.clear();
  --detail::Pool().inUse;
}

void NetworkFanOut::Add(NetworkConnection* conn) {
  if (!conn) return;
  const bool viaTransport = !conn->isLocal() && conn->hostId >= 0 && conn->isConnected();
  (viaTransport ? lists_->remote : lists_->other).push_back(conn);
}

bool NetworkFanOut::Send(std::span<const std::uint8_t> bytes, int channelId) {
  detail::FanOutLists& l = *lists_;
  bool all = true;
  // One transport call per host; nearly always there is one.
  for (auto first = l.remote.begin(); first != l.remote.end();) {
    const int hostId = (*first)->hostId;
    const auto last = std::partition(first, l.remote.end(), [&](NetworkConnection* c) { return c->hostId == hostId; });
    l.connectionIds.clear();
    for (auto it = first; it != last; ++it) l.connectionIds.push_back((*it)->connectionId);
    l.outcomes.assign(l.connectionIds.size(), SendOutcome{});
    NetworkTransport::SendToMany(hostId, l.connectionIds, channelId, bytes, l.outcomes);
    for (std::size_t i = 0; first != last; ++first, ++i) {
      all = (*first)->ReportSend(l.outcomes[i].sent, l.outcomes[i].error, channelId) && all;
    }
  }
  l.remote.clear();
  // By index: a send below may run a fan-out of its own (on the pool's next lists).
  for (std::size_t i = 0; i < l.other.size(); ++i) all = l.other[i]->SendBytes(bytes, channelId) && all;
  l.other.clear();
  return all;
}

}  // namespace engine
