/*
 * Carries engine messages over reliable-UDP peers and turns what those peers queue into transport
 * events. A host owns one server peer, plus one client peer for each connection it opens itself,
 * and both sorts share a single table of links keyed by connection id. Send looks up a link,
 * frames the bytes with their size and picks the delivery method from the channel id. Receive goes
 * the other way: it reads the server's queue, then those of the clients, and Translate updates the
 * link table while producing at most one event per message. Closing from this end bypasses the
 * peers' queues and leaves its event in closedHere, which Receive reads first.
 */
#include "engine/rudp/rudp_transport.h"

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

#include "engine/core/debug.h"

namespace engine {

namespace {

// Writes the peer's own log lines, and why a peer could not start, to the engine log.
void LogPeerLine(const RudpIncomingMessage& message) {
  switch (message.messageType) {
    case RudpMessageType::ErrorMessage:
      Debug::LogError(message.text);
      break;
    case RudpMessageType::WarningMessage:
      Debug::LogWarning(message.text);
      break;
    case RudpMessageType::DebugMessage:
    case RudpMessageType::VerboseDebugMessage:
      Debug::Log(message.text);
      break;
    // Status changes, data and approval requests leave no trace here, so any message may be passed
    // in.
    default:
      break;
  }
}

// Empties the queue for good, discarding whatever is not a log line, so it suits only a peer that
// is about to be thrown away.
void DrainLog(RudpPeer& peer) {
  while (std::optional<RudpIncomingMessage> message = peer.ReadMessage()) LogPeerLine(*message);
}

}  // namespace

struct RudpTransport::Host {
  struct Link {
    // Holding the connection also keeps its address from being reused while acceptedIds has that
    // address as a key, so the two entries must be removed together.
    std::shared_ptr<RudpConnection> connection;
    std::unique_ptr<RudpClient> client;  // for the connections this host started
    // False from Connect until the client reports Connected; Send refuses until then. Accepted
    // links are created with it already true.
    bool up = false;
  };

  explicit Host(const HostTopology& topology) : topology(topology) {
    const auto& channels = topology.DefaultConfig().Channels();
    for (std::size_t i = 0; i < channels.size(); ++i) {
      const RudpDeliveryMethod method = DeliveryMethodOf(channels[i]);
      methods.push_back(method);
      // try_emplace keeps the first entry, so the lowest channel wins. With channel 0 Reliable and
      // channel 1 ReliableFragmented, methods holds ReliableOrdered twice and channelOf maps it to
      // 0: a message sent on 1 is reported on 0.
      channelOf.try_emplace(method, static_cast<int>(i));
    }
  }

  // Falls back to channel 0 when no channel of this topology uses the method, as can happen when
  // the other end has a different topology.
  int ChannelOf(RudpDeliveryMethod method) const {
    auto it = channelOf.find(method);
    return it == channelOf.end() ? 0 : it->second;
  }

  HostTopology topology;
  std::vector<RudpDeliveryMethod> methods;  // by channel id
  std::map<RudpDeliveryMethod, int> channelOf;
  std::unique_ptr<RudpServer> server;
  // Starts at 1 because 0 means "failed" from Connect and "the server's queue" or "unknown sender"
  // in Translate.
  int nextConnectionId = 1;
  std::map<int, Link> links;                         // by connection id
  std::map<const RudpConnection*, int> acceptedIds;  // the server's connections
  std::deque<ReceivedEvent> closedHere;              // Disconnect events of connections closed by this end
};

RudpTransport::RudpTransport(std::string appIdentifier) : appIdentifier_(std::move(appIdentifier)) {}

RudpTransport::~RudpTransport() { Shutdown(); }

RudpDeliveryMethod RudpTransport::DeliveryMethodOf(QosType kind) {
  switch (kind) {
    case QosType::Unreliable:
    case QosType::UnreliableFragmented:
      return RudpDeliveryMethod::Unreliable;
    case QosType::UnreliableSequenced:
    case QosType::StateUpdate:
    case QosType::UnreliableFragmentedSequenced:
      return RudpDeliveryMethod::UnreliableSequenced;
    case QosType::ReliableSequenced:
    case QosType::ReliableStateUpdate:
    case QosType::ReliableFragmentedSequenced:
      return RudpDeliveryMethod::ReliableSequenced;
    case QosType::Reliable:
    case QosType::ReliableFragmented:
    case QosType::AllCostDelivery:
      break;
  }
  // Reached by the plain reliable kinds and by any value outside the enum, so an unmapped kind
  // gets ordered, reliable delivery.
  return RudpDeliveryMethod::ReliableOrdered;
}

RudpConfig RudpTransport::MakeConfig(int port, int maximumConnections) const {
  RudpConfig config(appIdentifier_);
  config.port = port;
  config.maximumConnections = maximumConnections;
  config.pingInterval = 3.0F;
  config.connectionTimeout = 180.0F;
  // 30 attempts of 3 s let an unanswered connect run for about 90 s before its link ends.
  config.maximumHandshakeAttempts = 30;
  config.resendHandshakeInterval = 3.0F;
  return config;
}

// RemoveHost erases the entry it is given, so begin() moves on until the map is empty. A second
// call, such as the destructor's, finds nothing to do. nextHostId_ is not reset, so ids are not
// reused after a restart.
void RudpTransport::Shutdown() {
  while (!hosts_.empty()) RemoveHost(hosts_.begin()->first);
  started_ = false;
}

int RudpTransport::AddHost(const HostTopology& topology, int port) {
  auto host = std::make_unique<Host>(topology);
  host->server = std::make_unique<RudpServer>(MakeConfig(port, topology.MaxDefaultConnections()));
  if (!host->server->Start()) {
    // The reason for the failure exists only in the server's queue, which is destroyed on return.
    DrainLog(*host->server);
    return -1;
  }
  const int hostId = nextHostId_++;
  hosts_[hostId] = std::move(host);
  return hostId;
}

bool RudpTransport::RemoveHost(int hostId) {
  auto it = hosts_.find(hostId);
  if (it == hosts_.end()) return false;
  Host& host = *it->second;
  for (auto& [id, link] : host.links) {
    if (link.client) link.client->Shutdown({});
  }
  host.server->Shutdown({});
  // Undelivered events go with the host, closedHere included, so its connections get no Disconnect
  // event.
  hosts_.erase(it);
  return true;
}

int RudpTransport::HostPort(int hostId) const {
  auto it = hosts_.find(hostId);
  return it == hosts_.end() ? 0 : it->second->server->Port();
}

int RudpTransport::Connect(int hostId, const std::string& address, int port, NetworkError& error) {
  Host* found = FindHost(hosts_, hostId, error);
  if (!found) return 0;
  error = NetworkError::Ok;
  Host& host = *found;
  // Port 0 takes any free port, and the one allowed connection is the one to the remote host.
  auto client = std::make_unique<RudpClient>(MakeConfig(0, 1));
  std::shared_ptr<RudpConnection> connection;
  if (client->Start()) connection = client->Connect(address, port);
  if (!connection) {
    DrainLog(*client);
    return 0;
  }
  const int connectionId = host.nextConnectionId++;
  // The link exists before the handshake ends, so Disconnect can already cancel it by this id.
  host.links[connectionId] = Host::Link{std::move(connection), std::move(client), false};
  return connectionId;
}

bool RudpTransport::Disconnect(int hostId, int connectionId, NetworkError& error) {
  Host* host = FindHost(hosts_, hostId, error);
  Host::Link* link = host ? FindConnection(host->links, connectionId, error) : nullptr;
  if (!link) return false;
  if (link->client) {
    link->client->Shutdown({});
  } else {
    link->connection->Disconnect({});
    // With the id forgotten, data and the Disconnected status still to come from this connection
    // translate to nothing, so the event queued below is the only one.
    host->acceptedIds.erase(link->connection.get());
  }
  host->links.erase(connectionId);
  host->closedHere.push_back({NetworkEventType::Disconnect, connectionId, -1, 0, NetworkError::Ok});
  error = NetworkError::Ok;
  return true;
}

bool RudpTransport::Send(int hostId, int connectionId, int channelId, std::span<const std::uint8_t> bytes,
                         NetworkError& error) {
  Host* host = FindHost(hosts_, hostId, error);
  Host::Link* link = host ? FindConnection(host->links, connectionId, error) : nullptr;
  if (!link) return false;
  if (!link->up) {
    error = NetworkError::WrongConnection;  // not answered yet
    return false;
  }
  if (channelId < 0 || channelId >= static_cast<int>(host->methods.size()) || bytes.empty()) {
    error = NetworkError::BadMessage;
    return false;
  }
  // Five bytes is the longest size prefix. For 100 bytes the prefix is 0xC8 0x01, giving a packet
  // of 102 bytes within the 105 reserved.
  RudpOutgoingMessage message(bytes.size() + 5);
  message.WriteVariableInt32(static_cast<std::int32_t>(bytes.size()));
  message.Write(bytes);
  switch (link->connection->SendMessage(message, host->methods[static_cast<std::size_t>(channelId)])) {
    case RudpSendResult::Sent:
      error = NetworkError::Ok;
      return true;
    case RudpSendResult::FailedNotConnected:
      error = NetworkError::WrongConnection;
      return false;
    case RudpSendResult::Dropped:
      break;
  }
  Debug::LogError("RudpTransport: a message of " + std::to_string(bytes.size()) + " bytes could not be queued");
  error = NetworkError::BadMessage;
  return false;
}

ReceivedEvent RudpTransport::Receive(int hostId, std::span<std::uint8_t> buffer) {
  ReceivedEvent none;
  Host* found = FindHost(hosts_, hostId, none.error);
  if (!found) return none;
  Host& host = *found;
  if (!host.closedHere.empty()) {
    ReceivedEvent event = host.closedHere.front();
    host.closedHere.pop_front();
    return event;
  }
  while (std::optional<RudpIncomingMessage> message = host.server->ReadMessage()) {
    if (std::optional<ReceivedEvent> event = Translate(host, 0, *message, buffer)) return *event;
  }
  for (auto& [id, link] : host.links) {
    // Accepted links have no peer of their own; their messages came through the server's queue
    // above.
    if (!link.client) continue;
    // Translate ends a link only with the event it returns, so the loop stops right there.
    while (std::optional<RudpIncomingMessage> message = link.client->ReadMessage()) {
      if (std::optional<ReceivedEvent> event = Translate(host, id, *message, buffer)) return *event;
    }
  }
  return none;
}

std::optional<ReceivedEvent> RudpTransport::Translate(Host& host, int linkId, RudpIncomingMessage& message,
                                                      std::span<std::uint8_t> buffer) {
  const RudpConnection* sender = message.senderConnection.get();
  int connectionId = linkId;
  // Server messages carry only the connection, so its id is looked up by address; 0 then means it
  // has not been reported yet.
  if (linkId == 0 && sender != nullptr) {
    auto known = host.acceptedIds.find(sender);
    connectionId = known == host.acceptedIds.end() ? 0 : known->second;
  }

  switch (message.messageType) {
    case RudpMessageType::StatusChanged:
      if (message.status == RudpConnectionStatus::Connected) {
        if (linkId != 0) {
          host.links[linkId].up = true;
        } else if (connectionId == 0) {
          connectionId = host.nextConnectionId++;
          host.acceptedIds[sender] = connectionId;
          host.links[connectionId] = Host::Link{message.senderConnection, nullptr, true};
        } else {
          // A connection that already has an id gets no second Connect event.
          return std::nullopt;
        }
        return ReceivedEvent{NetworkEventType::Connect, connectionId, -1, 0, NetworkError::Ok};
      }
      // A client whose handshake fails also ends here, so its id can see Disconnect without a
      // Connect before it. An incoming connection that never got an id ends silently.
      if (message.status == RudpConnectionStatus::Disconnected && connectionId != 0) {
        if (linkId == 0) host.acceptedIds.erase(sender);
        host.links.erase(connectionId);  // a client's peer goes with it
        return ReceivedEvent{NetworkEventType::Disconnect, connectionId, -1, 0, NetworkError::Ok};
      }
      return std::nullopt;
    case RudpMessageType::Data: {
      auto link = host.links.find(connectionId);
      if (connectionId == 0 || link == host.links.end() || !link->second.up) return std::nullopt;
      // The packet is untrusted: a size that does not match what follows drops it.
      const std::optional<std::int32_t> size = message.ReadVariableInt32();
      // The sign is checked before the cast to unsigned, and position never exceeds the length, so
      // the subtraction cannot wrap. Bytes 06 01 02 03 read as size 3 with 4 - 1 = 3 left and
      // pass; one byte more or less and the message is dropped.
      if (!size || *size < 0 || static_cast<std::size_t>(*size) != message.LengthBytes() - message.position) {
        return std::nullopt;
      }
      const auto bytes = std::span<const std::uint8_t>(message.data).subspan(message.position);
      return DataEvent(connectionId, host.ChannelOf(message.deliveryMethod), bytes, buffer);
    }
    default:
      LogPeerLine(message);
      return std::nullopt;
  }
}

}  // namespace engine
