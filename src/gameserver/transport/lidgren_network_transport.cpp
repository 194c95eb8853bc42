/*
 * Carries the engine's host, connection and channel calls over reliable-UDP peers, one peer per
 * host id. AddHost builds the peer and its channel tables, and the other calls find it through
 * FindPeer. Sending puts two bytes, delivery method and sequence channel, before the message;
 * Receive turns them back into a channel id, so both ends need the same channel configuration. On
 * a server, connection ids are given out and dropped inside Receive as status changes are read, so
 * a connection cannot be addressed until its Connect event has been read.
 */
#include "gameserver/transport/lidgren_network_transport.h"

#include <array>
#include <cmath>
#include <exception>
#include <unordered_map>

#include "engine/core/debug.h"

namespace Korvane {

using engine::Debug;
using engine::NetworkError;
using engine::NetworkEventType;
using engine::QosType;
using engine::RudpConnectionStatus;
using engine::RudpDeliveryMethod;
using engine::RudpMessageType;

namespace {
// A client peer has a single connection, reported under this fixed id; a server counts its own ids
// up from 1.
constexpr int kClientConnectionId = 1;
constexpr std::size_t kHeaderSize = 2;  // delivery method, sequence channel

// The delivery methods a packet header may name, as indices of a table.
int MethodIndex(RudpDeliveryMethod method) {
  switch (method) {
    case RudpDeliveryMethod::Unreliable: return 0;
    case RudpDeliveryMethod::UnreliableSequenced: return 1;
    case RudpDeliveryMethod::ReliableUnordered: return 2;
    case RudpDeliveryMethod::ReliableSequenced: return 3;
    case RudpDeliveryMethod::ReliableOrdered: return 4;
    default: return -1;
  }
}

}  // namespace

// All the state of one host. AddHost sets exactly one of client and server, and that choice
// decides how connection ids are read everywhere else.
struct LidgrenNetworkTransport::NetworkPeer {
  int peerID = 0;
  ChannelMap unetToLidgrenChannelDict;
  ReverseChannelMap lidgrenToUnetChannelDict;
  // Both maps as tables, looked up per message: by channel id, and by method index and
  // sequence channel (-1: no entry).
  std::vector<LidgrenChannel> channels;
  std::array<std::vector<int>, 5> channelIds;
  std::unique_ptr<engine::RudpClient> client;  // a client peer
  std::unique_ptr<engine::RudpServer> server;  // a server peer
  // Shared ownership keeps the object readable after the connection closes, so Send can still ask
  // its status.
  std::shared_ptr<engine::RudpConnection> clientConnection;  // the last one Connect started
  // Counts up and is not wound back by Forget, so an id that has gone is not given to a later
  // connection.
  int nextConnectionId = 1;
  std::unordered_map<engine::RudpConnection*, int> connectionIdDict;
  // This map owns a reference to each connection, which is what keeps the raw pointers in
  // connectionIdDict, lastSender and lastTarget valid. Entries must leave all of them together,
  // through Forget.
  std::unordered_map<int, std::shared_ptr<engine::RudpConnection>> connectionDict;
  // The last connection looked up each way: messages come and go in runs of one connection.
  engine::RudpConnection* lastSender = nullptr;
  int lastSenderId = -1;
  int lastTargetId = -1;
  engine::RudpConnection* lastTarget = nullptr;
  // Each message read goes here; its data's storage is swapped with the peer's queue.
  engine::RudpIncomingMessage incoming;
  // Asked before a client is let in; none: every client is.
  ConnectFilter connectFilter;

  bool isClient() const { return client != nullptr; }
  engine::RudpPeer& peer() const {
    if (client) return *client;
    return *server;
  }
  // Runs once the two maps are filled; the lookups made per message read the tables and not the
  // maps, so a later change to a map would go unseen.
  void BuildTables() {
    for (const auto& [id, channel] : unetToLidgrenChannelDict) {
      if (static_cast<std::size_t>(id) >= channels.size()) channels.resize(static_cast<std::size_t>(id) + 1);
      channels[static_cast<std::size_t>(id)] = channel;
    }
    for (const auto& [channel, id] : lidgrenToUnetChannelDict) {
      const int method = MethodIndex(channel.deliveryMethod);
      if (method < 0 || channel.sequenceChannel < 0) continue;
      auto& ids = channelIds[static_cast<std::size_t>(method)];
      const auto sequence = static_cast<std::size_t>(channel.sequenceChannel);
      // Gaps are filled with -1. If sequence channel 2 of ReliableOrdered comes first,
      // channelIds[4] grows to three entries, of which 0 and 1 stay -1 until their own ids are
      // stored.
      if (sequence >= ids.size()) ids.resize(sequence + 1, -1);
      ids[sequence] = id;
    }
  }
  // -1 for a connection without an id.
  int IdOf(engine::RudpConnection* sender) {
    // The null test matters: lastSender is null at the start and after Forget, and a null sender
    // would otherwise match it and get a stale id. A failed lookup leaves the remembered pair as
    // it was.
    if (sender == lastSender && sender) return lastSenderId;
    auto it = connectionIdDict.find(sender);
    if (it == connectionIdDict.end()) return -1;
    lastSender = sender;
    lastSenderId = it->second;
    return lastSenderId;
  }
  // Null for an id without a connection.
  engine::RudpConnection* ConnectionOf(int id) {
    // Forget clears lastTarget but leaves lastTargetId, so the pointer test is what tells that the
    // remembered pair still holds.
    if (id == lastTargetId && lastTarget) return lastTarget;
    auto it = connectionDict.find(id);
    if (it == connectionDict.end()) return nullptr;
    lastTargetId = id;
    lastTarget = it->second.get();
    return lastTarget;
  }
  // Clears the remembered pairs as well as the maps. Without that, a new connection allocated at
  // the same address could be taken for the old one, and a send to the old id would use a pointer
  // whose owner is gone.
  void Forget(engine::RudpConnection* sender, int id) {
    connectionIdDict.erase(sender);
    connectionDict.erase(id);
    if (lastSender == sender) lastSender = nullptr;
    if (lastTargetId == id) lastTarget = nullptr;
  }
  // The channel id of a received packet's header; 0 for a pair without an entry.
  int ChannelIdOf(std::uint8_t method, std::uint8_t sequence) const {
    // Both bytes come from the remote side, so the method is checked through MethodIndex and the
    // sequence against the table's size before either is used as an index.
    const int index = MethodIndex(static_cast<RudpDeliveryMethod>(method));
    if (index < 0) return 0;
    const auto& ids = channelIds[static_cast<std::size_t>(index)];
    return sequence < ids.size() && ids[sequence] >= 0 ? ids[sequence] : 0;
  }
};

// Fragmentation makes no difference here: a fragmented kind shares the method of its plain
// counterpart. Kinds without a case get ReliableOrdered, the strictest of the methods.
RudpDeliveryMethod LidgrenNetworkTransport::DeliveryMethodOf(QosType kind) {
  switch (kind) {
    case QosType::Unreliable:
    case QosType::UnreliableFragmented: return RudpDeliveryMethod::Unreliable;
    case QosType::UnreliableSequenced:
    case QosType::StateUpdate:
    case QosType::UnreliableFragmentedSequenced: return RudpDeliveryMethod::UnreliableSequenced;
    case QosType::Reliable: return RudpDeliveryMethod::ReliableUnordered;
    case QosType::ReliableStateUpdate:
    case QosType::ReliableFragmentedSequenced: return RudpDeliveryMethod::ReliableSequenced;
    default: return RudpDeliveryMethod::ReliableOrdered;
  }
}

std::pair<LidgrenNetworkTransport::ChannelMap, LidgrenNetworkTransport::ReverseChannelMap>
LidgrenNetworkTransport::MapChannels(const engine::ConnectionConfig& config) {
  ChannelMap forward;
  ReverseChannelMap reverse;
  std::map<QosType, int> earlier;
  for (int id = 0; id < config.ChannelCount(); ++id) {
    const QosType kind = config.GetChannel(id);
    // The count of earlier channels of the same kind becomes the sequence channel, starting at 0
    // because operator[] creates a zero. Kinds Reliable, Unreliable, Reliable give
    // (ReliableUnordered, 0), (Unreliable, 0) and (ReliableUnordered, 1).
    const LidgrenChannel channel{DeliveryMethodOf(kind), earlier[kind]++};
    forward[id] = channel;
    reverse[channel] = id;
  }
  return {std::move(forward), std::move(reverse)};
}

// Port 0 stands for a client throughout: it skips the approval step and the limits on half-open
// connections, which concern incoming connects.
engine::RudpConfig LidgrenNetworkTransport::PeerConfig(int port, int maximumConnections) {
  engine::RudpConfig config(AppIdentifier);
  config.port = port;
  config.maximumConnections = maximumConnections;
  config.resendHandshakeInterval = 3.0F;
  config.maximumHandshakeAttempts = 30;
  config.pingInterval = 3.0F;
  config.connectionTimeout = 180.0F;
  // The IPv6 wildcard address; with dualStack the same socket serves IPv4 as well.
  config.localAddress = "::";
  config.dualStack = true;
  // The layer's messages are at most this long, and a packet carries the method and sequence
  // channel bytes before them; ENet would otherwise set aside room for 32 MiB per peer.
  config.maximumMessageSize = kMaxPacketBytes;
  // A server asks its connect filter (SetConnectFilter) before it lets a client in.
  if (port != 0) config.EnableMessageType(RudpMessageType::ConnectionApproval);
  // A flood of connects from a player's own address (one carrier's NAT) holds few slots
  // and never keeps the player's connect waiting for its resends.
  if (port != 0) {
    // A starting value: AddHost replaces it with the transport's own handshakesPerAddress_ for a
    // server.
    config.maximumHalfOpenPerAddress = DefaultHandshakesPerAddress;
    config.replaceOldestHalfOpen = true;
  }
  return config;
}

LidgrenNetworkTransport::LidgrenNetworkTransport() = default;
LidgrenNetworkTransport::~LidgrenNetworkTransport() = default;

// Writes error for an id out of range and leaves it alone on success, so callers set Ok themselves
// or start from it. The pointer belongs to peersById_.
LidgrenNetworkTransport::NetworkPeer* LidgrenNetworkTransport::FindPeer(int hostId, NetworkError& error) const {
  if (hostId <= 0 || static_cast<std::size_t>(hostId) >= peersById_.size()) {
    error = NetworkError::WrongHost;
    return nullptr;
  }
  return peersById_[static_cast<std::size_t>(hostId)].get();
}

std::shared_ptr<engine::RudpConnection> LidgrenNetworkTransport::FindConnection(const NetworkPeer& peer,
                                                                                int connectionId) const {
  // A client peer has the one connection, whatever id is asked for.
  if (peer.isClient()) return peer.client->ServerConnection();
  auto it = peer.connectionDict.find(connectionId);
  return it == peer.connectionDict.end() ? nullptr : it->second;
}

// Returns the new host id, or -1 if the peer cannot start. The peer is numbered and stored only
// after Start succeeds, so a failure uses up no id and the local unique_ptr destroys what was
// built.
int LidgrenNetworkTransport::AddHost(const engine::HostTopology& topology, int port) {
  auto peer = std::make_unique<NetworkPeer>();
  const bool isClient = port == 0;
  auto config = PeerConfig(port, topology.MaxDefaultConnections());
  if (!isClient) config.maximumHalfOpenPerAddress = handshakesPerAddress_;
  if (isClient && !clientLocalAddress_.empty()) {
    config.localAddress = clientLocalAddress_;
    // The socket is bound to one given address here, not to the wildcard that dual stack goes
    // with.
    config.dualStack = false;
  }
  if (isClient) peer->client = std::make_unique<engine::RudpClient>(std::move(config));
  else peer->server = std::make_unique<engine::RudpServer>(std::move(config));
  auto [forward, reverse] = MapChannels(topology.DefaultConfig());
  peer->unetToLidgrenChannelDict = std::move(forward);
  peer->lidgrenToUnetChannelDict = std::move(reverse);
  // Must follow the two moves above, as it reads the peer's own maps.
  peer->BuildTables();
  if (!peer->peer().Start()) {
    // The peer queued why; nothing can use a host that has no socket.
    while (auto message = peer->peer().ReadMessage()) Debug::LogError(message->text);
    Debug::LogError("LidgrenNetworkTransport: cannot open a " + std::string(isClient ? "client" : "server") +
                    " peer on port " + std::to_string(port));
    return -1;
  }
  peer->peerID = nextPeerId_++;
  const int id = peer->peerID;
  Debug::Log("LidgrenNetworkTransport AddHost " + std::to_string(id) + (isClient ? ": client peer" : ": server peer on port " + std::to_string(port)));
  // The id is the index into the vector, so it is grown to id + 1: host 3 needs at least four
  // slots.
  if (peersById_.size() <= static_cast<std::size_t>(id)) peersById_.resize(static_cast<std::size_t>(id) + 1);
  peersById_[static_cast<std::size_t>(id)] = std::move(peer);
  return id;
}

bool LidgrenNetworkTransport::RemoveHost(int hostId) {
  NetworkError error = NetworkError::Ok;
  NetworkPeer* peer = FindPeer(hostId, error);
  if (!peer) return false;
  // Shuts the peer down but leaves it in peersById_, so the id still resolves afterwards and
  // pointers to the peer stay valid.
  peer->peer().Shutdown("");
  return true;
}

int LidgrenNetworkTransport::HostPort(int hostId) const {
  NetworkError error = NetworkError::Ok;
  const NetworkPeer* peer = FindPeer(hostId, error);
  // An unknown host gives 0.
  return peer ? peer->peer().Port() : 0;
}

// Starts a connection and returns at once; success is reported later by a Connect event from
// Receive. The results differ by cause: -1 for a host that is unknown or is a server, 0 when the
// attempt could not be started, and otherwise the fixed client id.
int LidgrenNetworkTransport::Connect(int hostId, const std::string& address, int port, NetworkError& error) {
  NetworkPeer* peer = FindPeer(hostId, error);
  if (!peer) return -1;
  if (!peer->isClient()) {
    error = NetworkError::WrongHost;
    return -1;
  }
  error = NetworkError::Ok;
  auto started = peer->client->Connect(address, port);
  if (!started) {
    // Empties the queue to log why the attempt failed; messages of other kinds read here are
    // dropped.
    while (auto message = peer->client->ReadMessage()) {
      if (message->messageType == RudpMessageType::ErrorMessage) Debug::LogError(message->text);
    }
    Debug::LogError("LidgrenNetworkTransport: cannot connect to " + address + ":" + std::to_string(port));
    return 0;
  }
  // Send uses this pointer, so a later Connect redirects sending to the newer connection.
  peer->clientConnection = std::move(started);
  return kClientConnectionId;
}

bool LidgrenNetworkTransport::Disconnect(int hostId, int connectionId, NetworkError& error) {
  NetworkPeer* peer = FindPeer(hostId, error);
  if (!peer) return false;
  // The connection id is not looked at for a client.
  if (peer->isClient()) {
    error = NetworkError::Ok;
    peer->client->Disconnect("");
    return true;
  }
  auto connection = FindConnection(*peer, connectionId);
  if (!connection) {
    error = NetworkError::WrongConnection;
    return false;
  }
  error = NetworkError::Ok;
  connection->Disconnect("");
  return true;
}

// True means the peer accepted the message for sending. A false result does not always come with
// an error code: failures other than a lost connection are logged and leave error at Ok, so
// callers must test the returned value too.
bool LidgrenNetworkTransport::Send(int hostId, int connectionId, int channelId, std::span<const std::uint8_t> bytes,
                                   NetworkError& error) {
  NetworkPeer* peer = FindPeer(hostId, error);
  if (!peer) return false;
  // Looked up without taking a reference: the peer keeps its connections for the call.
  engine::RudpConnection* connection = nullptr;
  if (peer->isClient()) {
    error = NetworkError::Ok;
    // The peer's server connection while there is one; once gone it reads Disconnected.
    connection = peer->clientConnection.get();
    // A client checks the status itself because its pointer outlives the connection. On a server,
    // Forget removes a closed connection from the lookup, and the result of SendMessage covers the
    // time before that.
    if (!connection || connection->Status() != RudpConnectionStatus::Connected) {
      error = NetworkError::WrongConnection;
      return false;
    }
  } else {
    connection = peer->ConnectionOf(connectionId);
    if (!connection) {
      error = NetworkError::WrongConnection;
      return false;
    }
    error = NetworkError::Ok;
  }
  const LidgrenChannel channel = ChannelOf(*peer, channelId);
  // ChannelIdOf on the far side reads these bytes in this order. Header and payload are passed
  // separately, so the message needs no joining here.
  const std::uint8_t header[kHeaderSize] = {static_cast<std::uint8_t>(channel.deliveryMethod),
                                            static_cast<std::uint8_t>(channel.sequenceChannel)};
  const auto result = connection->SendMessage(header, bytes, channel.deliveryMethod);
  if (result == engine::RudpSendResult::FailedNotConnected) {
    // The player left between our lookup and the send (its disconnect is on its way): a race no
    // honest peer can avoid, reported as a gone connection, as the engine's own transport does.
    error = NetworkError::WrongConnection;
    return false;
  }
  if (result != engine::RudpSendResult::Sent) {
    LogFailedSend(channelId, result);
    return false;
  }
  return true;
}

LidgrenNetworkTransport::LidgrenChannel LidgrenNetworkTransport::ChannelOf(const NetworkPeer& peer, int channelId) {
  // An id outside the table gets a default LidgrenChannel and the send goes on. The upper bound is
  // the highest configured id.
  if (channelId >= 0 && static_cast<std::size_t>(channelId) < peer.channels.size()) {
    return peer.channels[static_cast<std::size_t>(channelId)];
  }
  return {};
}

void LidgrenNetworkTransport::LogFailedSend(int channelId, engine::RudpSendResult result) {
  Debug::LogError("LidgrenNetworkTransport: send on channel " + std::to_string(channelId) + " failed (" +
                  std::to_string(static_cast<int>(result)) + ")");
}

// Works in two passes around one shared send: the first collects the connections that exist, the
// second hands the results back to their places. outcomes runs parallel to connectionIds and needs
// at least as many entries.
void LidgrenNetworkTransport::SendToMany(int hostId, std::span<const int> connectionIds, int channelId,
                                         std::span<const std::uint8_t> bytes, std::span<engine::SendOutcome> outcomes) {
  NetworkError error = NetworkError::Ok;
  NetworkPeer* peer = FindPeer(hostId, error);
  // A client peer has one connection: nothing to share.
  if (!peer || peer->isClient()) {
    INetworkTransport::SendToMany(hostId, connectionIds, channelId, bytes, outcomes);
    return;
  }
  // A member that is cleared and not rebuilt, so its storage is reused from call to call.
  manyConnections_.clear();
  for (std::size_t i = 0; i < connectionIds.size(); ++i) {
    engine::RudpConnection* connection = peer->ConnectionOf(connectionIds[i]);
    outcomes[i] = {false, connection ? NetworkError::Ok : NetworkError::WrongConnection};
    if (connection) manyConnections_.push_back(connection);
  }
  // One slot per connection found, sized before the call that fills it.
  manyResults_.resize(manyConnections_.size());
  const LidgrenChannel channel = ChannelOf(*peer, channelId);
  const std::uint8_t header[kHeaderSize] = {static_cast<std::uint8_t>(channel.deliveryMethod),
                                            static_cast<std::uint8_t>(channel.sequenceChannel)};
  peer->server->SendMessageToMany(manyConnections_, header, bytes, channel.deliveryMethod, manyResults_);
  std::size_t next = 0;
  for (std::size_t i = 0; i < connectionIds.size(); ++i) {
    // An error at this point can only come from the first pass, so the entry has no result to
    // take. For ids 4, 9, 5 with 9 unknown, manyResults_ holds two entries: 4 takes the first, 9
    // is skipped without moving next, and 5 takes the second.
    if (outcomes[i].error != NetworkError::Ok) continue;
    const engine::RudpSendResult result = manyResults_[next++];
    outcomes[i].sent = result == engine::RudpSendResult::Sent;
    if (result == engine::RudpSendResult::FailedNotConnected) {
      outcomes[i].error = NetworkError::WrongConnection;  // gone meanwhile, as in Send
    } else if (!outcomes[i].sent) {
      LogFailedSend(channelId, result);
    }
  }
}

// Handles at most one message besides approvals and returns it as an event. Log messages and
// status changes other than Connected and Disconnected also come back as Nothing, so Nothing does
// not prove that the queue is empty.
engine::ReceivedEvent LidgrenNetworkTransport::Receive(int hostId, std::span<std::uint8_t> buffer) {
  engine::ReceivedEvent event{NetworkEventType::Nothing, -1, -1, 0, NetworkError::Ok};
  NetworkPeer* peer = FindPeer(hostId, event.error);
  if (!peer) return event;
  engine::RudpIncomingMessage* message = &peer->incoming;
  // The header stays in the message; the engine's bytes go straight into its buffer.
  std::size_t copied = 0;
  try {
    // Approvals are answered here, and the next message read in their place.
    for (;;) {
      // copied tells where the payload went: above zero it is already in the caller's buffer, at
      // zero it is still in the message.
      if (!peer->peer().ReadMessage(*message, kHeaderSize, buffer, copied)) return event;
      if (message->messageType != RudpMessageType::ConnectionApproval) break;
      engine::RudpConnection* asking = message->senderConnection.get();
      // Closed since it asked (in the same service): the filter is not asked, as what it
      // approves is counted until the connect that will never come.
      if (!asking || asking->Status() != RudpConnectionStatus::RespondedAwaitingApproval) continue;
      // An empty string lets the client in, which is also the outcome without a filter; other text
      // is the reason passed to Deny.
      const std::string refusal = peer->connectFilter ? peer->connectFilter(asking->RemoteAddress()) : std::string();
      if (refusal.empty()) {
        asking->Approve();
      } else {
        asking->Deny(refusal);
      }
    }
    switch (message->messageType) {
      case RudpMessageType::StatusChanged: {
        engine::RudpConnection* sender = message->senderConnection.get();
        if (!peer->isClient() && sender) {
          Debug::Log(sender->RemoteAddress() + " status changed: " + std::string(engine::ToString(message->status)));
        }
        // Stays -1 when a server has no id for the connection, as when it closes before it ever
        // reached Connected.
        int id = -1;
        if (message->status == RudpConnectionStatus::Connected) {
          event.type = NetworkEventType::Connect;
          if (peer->isClient()) {
            id = kClientConnectionId;
          } else if (sender) {
            id = peer->nextConnectionId++;
            peer->connectionIdDict[sender] = id;
            // Stores the shared pointer, not the raw one, so the connection lives at least until
            // Forget.
            peer->connectionDict[id] = message->senderConnection;
          }
        } else if (message->status == RudpConnectionStatus::Disconnected) {
          event.type = NetworkEventType::Disconnect;
          if (peer->isClient()) {
            id = kClientConnectionId;
          } else if (const int known = peer->IdOf(sender); known >= 0) {
            // The id is taken before Forget erases the entry, so the event can still name it.
            id = known;
            peer->Forget(sender, id);
          }
        }
        event.connectionId = id;
        break;
      }
      case RudpMessageType::Data: {
        event.type = NetworkEventType::Data;
        if (peer->isClient()) {
          event.connectionId = kClientConnectionId;
        } else if (const int known = peer->IdOf(message->senderConnection.get()); known >= 0) {
          event.connectionId = known;
        }
        event.channelId = 0;
        if (auto header = message->ReadBytes(kHeaderSize)) event.channelId = peer->ChannelIdOf((*header)[0], (*header)[1]);
        // The position stands after the header, so this counts payload bytes still in the message.
        // For 100 payload bytes the sum below is 100 either way: unread 0 and copied 100, or
        // unread 100 and copied 0.
        const std::size_t unread = message->LengthBytes() - message->position;
        event.receivedSize = static_cast<int>(unread + copied);
        if (copied > 0) {
          // In the buffer already (the header was read whole).
        } else if (unread > buffer.size()) {
          // receivedSize keeps the full length here although nothing was copied, so the error must
          // be checked before the size is used on the buffer.
          event.error = NetworkError::MessageTooLong;
        } else if (unread != 0) {
          std::copy(message->data.begin() + static_cast<std::ptrdiff_t>(message->position), message->data.end(),
                    buffer.begin());
        }
        break;
      }
      case RudpMessageType::ErrorMessage: Debug::LogError(message->text); break;
      case RudpMessageType::WarningMessage: Debug::LogWarning(message->text); break;
      case RudpMessageType::DebugMessage:
      case RudpMessageType::VerboseDebugMessage: Debug::Log(message->text); break;
      default: break;
    }
  } catch (const std::exception& failure) {
    // Exceptions from the peer or the connect filter end here, and the event is returned with
    // whatever had been filled in by then.
    Debug::LogError(std::string("LidgrenNetworkTransport: ") + failure.what());
  }
  return event;
}

bool LidgrenNetworkTransport::SetConnectFilter(int hostId, ConnectFilter filter) {
  NetworkError error = NetworkError::Ok;
  NetworkPeer* peer = FindPeer(hostId, error);
  // Client peers let nobody in, so they are refused. For a server the new filter replaces the old
  // one, and an empty one admits all clients.
  if (!peer || peer->isClient()) return false;
  peer->connectFilter = std::move(filter);
  return true;
}

std::string LidgrenNetworkTransport::RemoteAddress(int hostId, int connectionId) const {
  NetworkError error = NetworkError::Ok;
  // The error is dropped, so a failed lookup shows only as the address of an untouched
  // ConnectionInfo.
  return GetConnectionInfo(hostId, connectionId, error).address;
}

LidgrenNetworkTransport::ConnectionInfo LidgrenNetworkTransport::GetConnectionInfo(int hostId, int connectionId,
                                                                                  NetworkError& error) const {
  ConnectionInfo info;
  const NetworkPeer* peer = FindPeer(hostId, error);
  if (!peer) return info;
  auto connection = FindConnection(*peer, connectionId);
  if (!connection) {
    error = NetworkError::WrongConnection;
    return info;
  }
  error = NetworkError::Ok;
  info.address = connection->RemoteAddress();
  info.port = connection->RemotePort();
  return info;
}

int LidgrenNetworkTransport::GetCurrentRTT(int hostId, int connectionId, NetworkError& error) const {
  const NetworkPeer* peer = FindPeer(hostId, error);
  if (!peer) return 0;
  auto connection = FindConnection(*peer, connectionId);
  if (!connection) {
    error = NetworkError::WrongConnection;
    return 0;
  }
  error = NetworkError::Ok;
  // Seconds to whole milliseconds, rounded down: 0.0456 gives 45. Failures return 0 as well, as
  // does a round trip under a millisecond, so error is what tells them apart.
  return static_cast<int>(std::floor(connection->AverageRoundtripTime() * 1000.0));
}

}  // namespace Korvane
