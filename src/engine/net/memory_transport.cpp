/*
 * Carries connections and messages between hosts by writing straight into the other end's inbox.
 * Connect, Send, Disconnect and the removal of a host queue Pending events under the hub's lock,
 * and Receive hands them out one at a time once they are due. An open connection is a pair of
 * links, one in each host, that point at each other, so whichever end goes first must unhook the
 * other. Delay and loss come from the sending transport's conditions and are applied in Send.
 */
#include "engine/net/memory_transport.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/world.h"

namespace engine {

namespace {
// Sorts below every real time, so std::max with it keeps the other value, and Receive can deliver
// such an event without reading the clock.
constexpr double kAtOnce = -std::numeric_limits<double>::infinity();
}

// The medium: which host listens on which port. One lock guards every host of every
// transport on the hub, since a send writes into the other end's host.
class MemoryHub {
 public:
  std::mutex lock;
  // Not owning: each transport's hosts_ keeps its hosts alive, and RemoveHostLocked takes the
  // entry out before the host goes.
  std::map<int, MemoryTransport::Host*> ports;
  int nextPort = MemoryTransport::FirstFreePort;
};

struct MemoryTransport::Host {
  struct Link {
    Host* remote = nullptr;  // null while the connect is unanswered
    // Each host numbers its own connections, so the two ends differ: a client's connection 1 may
    // be connection 3 on the server.
    int remoteConnectionId = 0;
    bool accepted = false;  // came in, and takes a place under the limit
    std::string remoteAddress;
    // The other end closed it: what it sent before still arrives, then the disconnect.
    bool closing = false;
  };
  struct Pending {
    NetworkEventType type;
    int connectionId;
    int channelId;
    // In the receiving host's time, as Receive compares it with that host's Now().
    double deliverAt;
    std::vector<std::uint8_t> bytes;
  };

  Host(World* world, const HostTopology& topology, int port) : world(world), topology(topology), port(port) {}

  // Forgets a connection that the other end closed or this end gave up.
  void Forget(int connectionId) {
    auto link = connections.find(connectionId);
    if (link == connections.end()) return;
    // Frees the place that Connect counts against the receiving host's limit.
    if (link->second.accepted) --accepted;
    connections.erase(link);
    // Send refuses negative channels, so {connectionId, -1} sorts before every entry of this
    // connection and the loop meets them all.
    for (auto it = lastDelivery.lower_bound({connectionId, -1});
         it != lastDelivery.end() && it->first.first == connectionId;) {
      it = lastDelivery.erase(it);
    }
  }
  // The other end closed the connection: its messages on the way are delivered first, as a
  // reliable transport delivers what was sent before a disconnect.
  void Close(int connectionId) {
    auto link = connections.find(connectionId);
    if (link == connections.end()) return;
    link->second.closing = true;
    // The other host may be destroyed before this end reads the disconnect, so the pointer is
    // dropped now; Send then answers WrongConnection.
    link->second.remote = nullptr;
    double after = kAtOnce;
    for (auto it = lastDelivery.lower_bound({connectionId, -1});
         it != lastDelivery.end() && it->first.first == connectionId; ++it) {
      after = std::max(after, it->second);
    }
    // Due with the latest message of any channel: with last deliveries at 5.0 and 5.2 it is due at
    // 5.2, and it stands behind both in the inbox. The link stays, and keeps its place under the
    // limit, until Receive hands this event out.
    Push(NetworkEventType::Disconnect, connectionId, -1, after);
  }
  double Now() const { return world ? world->realtimeSinceStartup() : 0.0; }
  void Push(NetworkEventType type, int connectionId, int channelId = -1, double deliverAt = kAtOnce,
            std::vector<std::uint8_t> bytes = {}) {
    inbox.push_back(Pending{type, connectionId, channelId, deliverAt, std::move(bytes)});
  }

  World* world;
  HostTopology topology;
  int port;
  // Starts at 1 because Connect returns 0 for failure.
  int nextConnectionId = 1;
  int accepted = 0;
  std::map<int, Link> connections;
  std::deque<Pending> inbox;
  // Latest delivery time per (connection, channel): a message never overtakes an earlier one
  // of its channel, even when the delay is lowered in between.
  std::map<std::pair<int, int>, double> lastDelivery;
};

MemoryTransport::MemoryTransport() : MemoryTransport(nullptr) {}

MemoryTransport::MemoryTransport(std::shared_ptr<MemoryHub> hub)
    : hub_(std::move(hub)), world_(World::CurrentOrNull()) {
  // Transports made without a hub share one for the whole process and so can reach each other.
  if (!hub_) {
    static const std::shared_ptr<MemoryHub> processHub = NewHub();
    hub_ = processHub;
  }
}

MemoryTransport::~MemoryTransport() {
  // Removing the hosts tells the other ends and clears their pointers to them. The lock is not
  // recursive, hence RemoveHostLocked and not RemoveHost.
  std::lock_guard guard(hub_->lock);
  while (!hosts_.empty()) RemoveHostLocked(hosts_.begin()->first);
}

std::shared_ptr<MemoryHub> MemoryTransport::NewHub() { return std::make_shared<MemoryHub>(); }

void MemoryTransport::SetConditions(QosType kind, ChannelConditions conditions) {
  // Written as a negated comparison so that NaN is refused too.
  if (!(conditions.delaySeconds >= 0)) throw std::invalid_argument("SetConditions: the delay must not be negative");
  if (!(conditions.lossRate >= 0 && conditions.lossRate <= 1)) {
    throw std::invalid_argument("SetConditions: the loss rate must lie between 0 and 1");
  }
  if (conditions.lossRate > 0 && IsReliable(kind)) {
    throw std::invalid_argument("SetConditions: a reliable channel does not lose messages");
  }
  conditions_[kind] = conditions;
}

// Restarts the sequence that Drops draws from. Only kinds with a loss rate above 0 advance it, so
// other traffic does not shift the draws.
void MemoryTransport::SetLossSeed(std::uint64_t seed) { lossState_ = seed; }

void MemoryTransport::SetSourceAddress(std::string address) { sourceAddress_ = std::move(address); }

// Only the accepting end has an address: the source address the other transport had set when it
// connected. The connecting end's link stores an empty one, which is also the answer for an
// unknown host or connection.
std::string MemoryTransport::RemoteAddress(int hostId, int connectionId) const {
  std::lock_guard guard(hub_->lock);
  NetworkError ignored = NetworkError::Ok;
  const Host* host = FindHost(hosts_, hostId, ignored);
  const Host::Link* link = host ? FindConnection(host->connections, connectionId, ignored) : nullptr;
  return link ? link->remoteAddress : std::string();
}

bool MemoryTransport::Drops(QosType kind) {
  auto it = conditions_.find(kind);
  if (it == conditions_.end() || it->second.lossRate <= 0) return false;
  // splitmix64: the same draws on every platform for the same seed.
  std::uint64_t z = (lossState_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z ^= z >> 31;
  // The top 53 bits fill a double exactly and give a fraction from 0 up to but not including 1, so
  // a rate of 1 drops every message and a rate of 0.25 drops those whose 53 bits are below 2^51.
  const double fraction = static_cast<double>(z >> 11) * 0x1.0p-53;
  return fraction < it->second.lossRate;
}

void MemoryTransport::Shutdown() {
  std::lock_guard guard(hub_->lock);
  while (!hosts_.empty()) RemoveHostLocked(hosts_.begin()->first);
  started_ = false;
}

int MemoryTransport::AddHost(const HostTopology& topology, int port) {
  std::lock_guard guard(hub_->lock);
  if (port < 0 || port > 65535) {
    Debug::LogError("MemoryTransport: no port " + std::to_string(port));
    return -1;
  }
  // Port 0 asks for any free port. The cursor moves past the one it gives out, so a port freed
  // soon after is not picked again until the cursor has come round from 65535 to FirstFreePort.
  if (port == 0) {
    while (hub_->ports.count(hub_->nextPort) != 0) {
      hub_->nextPort = hub_->nextPort >= 65535 ? FirstFreePort : hub_->nextPort + 1;
    }
    port = hub_->nextPort;
    hub_->nextPort = hub_->nextPort >= 65535 ? FirstFreePort : hub_->nextPort + 1;
  } else if (hub_->ports.count(port) != 0) {
    Debug::LogError("MemoryTransport: port " + std::to_string(port) + " is already in use");
    return -1;
  }
  const int hostId = nextHostId_++;
  auto host = std::make_shared<Host>(world_, topology, port);
  hub_->ports[port] = host.get();
  hosts_[hostId] = std::move(host);
  return hostId;
}

bool MemoryTransport::RemoveHost(int hostId) {
  std::lock_guard guard(hub_->lock);
  if (hosts_.count(hostId) == 0) return false;
  RemoveHostLocked(hostId);
  return true;
}

// The caller holds the hub's lock and passes an id that is in hosts_; neither is checked here.
void MemoryTransport::RemoveHostLocked(int hostId) {
  auto it = hosts_.find(hostId);
  Host& host = *it->second;
  const std::map<int, Host::Link> links = std::move(host.connections);  // a host may be connected to itself
  for (const auto& [id, link] : links) {
    // A null remote is a connect nobody answered or a link the other end has already closed, so
    // there is nobody to tell.
    if (!link.remote || link.remote == &host) continue;
    // Unlike Disconnect, this forgets the other end's link at once: Receive there discards data
    // from this host that is still queued, and the disconnect does not wait for it.
    link.remote->Forget(link.remoteConnectionId);
    link.remote->Push(NetworkEventType::Disconnect, link.remoteConnectionId);
  }
  // Must come before the erase below, which can destroy the host that `host` refers to.
  hub_->ports.erase(host.port);
  hosts_.erase(it);
}

int MemoryTransport::HostPort(int hostId) const {
  std::lock_guard guard(hub_->lock);
  auto it = hosts_.find(hostId);
  return it == hosts_.end() ? 0 : it->second->port;
}

// The address is ignored; the port alone picks the host. Any known hostId gets a connection id,
// even when the connect fails, and the outcome arrives later as an event.
int MemoryTransport::Connect(int hostId, const std::string&, int port, NetworkError& error) {
  std::lock_guard guard(hub_->lock);
  Host* found = FindHost(hosts_, hostId, error);
  if (!found) return 0;
  error = NetworkError::Ok;
  Host& host = *found;
  const int connectionId = host.nextConnectionId++;
  auto target = hub_->ports.find(port);
  if (target == hub_->ports.end()) {
    // A link without a remote: no event follows, Send refuses it, and it stays until Disconnect or
    // the removal of the host.
    host.connections[connectionId] = {};  // nobody answers
    return connectionId;
  }
  Host& remote = *target->second;
  if (remote.accepted >= remote.topology.MaxDefaultConnections()) {
    // A refused connect leaves no link on either side, only this event under the id just returned.
    host.Push(NetworkEventType::Disconnect, connectionId);
    return connectionId;
  }
  const int remoteId = remote.nextConnectionId++;
  // Both links are made under one lock, so neither end sees half a pair. A host connected to
  // itself holds both in one map, for instance 1 pointing at 2 and 2 at 1.
  remote.connections[remoteId] = {&host, connectionId, true, sourceAddress_};
  ++remote.accepted;
  host.connections[connectionId] = {&remote, remoteId, false, {}};
  remote.Push(NetworkEventType::Connect, remoteId);
  host.Push(NetworkEventType::Connect, connectionId);
  return connectionId;
}

bool MemoryTransport::Disconnect(int hostId, int connectionId, NetworkError& error) {
  std::lock_guard guard(hub_->lock);
  Host* host = FindHost(hosts_, hostId, error);
  const Host::Link* link = host ? FindConnection(host->connections, connectionId, error) : nullptr;
  if (!link) return false;
  // The link lives in the map that Forget erases from, so the other end is closed first. That end
  // still gets what was sent before; this end drops its unread data and gets its own Disconnect
  // event.
  if (Host* remote = link->remote) remote->Close(link->remoteConnectionId);
  host->Forget(connectionId);
  host->Push(NetworkEventType::Disconnect, connectionId);
  error = NetworkError::Ok;
  return true;
}

bool MemoryTransport::Send(int hostId, int connectionId, int channelId, std::span<const std::uint8_t> bytes,
                           NetworkError& error) {
  std::lock_guard guard(hub_->lock);
  Host* found = FindHost(hosts_, hostId, error);
  const Host::Link* link = found ? FindConnection(found->connections, connectionId, error) : nullptr;
  if (!link) return false;
  if (!link->remote) {
    error = NetworkError::WrongConnection;  // not answered yet, or closed by the other end
    return false;
  }
  Host& host = *found;
  if (channelId < 0 || channelId >= host.topology.DefaultConfig().ChannelCount()) {
    error = NetworkError::BadMessage;
    return false;
  }
  error = NetworkError::Ok;
  const QosType kind = host.topology.DefaultConfig().GetChannel(channelId);
  if (Drops(kind)) return true;  // lost on the way: the sender cannot tell

  Host& remote = *link->remote;
  const int remoteId = link->remoteConnectionId;
  double deliverAt = kAtOnce;
  auto conditions = conditions_.find(kind);
  if (conditions != conditions_.end() && conditions->second.delaySeconds > 0) {
    // Taken from the receiver's clock, since the two hosts may belong to different worlds.
    deliverAt = remote.Now() + conditions->second.delaySeconds;
  }
  double& last = remote.lastDelivery.try_emplace({remoteId, channelId}, kAtOnce).first->second;
  // Keeps the channel in order: a message sent at 10.0 with a delay of 0.5 is due at 10.5, and one
  // sent just after the delay is set to 0 is raised from kAtOnce to 10.5 as well.
  deliverAt = std::max(deliverAt, last);
  last = deliverAt;
  remote.Push(NetworkEventType::Data, remoteId, channelId, deliverAt, {bytes.begin(), bytes.end()});
  return true;
}

// Hands out the first event in the inbox that is due, or an event without one when none is.
// Messages not yet due are stepped over, so another channel or connection is not held up by them.
ReceivedEvent MemoryTransport::Receive(int hostId, std::span<std::uint8_t> buffer) {
  std::lock_guard guard(hub_->lock);
  ReceivedEvent event;
  Host* found = FindHost(hosts_, hostId, event.error);
  if (!found) return event;
  Host& host = *found;
  // The clock is read at most once per call, and only if a delayed event turns up.
  bool haveNow = false;
  double now = 0;
  for (auto pending = host.inbox.begin(); pending != host.inbox.end();) {
    // Only data needs a living connection. Connect and Disconnect events pass without one, because
    // a refused connect and a local Disconnect leave no link behind.
    if (pending->type == NetworkEventType::Data && host.connections.count(pending->connectionId) == 0) {
      pending = host.inbox.erase(pending);  // its connection is gone, and the message with it
      continue;
    }
    if (pending->deliverAt != kAtOnce) {
      if (!haveNow) {
        now = host.Now();
        haveNow = true;
      }
      if (pending->deliverAt > now) {
        ++pending;
        continue;
      }
    }
    if (pending->type == NetworkEventType::Data) {
      event = DataEvent(pending->connectionId, pending->channelId, pending->bytes, buffer);
    } else {
      if (pending->type == NetworkEventType::Disconnect) {
        auto link = host.connections.find(pending->connectionId);
        // Completes what Close began; in the other cases the link was forgotten before the event
        // was queued, or never made.
        if (link != host.connections.end() && link->second.closing) host.Forget(pending->connectionId);
      }
      event.type = pending->type;
      event.connectionId = pending->connectionId;
      event.channelId = pending->channelId;
    }
    // Erased only after the event is filled from it, and whatever DataEvent reports, so a message
    // is offered once.
    host.inbox.erase(pending);
    return event;
  }
  return event;
}

}  // namespace engine
