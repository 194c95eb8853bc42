#pragma once
// The low-level transport: hosts bound to ports, connections between hosts, channels with a
// quality-of-service kind each, and message-at-a-time sends and receives. INetworkTransport
// is what a transport implements; callers go through the NetworkTransport facade
// (network_transport.h), which forwards to the transport installed in the current world.
//
// A host is one endpoint: it connects out, and accepts connections up to its topology's
// limit. Port 0 lets the transport pick a free port (what a connecting client asks for, and
// a test server); HostPort tells which one it got. Host ids and each host's connection ids
// are handed out in order and never reused while the transport lives; connection ids start
// at 1.
//
// Every send is one message and arrives as one message: boundaries are kept.
//
// The types here are header-only, so a transport implemented elsewhere needs no more than
// this header.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace engine {

// The delivery guarantee of one channel.
enum class QosType : std::uint8_t {
  Unreliable = 0,
  UnreliableFragmented = 1,
  UnreliableSequenced = 2,
  Reliable = 3,
  ReliableFragmented = 4,
  ReliableSequenced = 5,
  StateUpdate = 6,
  ReliableStateUpdate = 7,
  AllCostDelivery = 8,
  UnreliableFragmentedSequenced = 9,
  ReliableFragmentedSequenced = 10,
};

// Whether messages on a channel of this kind always arrive (retransmitted when lost).
inline bool IsReliable(QosType kind) {
  switch (kind) {
    case QosType::Unreliable:
    case QosType::UnreliableFragmented:
    case QosType::UnreliableSequenced:
    case QosType::StateUpdate:
    case QosType::UnreliableFragmentedSequenced:
      return false;
    default:
      return true;
  }
}

// The channels of every connection of a host; a channel's id is its index.
class ConnectionConfig {
 public:
  static constexpr int MaxChannels = 255;

  // Appends a channel and returns its id. Throws std::invalid_argument past MaxChannels or
  // for a value that is not a QosType.
  std::uint8_t AddChannel(QosType kind) {
    if (static_cast<std::uint8_t>(kind) > static_cast<std::uint8_t>(QosType::ReliableFragmentedSequenced)) {
      throw std::invalid_argument("AddChannel: unknown channel kind " + std::to_string(static_cast<int>(kind)));
    }
    if (ChannelCount() >= MaxChannels) {
      throw std::invalid_argument("AddChannel: a connection has at most " + std::to_string(MaxChannels) + " channels");
    }
    channels_.push_back(kind);
    return static_cast<std::uint8_t>(channels_.size() - 1);
  }
  int ChannelCount() const { return static_cast<int>(channels_.size()); }
  // Throws std::invalid_argument for an id that is not a channel.
  QosType GetChannel(int channelId) const {
    if (channelId < 0 || channelId >= ChannelCount()) {
      throw std::invalid_argument("GetChannel: no channel " + std::to_string(channelId));
    }
    return channels_[static_cast<std::size_t>(channelId)];
  }
  const std::vector<QosType>& Channels() const { return channels_; }

 private:
  std::vector<QosType> channels_;
};

// A host's connection layout: the channels of its connections and how many connections it
// accepts at once.
class HostTopology {
 public:
  // Throws std::invalid_argument when maxDefaultConnections is below 1.
  HostTopology(ConnectionConfig defaultConfig, int maxDefaultConnections)
      : config_(std::move(defaultConfig)), maxConnections_(maxDefaultConnections) {
    if (maxDefaultConnections < 1) {
      throw std::invalid_argument("HostTopology: at least one connection is needed, not " +
                                  std::to_string(maxDefaultConnections));
    }
  }

  const ConnectionConfig& DefaultConfig() const { return config_; }
  int MaxDefaultConnections() const { return maxConnections_; }

 private:
  ConnectionConfig config_;
  int maxConnections_;
};

enum class NetworkEventType : std::uint8_t {
  Data = 0,
  Connect = 1,
  Disconnect = 2,
  Nothing = 3,
};

enum class NetworkError : std::uint8_t {
  Ok = 0,
  WrongHost = 1,
  WrongConnection = 2,
  BadMessage = 5,      // e.g. a channel id the topology does not have
  MessageTooLong = 7,  // a received message did not fit the buffer
};

// The error's name for log lines ("BadMessage"); "Error <code>" for a code without one.
std::string NetworkErrorName(int code);

// One event taken from a host. For Data, receivedSize is the message's full size; with
// MessageTooLong the message did not fit, nothing was copied and it is gone.
struct ReceivedEvent {
  NetworkEventType type = NetworkEventType::Nothing;
  int connectionId = -1;
  int channelId = -1;
  int receivedSize = 0;
  NetworkError error = NetworkError::Ok;
};

// The lookups a transport starts its calls with, so that every transport answers an unknown
// host or connection alike. The host of `hostId` in a map of host ids to owning pointers, or
// null with WrongHost.
template <class HostMap>
auto FindHost(HostMap& hosts, int hostId, NetworkError& error) -> decltype(&*hosts.begin()->second) {
  auto it = hosts.find(hostId);
  if (it != hosts.end()) return &*it->second;
  error = NetworkError::WrongHost;
  return nullptr;
}
// The connection of `connectionId` in a host's map of connection ids to connections, or null
// with WrongConnection.
template <class ConnectionMap>
auto FindConnection(ConnectionMap& connections, int connectionId, NetworkError& error)
    -> decltype(&connections.begin()->second) {
  auto it = connections.find(connectionId);
  if (it != connections.end()) return &it->second;
  error = NetworkError::WrongConnection;
  return nullptr;
}

// The Data event of one received message: copied into the buffer when it fits, otherwise
// MessageTooLong with nothing copied.
inline ReceivedEvent DataEvent(int connectionId, int channelId, std::span<const std::uint8_t> message,
                               std::span<std::uint8_t> buffer) {
  ReceivedEvent event{NetworkEventType::Data, connectionId, channelId, static_cast<int>(message.size()),
                      NetworkError::Ok};
  if (message.size() > buffer.size()) {
    event.error = NetworkError::MessageTooLong;
  } else {
    std::copy(message.begin(), message.end(), buffer.begin());
  }
  return event;
}

// What one send of SendToMany did for one connection: what Send would have returned, and its
// error.
struct SendOutcome {
  bool sent = false;
  NetworkError error = NetworkError::Ok;
};

class INetworkTransport {
 public:
  virtual ~INetworkTransport() = default;

  virtual void Init() = 0;
  virtual bool IsStarted() const = 0;
  // Removes every host; Init starts the transport again.
  virtual void Shutdown() = 0;

  // Opens a host on the port (0: any free port) and starts accepting. Returns its id, or -1
  // (logged) when the port cannot be had.
  virtual int AddHost(const HostTopology& topology, int port) = 0;
  // Closes the host and every connection it has (the other ends see Disconnect). False for
  // an unknown host.
  virtual bool RemoveHost(int hostId) = 0;
  // The port the host is bound to; 0 for an unknown host.
  virtual int HostPort(int hostId) const = 0;

  // Starts a connection from the host; the Connect event (or a Disconnect when refused)
  // comes through Receive. Returns the new connection's id; 0 with the error set, or with Ok
  // when the transport could not even start it (logged; nothing will answer).
  virtual int Connect(int hostId, const std::string& address, int port, NetworkError& error) = 0;
  // Closes the connection (an unanswered connect, too). Both ends see Disconnect at their
  // next Receive; this end sees nothing else of the connection any more.
  virtual bool Disconnect(int hostId, int connectionId, NetworkError& error) = 0;
  // Queues one message on the channel of an established connection.
  virtual bool Send(int hostId, int connectionId, int channelId, std::span<const std::uint8_t> bytes,
                    NetworkError& error) = 0;
  // Queues one message on the channel of several connections of the host, each as Send
  // would; outcomes[i] is connectionIds[i]'s (`outcomes` is at least as long). A transport
  // that can hand the same bytes to all of them at once (one shared packet) does so; this
  // one sends to each in turn.
  virtual void SendToMany(int hostId, std::span<const int> connectionIds, int channelId,
                          std::span<const std::uint8_t> bytes, std::span<SendOutcome> outcomes) {
    for (std::size_t i = 0; i < connectionIds.size(); ++i) {
      outcomes[i].error = NetworkError::Ok;
      outcomes[i].sent = Send(hostId, connectionIds[i], channelId, bytes, outcomes[i].error);
    }
  }
  // Takes the host's next event (Nothing when there is none), copying a message into the
  // buffer. An unknown host gives Nothing with WrongHost.
  virtual ReceivedEvent Receive(int hostId, std::span<std::uint8_t> buffer) = 0;
  // The address the other end of a connection comes from, as text ("127.0.0.1"); empty
  // where the transport knows none.
  virtual std::string RemoteAddress(int /*hostId*/, int /*connectionId*/) const { return {}; }
  // Asked about every connection a host is about to let in, with the address it comes
  // from: an empty answer lets it in, any other text refuses it with that reason before it
  // hears it was admitted. Called on the thread that calls Receive, during Receive.
  using ConnectFilter = std::function<std::string(const std::string& address)>;
  // Installs the host's filter (null: none); false where the transport lets every
  // connection in without asking (its owner then refuses after the connect).
  virtual bool SetConnectFilter(int /*hostId*/, ConnectFilter /*filter*/) { return false; }
};

}  // namespace engine
