#pragma once
// The reliable-UDP peer: connections with an application identifier, status changes that
// carry a reason text, five delivery methods, received messages drained from a queue on the
// main thread, the library's own log lines as messages, and round-trip times. A thin layer
// over ENet, shared by the master-server sockets and the game's transport.
//
// What travels, fixed so that any ENet client can speak to our servers:
// - three ENet channels per connection: 0 reliable (ReliableOrdered, ReliableUnordered),
//   1 unreliable (Unreliable unsequenced, UnreliableSequenced sequenced), 2 reliable
//   (ReliableSequenced: ordered delivery is stronger than sequenced and keeps its promise);
// - the connect request's 32-bit datum is Fnv1a32 of the application identifier's UTF-8
//   bytes; a server disconnects a client whose datum differs, with "Wrong application
//   identifier", and one beyond the connection limit with "Server full";
// - a disconnect with a reason sends, just before it, one reliable packet on channel 0
//   holding a zero variable-length integer followed by the reason's UTF-8 bytes. Payloads
//   of our own protocol start with a frame length, never 0, so the two cannot be confused;
//   the receiving side takes it as the reason of the disconnect that follows;
// - a server that lets a client in (at once, or when its owner approves) first sends the
//   same packet with no text after the zero: the admission. ENet completes its handshake
//   before the server can refuse, so a client reports Connected only once the admission
//   has arrived (until then its connection is RespondedConnect, and what else arrives is
//   held); a refused client goes from InitiatedConnect straight to Disconnected.
//
// ENet speaks IPv4 only: the IPv6 unspecified address ("::", dual stack) binds the IPv4 any
// address, which is what dual stack would serve anyway for IPv4 clients.
//
// Threads: ENet is serviced on the main thread, never on a thread of its own. A peer started
// while a world is current puts its socket into that world's poll (RealtimeLoop wakes when a
// datagram arrives), is serviced at the frame's network drain and flushes what was sent at
// the end of the frame, so an answer leaves in the frame its request arrived in. Without a
// world, ReadMessage services and FlushSendQueue sends.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class RudpDeliveryMethod : std::uint8_t {
  Unknown = 0,
  Unreliable = 1,
  UnreliableSequenced = 2,
  ReliableUnordered = 34,
  ReliableSequenced = 35,
  ReliableOrdered = 67,
};

enum class RudpConnectionStatus : std::uint8_t {
  None = 0,
  InitiatedConnect = 1,
  ReceivedInitiation = 2,
  RespondedAwaitingApproval = 3,
  RespondedConnect = 4,
  Connected = 5,
  Disconnecting = 6,
  Disconnected = 7,
};

enum class RudpPeerStatus : std::uint8_t { NotRunning = 0, Running = 1 };

enum class RudpMessageType : std::uint8_t {
  StatusChanged = 0,       // status() and text() (the reason) of senderConnection
  ConnectionApproval = 1,  // a server asks: Approve or Deny senderConnection
  Data = 2,                // bytes from senderConnection
  VerboseDebugMessage = 3,  // text() is a library log line
  DebugMessage = 4,
  WarningMessage = 5,
  ErrorMessage = 6,
};

enum class RudpSendResult : std::uint8_t { FailedNotConnected = 0, Sent = 1, Dropped = 2 };

std::string_view ToString(RudpMessageType type);
std::string_view ToString(RudpDeliveryMethod method);
std::string_view ToString(RudpConnectionStatus status);

// The variable-length signed 32-bit integer: zig-zag mapped, then 7 bits a byte, least
// significant group first, the high bit set on every byte but the last. 10 -> 0x14,
// 100 -> 0xC8 0x01.
void WriteVariableInt32(std::vector<std::uint8_t>& out, std::int32_t value);
// Advances `position` past the integer; empty (position unchanged) when the bytes end first
// or the integer runs past 5 bytes.
std::optional<std::int32_t> ReadVariableInt32(std::span<const std::uint8_t> bytes, std::size_t& position);

// FNV-1a, 32-bit (offset basis 2166136261, prime 16777619).
std::uint32_t Fnv1a32(std::string_view bytes);

// Disconnect reasons this layer gives itself.
inline constexpr std::string_view kRudpWrongApplicationIdentifier = "Wrong application identifier";
inline constexpr std::string_view kRudpServerFull = "Server full";
// Lost without a reason from either side: timed out, or closed by a client that sends none.
inline constexpr std::string_view kRudpConnectionLost = "Connection lost";
inline constexpr std::string_view kRudpNoResponse = "No response from remote host";

struct RudpConfig {
  explicit RudpConfig(std::string appIdentifier) : appIdentifier(std::move(appIdentifier)) {}

  std::string appIdentifier;
  std::string localAddress = "::";  // "::" or "0.0.0.0": any; otherwise an IPv4 address
  bool dualStack = true;
  int port = 0;  // 0: any free port (see RudpPeer::Port)
  bool acceptIncomingConnections = false;
  int maximumConnections = 32;  // a server refuses more with "Server full"
  float pingInterval = 4.0F;         // seconds without traffic before a ping
  // Seconds without hearing from the other side after which a connection is lost. Kept on
  // the clock of the host's world and checked a few times a second, so the loss is told
  // within a second of it: ENet's own check runs only when a resend falls due, which its
  // back-off spaces out to many seconds late. Time in which the host itself went unserviced
  // for long (15 s and more between two services) counts no more than that.
  float connectionTimeout = 25.0F;
  // ENet resends a connect on its own schedule (its first resend after about half a second);
  // attempts x interval bounds the whole handshake, checked at those resends.
  int maximumHandshakeAttempts = 5;
  float resendHandshakeInterval = 3.0F;
  // The largest message the peer takes in, in bytes; a larger one is discarded as its first
  // fragment arrives (ENet would set aside room for the whole message then). 0: ENet's own
  // bound of 32 MiB. What the peer sends is bounded by ENet's alone.
  std::size_t maximumMessageSize = 0;
  // Seconds a connection that this peer closes (RudpConnection::Disconnect, or a refusal)
  // may take to acknowledge the goodbye before it is dropped: a client that ignores it
  // would otherwise keep its slot until connectionTimeout. 0: no bound of its own.
  float disconnectGracePeriod = 0.0F;
  // Incoming connections still in their handshake (ENet has answered the connect, the other
  // side has not acknowledged the answer) that one source address may hold at a time. A
  // connect from an address at the bound is ignored before it takes a peer slot, so a flood
  // of connects that never finish cannot take the slots an honest client needs; the sender
  // resends as it would for a lost datagram. 0: no bound.
  int maximumHalfOpenPerAddress = 64;
  // At that bound, let the new connect in by freeing the slot of the address's oldest
  // unfinished handshake rather than ignoring it: an honest client behind the flooding
  // address (one carrier's NAT) finishes its handshake within a round trip, so it gets in at
  // once instead of after its resends, while the flood still holds no more slots.
  bool replaceOldestHalfOpen = false;
  // Seconds on the clock such a connection may stay in its handshake before its slot is
  // freed, silently. 0: ENet's own time-out alone.
  float halfOpenTimeout = 10.0F;

  // Which messages reach the queue. On by default: status changes, data, debug, warning and
  // error lines; off: verbose-debug lines and connection approval (connections are then
  // approved at once).
  void EnableMessageType(RudpMessageType type) { SetMessageTypeEnabled(type, true); }
  void DisableMessageType(RudpMessageType type) { SetMessageTypeEnabled(type, false); }
  void SetMessageTypeEnabled(RudpMessageType type, bool enabled);
  bool IsMessageTypeEnabled(RudpMessageType type) const;

 private:
  std::uint32_t disabledTypes_ = (1U << static_cast<unsigned>(RudpMessageType::VerboseDebugMessage)) |
                                 (1U << static_cast<unsigned>(RudpMessageType::ConnectionApproval));
};

// Bytes to send: write with the helpers, then hand to RudpConnection::SendMessage.
class RudpOutgoingMessage {
 public:
  explicit RudpOutgoingMessage(std::size_t capacity = 0) { bytes_.reserve(capacity); }
  void WriteVariableInt32(std::int32_t value) { engine::WriteVariableInt32(bytes_, value); }
  void Write(std::span<const std::uint8_t> bytes) {
    // resize + memcpy rather than insert: GCC 12's overflow check misreads the inlined insert.
    if (bytes.empty()) return;
    const std::size_t at = bytes_.size();
    bytes_.resize(at + bytes.size());
    std::memcpy(bytes_.data() + at, bytes.data(), bytes.size());
  }
  std::span<const std::uint8_t> Data() const { return bytes_; }
  std::size_t LengthBytes() const { return bytes_.size(); }
  std::size_t LengthBits() const { return bytes_.size() * 8; }

 private:
  std::vector<std::uint8_t> bytes_;
};

class RudpConnection;

// One entry of a peer's queue. Reading moves a position through data.
struct RudpIncomingMessage {
  RudpMessageType messageType = RudpMessageType::DebugMessage;
  std::shared_ptr<RudpConnection> senderConnection;  // absent for log lines
  RudpConnectionStatus status = RudpConnectionStatus::None;  // StatusChanged
  std::string text;  // StatusChanged: the reason; log lines: the line
  std::vector<std::uint8_t> data;  // Data
  RudpDeliveryMethod deliveryMethod = RudpDeliveryMethod::Unknown;
  int sequenceChannel = 0;
  std::size_t position = 0;  // in bytes

  std::size_t LengthBytes() const { return data.size(); }
  std::size_t LengthBits() const { return data.size() * 8; }
  std::optional<std::int32_t> ReadVariableInt32() { return engine::ReadVariableInt32(data, position); }
  // The next `count` bytes; empty (position unchanged) when fewer are left.
  std::optional<std::span<const std::uint8_t>> ReadBytes(std::size_t count);
};

namespace detail {
class RudpHost;
}

// One connection of a peer. Held by shared pointer; after its disconnect it keeps its last
// status, address and round-trip time, and sends fail.
class RudpConnection : public std::enable_shared_from_this<RudpConnection> {
 public:
  RudpConnectionStatus Status() const { return status_; }
  const std::string& RemoteAddress() const { return address_; }
  int RemotePort() const { return port_; }
  // Chosen at connect; the same number at both ends of the connection.
  std::uint64_t RemoteUniqueIdentifier() const { return uniqueId_; }
  // Mean round trip of reliable packets and their acknowledgements, in seconds.
  double AverageRoundtripTime() const;

  // Sent once the frame ends (or at the peer's next service or flush).
  RudpSendResult SendMessage(const RudpOutgoingMessage& message, RudpDeliveryMethod method);
  // The same for a message of `head` followed by `body`, written straight into the packet.
  RudpSendResult SendMessage(std::span<const std::uint8_t> head, std::span<const std::uint8_t> body,
                             RudpDeliveryMethod method);
  // Tells the reason (when not empty) to the other side, then closes; StatusChanged to
  // Disconnected follows with this reason.
  void Disconnect(std::string_view reason);
  // Closes at once and frees whatever is still queued for the other side, which is not told
  // the reason; StatusChanged to Disconnected follows with it. For an other side that stops
  // reading: Disconnect would wait for what is queued ahead of the goodbye.
  void Drop(std::string_view reason);
  // Bytes sent on this connection that the other side has not acknowledged: waiting to go
  // out or in flight. 0 once disconnected.
  std::size_t QueuedBytes() const;
  // Answers a ConnectionApproval message.
  void Approve();
  void Deny(std::string_view reason);

 private:
  friend class detail::RudpHost;
  RudpConnection() = default;

  detail::RudpHost* host_ = nullptr;  // null once disconnected
  void* peer_ = nullptr;              // the ENet peer while connected
  RudpConnectionStatus status_ = RudpConnectionStatus::None;
  std::string address_;
  int port_ = 0;
  std::uint64_t uniqueId_ = 0;
  std::uint32_t lastRoundtripMillis_ = 0;  // ENet's, as last seen
  // When (on the host's clock) the other side was last heard from: ENet's receive mark of
  // the peer as last seen, and the time it was seen to move.
  std::uint32_t lastReceiveMark_ = 0;
  double lastHeard_ = -1.0;
  bool announced_ = false;  // the owner has heard of it
  bool counted_ = false;    // takes a place under the connection limit
  bool hasRemoteReason_ = false;
  bool hasLocalReason_ = false;
  std::string remoteReason_;
  std::string localReason_;
  std::vector<RudpIncomingMessage> held_;  // data received while awaiting approval
};

// The host of a client or a server: start, read messages, shut down.
class RudpPeer {
 public:
  virtual ~RudpPeer();
  RudpPeer(const RudpPeer&) = delete;
  RudpPeer& operator=(const RudpPeer&) = delete;

  const RudpConfig& Configuration() const { return config_; }
  RudpConfig& Configuration() { return config_; }  // takes effect at Start
  RudpPeerStatus Status() const;

  // Binds the socket. False (with an ErrorMessage queued) when it cannot.
  bool Start();
  // Tells every connection the reason (when not empty) and closes it. For the owner the
  // peer stops at once (NotRunning, queue emptied); the goodbyes finish in the background
  // while a world services them, for at most a couple of seconds.
  void Shutdown(std::string_view reason);

  // The next message, servicing ENet when the queue is empty; empty when none is left.
  std::optional<RudpIncomingMessage> ReadMessage();
  // The same into a message the caller keeps for its reads: its fields are replaced, and the
  // storage of its data goes to a later message in exchange for this one's. False when none
  // is left.
  bool ReadMessage(RudpIncomingMessage& into);
  // The same for a reader that keeps a data message's bytes past its first `keep` in storage
  // of its own: where they fit in `rest` they are copied there alone (into.data then holds
  // the first `keep`) and restLength is their count; otherwise into.data holds the whole
  // message and restLength is 0.
  bool ReadMessage(RudpIncomingMessage& into, std::size_t keep, std::span<std::uint8_t> rest, std::size_t& restLength);
  // Sends what is queued now.
  void FlushSendQueue();
  // One message of `head` followed by `body` to many connections of this peer, as one packet
  // that all of them share: queued for each as SendMessage would queue it, freed once the
  // last of them is done with it. results[i] is the outcome for connections[i]; a connection
  // of another peer is FailedNotConnected. `results` is at least as long as `connections`.
  void SendMessageToMany(std::span<RudpConnection* const> connections, std::span<const std::uint8_t> head,
                         std::span<const std::uint8_t> body, RudpDeliveryMethod method,
                         std::span<RudpSendResult> results);

  // The port actually bound; 0 while not running.
  int Port() const;
  // The socket RealtimeLoop waits on; -1 while not running.
  int SocketDescriptor() const;
  std::vector<std::shared_ptr<RudpConnection>> Connections() const;
  int ConnectionsCount() const;

 protected:
  // A server accepts incoming connections whatever the configuration says.
  RudpPeer(RudpConfig config, bool server);
  detail::RudpHost& host() const { return *host_; }

 private:
  RudpConfig config_;
  std::unique_ptr<detail::RudpHost> host_;
};

class RudpClient final : public RudpPeer {
 public:
  explicit RudpClient(RudpConfig config);

  // Starts the handshake to an IPv4 address or host name; null (with an ErrorMessage
  // queued) when not running, already connected or the address does not resolve.
  std::shared_ptr<RudpConnection> Connect(const std::string& host, int port);
  // Of the server connection; Disconnected when there is none.
  RudpConnectionStatus ConnectionStatus() const;
  std::shared_ptr<RudpConnection> ServerConnection() const;
  RudpSendResult SendMessage(const RudpOutgoingMessage& message, RudpDeliveryMethod method);
  void Disconnect(std::string_view reason);
};

class RudpServer final : public RudpPeer {
 public:
  explicit RudpServer(RudpConfig config);
};

}  // namespace engine
