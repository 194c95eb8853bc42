#include "engine/rudp/rudp.h"

#include <enet/enet.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/core/world_local.h"

namespace engine {
namespace detail {
namespace {

constexpr std::size_t kChannelCount = 3;
constexpr enet_uint8 kReliableChannel = 0;
constexpr enet_uint8 kUnreliableChannel = 1;
constexpr enet_uint8 kSequencedChannel = 2;
// ENet ignores a connect when all its peer slots are taken, leaving the client to time out
// without a word; these extra slots let a full server tell it "Server full" instead.
constexpr std::size_t kRefusalSlots = 8;
// How long a shut-down host may keep servicing its goodbyes.
constexpr enet_uint32 kLingerMillis = 2000;
// Bounds one service pass, so a flood cannot hold the main thread.
constexpr int kMaxEventsPerService = 4096;
// ENet reads at most this many datagrams per enet_host_service; a pass that read as many may
// have left more in the socket.
constexpr enet_uint32 kDatagramsPerEnetPass = 256;
constexpr int kMaxEnetPassesPerService = kMaxEventsPerService / static_cast<int>(kDatagramsPerEnetPass);
// Message storage larger than this is not kept for later messages.
constexpr std::size_t kKeptStorageBytes = 4096;

void InitializeEnet() {
  static std::once_flag once;
  std::call_once(once, [] { enet_initialize(); });
}

enet_uint32 Millis(float seconds) {
  const double ms = static_cast<double>(seconds) * 1000.0;
  if (ms < 1.0) return 1;
  if (ms > 4.0e9) return 4000000000U;
  return static_cast<enet_uint32>(ms);
}

std::string Endpoint(const ENetAddress& address) {
  char ip[64] = {};
  if (enet_address_get_host_ip(&address, ip, sizeof ip) != 0) ip[0] = '\0';
  return std::string(ip) + ":" + std::to_string(address.port);
}

bool IsGone(const ENetPeer& peer) {
  return peer.state == ENET_PEER_STATE_DISCONNECTED || peer.state == ENET_PEER_STATE_ZOMBIE;
}

// A host about to be destroyed with goodbyes still waiting on acknowledgements (a later
// disconnect goes out only once everything reliable before it is acknowledged) sends one
// last unacknowledged disconnect to each such peer: otherwise the other side hears nothing
// and holds the connection until its time-out.
void DisconnectNowWhereStillOpen(ENetHost* enet) {
  for (std::size_t p = 0; p < enet->peerCount; ++p) {
    ENetPeer& peer = enet->peers[p];
    if (!IsGone(peer)) enet_peer_disconnect_now(&peer, 0);
  }
}

RudpDeliveryMethod ReceivedMethod(enet_uint8 channel, const ENetPacket& packet) {
  switch (channel) {
    case kReliableChannel: return RudpDeliveryMethod::ReliableOrdered;
    case kUnreliableChannel:
      return (packet.flags & ENET_PACKET_FLAG_UNSEQUENCED) ? RudpDeliveryMethod::Unreliable
                                                          : RudpDeliveryMethod::UnreliableSequenced;
    case kSequencedChannel: return RudpDeliveryMethod::ReliableSequenced;
    default: return RudpDeliveryMethod::Unknown;
  }
}

// The host's queue of messages: a ring over slots that stay, so that a steady stream of
// messages allocates nothing once the ring has grown to the stream's depth. A data message
// keeps ENet's packet until it is read: its bytes are copied once, into the reader's
// storage, and the packet is freed as its message is read, not all at once before.
class MessageRing {
 public:
  struct Slot {
    RudpIncomingMessage message;
    ENetPacket* packet = nullptr;  // a data message's bytes, when message.data holds none
  };

  MessageRing() = default;
  MessageRing(const MessageRing&) = delete;
  MessageRing& operator=(const MessageRing&) = delete;
  ~MessageRing() { clear(); }

  bool empty() const { return count_ == 0; }
  Slot& front() { return slots_[head_]; }
  void push_back(RudpIncomingMessage&& message) { emplace_back().message = std::move(message); }
  // The next slot, emptied but for the storage of its data and its sender, which the caller
  // sets: a slot that names the same connection again takes no new reference.
  Slot& emplace_back() {
    if (count_ == slots_.size()) Grow();
    Slot& slot = slots_[(head_ + count_) & (slots_.size() - 1)];
    ++count_;
    RudpIncomingMessage& message = slot.message;
    message.messageType = RudpMessageType::DebugMessage;
    message.status = RudpConnectionStatus::None;
    message.text.clear();
    message.data.clear();
    message.deliveryMethod = RudpDeliveryMethod::Unknown;
    message.sequenceChannel = 0;
    message.position = 0;
    return slot;
  }
  // The front slot keeps what was read out of it, its sender included, until it is reused;
  // its packet, if still there, is freed.
  void pop_front() {
    Slot& slot = slots_[head_];
    if (slot.packet) {
      enet_packet_destroy(slot.packet);
      slot.packet = nullptr;
    }
    head_ = (head_ + 1) & (slots_.size() - 1);
    if (--count_ == 0) head_ = 0;
  }
  // Every slot, read or not, lets go of what it holds.
  void clear() {
    for (Slot& slot : slots_) {
      if (slot.packet) enet_packet_destroy(slot.packet);
      slot.packet = nullptr;
      slot.message = RudpIncomingMessage{};
    }
    head_ = 0;
    count_ = 0;
  }

 private:
  // A power of two long, so that a slot's index is a mask rather than a division.
  void Grow() {
    std::vector<Slot> grown(std::max<std::size_t>(16, slots_.size() * 2));
    for (std::size_t i = 0; i < count_; ++i) {
      Slot& from = slots_[(head_ + i) & (slots_.size() - 1)];
      grown[i].message = std::move(from.message);
      grown[i].packet = std::exchange(from.packet, nullptr);
    }
    slots_ = std::move(grown);
    head_ = 0;
  }

  std::vector<Slot> slots_;
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

}  // namespace

class HostRegistry;

// The ENet host behind a RudpPeer, and the connections on it.
class RudpHost {
 public:
  RudpHost(RudpConfig& config, bool server) : config_(config), server_(server) {}
  ~RudpHost() { Stop({}); }

  bool running() const { return enet_ != nullptr; }
  int port() const { return enet_ ? enet_->address.port : 0; }
  int descriptor() const { return enet_ ? static_cast<int>(enet_->socket) : -1; }
  bool dirty() const { return dirty_; }

  bool Start();
  void Stop(std::string_view reason);
  void Service();
  void Flush() {
    if (!enet_) return;
    enet_host_flush(enet_);
    dirty_ = false;
  }
  std::optional<RudpIncomingMessage> Pop() {
    if (queue_.empty() && !ServicedInThisFrame()) Service();
    if (queue_.empty()) return std::nullopt;
    MessageRing::Slot& front = queue_.front();
    std::optional<RudpIncomingMessage> message(std::in_place, std::move(front.message));
    if (front.packet) message->data.assign(front.packet->data, front.packet->data + front.packet->dataLength);
    queue_.pop_front();
    return message;
  }
  bool PopInto(RudpIncomingMessage& into, std::size_t keep = 0, std::span<std::uint8_t> rest = {},
               std::size_t* restLength = nullptr) {
    if (restLength) *restLength = 0;
    if (queue_.empty() && !ServicedInThisFrame()) Service();
    if (queue_.empty()) return false;
    MessageRing::Slot& slot = queue_.front();
    RudpIncomingMessage& front = slot.message;
    into.messageType = front.messageType;
    // A copy that leaves the slot's own: the same sender again costs no reference count.
    if (into.senderConnection != front.senderConnection) into.senderConnection = front.senderConnection;
    into.status = front.status;
    if (front.text.empty()) into.text.clear();
    else into.text.swap(front.text);
    if (slot.packet) {
      // Into the reader's storage, which stays with the reader.
      const std::uint8_t* bytes = slot.packet->data;
      const std::size_t length = slot.packet->dataLength;
      // Storage a large message left is not kept for the small ones after it.
      if (into.data.capacity() > kKeptStorageBytes && length <= kKeptStorageBytes) {
        std::vector<std::uint8_t>().swap(into.data);
      }
      if (restLength && length > keep && length - keep <= rest.size()) {
        into.data.assign(bytes, bytes + keep);
        std::memcpy(rest.data(), bytes + keep, length - keep);
        *restLength = length - keep;
      } else {
        into.data.assign(bytes, bytes + length);
      }
    } else {
      // The storage goes round: the slot takes the reader's, for a later message, unless it
      // grew too large to keep.
      into.data.swap(front.data);
      if (front.data.capacity() > kKeptStorageBytes) std::vector<std::uint8_t>().swap(front.data);
    }
    into.deliveryMethod = front.deliveryMethod;
    into.sequenceChannel = front.sequenceChannel;
    into.position = front.position;
    queue_.pop_front();
    return true;
  }

  std::shared_ptr<RudpConnection> Connect(const std::string& host, int port);
  RudpSendResult Send(RudpConnection& connection, std::span<const std::uint8_t> head, std::span<const std::uint8_t> body,
                      RudpDeliveryMethod method);
  void SendToMany(std::span<RudpConnection* const> connections, std::span<const std::uint8_t> head,
                  std::span<const std::uint8_t> body, RudpDeliveryMethod method, std::span<RudpSendResult> results);
  void Disconnect(RudpConnection& connection, std::string_view reason);
  void Drop(RudpConnection& connection, std::string_view reason);
  void Approve(RudpConnection& connection);
  void Deny(RudpConnection& connection, std::string_view reason);

  std::vector<std::shared_ptr<RudpConnection>> Connected() const {
    std::vector<std::shared_ptr<RudpConnection>> out;
    for (const auto& c : connections_)
      if (c->status_ == RudpConnectionStatus::Connected) out.push_back(c);
    return out;
  }
  const std::shared_ptr<RudpConnection>& serverConnection() const { return serverConnection_; }
  void Log(RudpMessageType type, std::string text) {
    if (!config_.IsMessageTypeEnabled(type)) return;
    RudpIncomingMessage message;
    message.messageType = type;
    message.text = std::move(text);
    queue_.push_back(std::move(message));
  }

  // Within a frame of its world the host is serviced once, by the network drain or by the
  // first read that finds the queue empty, whichever comes first: a second pass would walk
  // every peer slot again for what arrived meanwhile, which the next frame reads anyway (the
  // loop wakes at once for a readable socket).
  bool ServicedInThisFrame() const {
    const long long frame = FrameNow();
    return frame >= 0 && frame == servicedFrame_;
  }

  HostRegistry* registry = nullptr;

 private:
  // ENet's hook for each datagram it reads, ahead of the protocol: 1 ignores the datagram.
  static int ENET_CALLBACK Intercept(ENetHost* enet, ENetEvent* event);
  // False for a datagram that could open a connection, from an address that holds as many
  // unfinished handshakes as it may.
  bool AdmitsDatagram();
  // Frees the slot of the address's oldest unfinished handshake; false when it holds none.
  bool FreeOldestHalfOpen(enet_uint32 address);
  // Recounts the unfinished handshakes per address and frees the slots of those past their
  // time-out.
  void SweepHalfOpen();
  // The frame of the host's world now running; -1 outside its frames.
  long long FrameNow() const;
  // Handles the events ENet has queued already, without touching the socket or the peers;
  // `handled` counts towards the bound of one service. Returns the new count.
  int HandleQueued(int handled);
  void Handle(ENetEvent& event);
  void HandleConnect(ENetPeer* peer, enet_uint32 datum);
  void HandleReceive(ENetPeer* peer, enet_uint8 channel, ENetPacket* packet);
  void HandleDisconnect(ENetPeer* peer);
  std::shared_ptr<RudpConnection> NewConnection(ENetPeer* peer);
  void ApplyConnectedTimeouts(ENetPeer* peer) const;
  void Refuse(RudpConnection& connection, std::string_view reason);
  // The control packet of a reason, with no text: the server lets the client in.
  void SendAdmission(ENetPeer* peer);
  // A connection of ours that the server has let in.
  void Admitted(RudpConnection& connection);
  void SendReason(ENetPeer* peer, std::string_view reason);
  // Forgets the connection; tells the owner when it had heard of it.
  void Finish(RudpConnection& connection);
  // Seconds on the clock of the host's world (ENet's clock without one).
  double Now() const;
  // Starts the grace period of a connection that is closing on our side.
  void CloseWithin(RudpConnection& connection);
  // Drops the closing connections whose grace period is over.
  void DropOverdue();
  // Tells as lost the connections not heard from for the connection time-out.
  void DropSilent();
  // Moves the clock silence is measured on (see silenceClock_) to this service.
  void AdvanceSilenceClock();
  void Status(RudpConnection& connection, RudpConnectionStatus status, std::string reason);

  RudpConfig& config_;
  const bool server_;
  ENetHost* enet_ = nullptr;
  bool dirty_ = false;
  long long servicedFrame_ = -1;
  int counted_ = 0;
  // ENet applies its packet bound to both directions; the configured one is for receiving.
  std::size_t receiveLimit_ = 0;
  MessageRing queue_;
  // (deadline, connection) in closing order, which is deadline order: one grace for all.
  std::deque<std::pair<double, std::weak_ptr<RudpConnection>>> closing_;
  std::vector<std::shared_ptr<RudpConnection>> connections_;
  std::shared_ptr<RudpConnection> serverConnection_;
  // Per ENet peer slot: since when (on Now()) the incoming connection there, known by its
  // connect identifier, has been in its handshake; negative when the slot holds none.
  struct HalfOpen {
    enet_uint32 connectId = 0;
    double since = -1.0;
  };
  std::vector<HalfOpen> halfOpen_;
  // Unfinished handshakes per source address (IPv4, network order), as last counted plus the
  // connects let through since; bounded by the peer slots and one pass's datagrams.
  std::unordered_map<enet_uint32, int> halfOpenByAddress_;
  bool halfOpenChanged_ = false;  // a connect went through since the last sweep
  int halfOpenCount_ = 0;         // slots holding one, at the last sweep
  std::size_t ignoredConnects_ = 0;  // since the last sweep
  std::size_t replacedConnects_ = 0;  // since the last sweep
  double nextSilenceCheck_ = -1.0;   // on Now()
  // Now(), less what went by between two services past kStallSeconds: a host that was not
  // serviced for that long (a stalled process, a test's clock set forward) could not read
  // what its peers sent meanwhile, so that time does not count as their silence. While it
  // has connections it asks to be serviced well within it.
  double silenceClock_ = 0.0;
  double lastServiceAt_ = -1.0;  // on Now()
};

// Per world: the hosts started in it are serviced at the network drain and flushed at the
// end of the frame; hosts that were shut down finish their goodbyes here.
class HostRegistry {
 public:
  ~HostRegistry() {
    for (RudpHost* host : hosts_) {
      if (world_) world_->RemovePollDescriptor(host->descriptor());
      host->registry = nullptr;
    }
    while (!lingering_.empty()) Release(lingering_.size() - 1);
    if (world_) {
      world_->RemovePhaseCallback(drainToken_);
      world_->RemovePhaseCallback(flushToken_);
    }
  }

  void Attach(World& world) {
    if (world_) return;
    world_ = &world;
    drainToken_ = world.AddPhaseCallback(FramePhase::NetworkDrain, [this] { Drain(); });
    // The last phase of the frame: whatever the frame sent leaves now, not at the next poll.
    flushToken_ = world.AddPhaseCallback(FramePhase::SceneChanges, [this] {
      for (RudpHost* host : hosts_)
        if (host->dirty()) host->Flush();
    });
  }
  World* world() const { return world_; }
  void Add(RudpHost* host) {
    hosts_.push_back(host);
    host->registry = this;
    world_->AddPollDescriptor(host->descriptor());
  }
  void Remove(RudpHost* host) {
    std::erase(hosts_, host);
    host->registry = nullptr;
    world_->RemovePollDescriptor(host->descriptor());
  }
  void Linger(ENetHost* enet) {
    enet_host_flush(enet);
    lingering_.push_back({enet, enet_time_get() + kLingerMillis});
    world_->AddPollDescriptor(static_cast<int>(enet->socket));
  }
  // A new host wants the port a lingering one still holds.
  void ReleasePort(int port) {
    for (std::size_t i = lingering_.size(); i-- > 0;)
      if (lingering_[i].enet->address.port == port) Release(i);
  }

 private:
  struct Lingering {
    ENetHost* enet;
    enet_uint32 deadline;
  };

  void Drain() {
    for (RudpHost* host : hosts_)
      if (!host->ServicedInThisFrame()) host->Service();
    for (std::size_t i = lingering_.size(); i-- > 0;) {
      ENetHost* enet = lingering_[i].enet;
      ENetEvent event;
      for (int n = 0; n < kMaxEventsPerService && enet_host_service(enet, &event, 0) > 0; ++n)
        if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
      bool done = true;
      for (std::size_t p = 0; p < enet->peerCount && done; ++p) done = IsGone(enet->peers[p]);
      // Wrap-safe: the difference read as signed.
      const auto left = static_cast<std::int32_t>(lingering_[i].deadline - enet_time_get());
      if (done || left <= 0) Release(i);
    }
  }
  void Release(std::size_t index) {
    ENetHost* enet = lingering_[index].enet;
    if (world_) world_->RemovePollDescriptor(static_cast<int>(enet->socket));
    DisconnectNowWhereStillOpen(enet);
    enet_host_destroy(enet);
    lingering_.erase(lingering_.begin() + static_cast<std::ptrdiff_t>(index));
  }

  World* world_ = nullptr;
  World::PhaseToken drainToken_ = 0;
  World::PhaseToken flushToken_ = 0;
  std::vector<RudpHost*> hosts_;
  std::vector<Lingering> lingering_;
};

namespace {
WorldLocal<HostRegistry> registries;
// The host whose ENet service runs on this thread now, for ENet's datagram hook; set only
// for the length of that call.
thread_local RudpHost* servicedHost = nullptr;

class ServicingScope {
 public:
  explicit ServicingScope(RudpHost* host) : previous_(std::exchange(servicedHost, host)) {}
  ~ServicingScope() { servicedHost = previous_; }
  ServicingScope(const ServicingScope&) = delete;
  ServicingScope& operator=(const ServicingScope&) = delete;

 private:
  RudpHost* previous_;
};
}  // namespace

bool RudpHost::Start() {
  if (enet_) return true;
  InitializeEnet();
  ENetAddress address{};
  address.host = ENET_HOST_ANY;
  address.port = static_cast<enet_uint16>(config_.port);
  const std::string& local = config_.localAddress;
  if (!(local.empty() || local == "::" || local == "0.0.0.0")) {
    if (local.find(':') != std::string::npos || enet_address_set_host_ip(&address, local.c_str()) != 0) {
      Log(RudpMessageType::ErrorMessage, "Cannot bind to " + local + ": only IPv4 addresses are supported");
      return false;
    }
  }
  if (config_.port < 0 || config_.port > 65535) {
    Log(RudpMessageType::ErrorMessage, "Invalid port " + std::to_string(config_.port));
    return false;
  }
  World* world = World::CurrentOrNull();
  HostRegistry* registry = world ? &registries.Get(*world) : nullptr;
  if (registry) {
    registry->Attach(*world);
    if (config_.port != 0) registry->ReleasePort(config_.port);
  }
  const std::size_t limit = static_cast<std::size_t>(std::max(config_.maximumConnections, 0));
  const std::size_t peers =
      server_ ? std::min<std::size_t>(limit + kRefusalSlots, ENET_PROTOCOL_MAXIMUM_PEER_ID) : 1;
  enet_ = enet_host_create(&address, peers, kChannelCount, 0, 0);
  if (!enet_) {
    Log(RudpMessageType::ErrorMessage, "Could not bind a socket to port " + std::to_string(config_.port));
    return false;
  }
  if (config_.maximumMessageSize > 0) enet_->maximumPacketSize = config_.maximumMessageSize;
  receiveLimit_ = enet_->maximumPacketSize;
  counted_ = 0;
  halfOpen_.assign(enet_->peerCount, HalfOpen{});
  halfOpenByAddress_.clear();
  halfOpenChanged_ = false;
  halfOpenCount_ = 0;
  ignoredConnects_ = 0;
  replacedConnects_ = 0;
  if (server_ || config_.acceptIncomingConnections) enet_->intercept = &RudpHost::Intercept;
  if (registry) registry->Add(this);
  return true;
}

void RudpHost::Stop(std::string_view reason) {
  if (!enet_) return;
  bool pending = false;
  for (const auto& connection : connections_) {
    auto* peer = static_cast<ENetPeer*>(connection->peer_);
    if (peer->state == ENET_PEER_STATE_CONNECTED) {
      if (!reason.empty()) SendReason(peer, reason);
      enet_peer_disconnect_later(peer, 0);
    } else if (peer->state < ENET_PEER_STATE_CONNECTED) {
      enet_peer_disconnect(peer, 0);  // a handshake: dropped at once
    }
    pending = pending || !IsGone(*peer);
    peer->data = nullptr;
    connection->lastRoundtripMillis_ = peer->roundTripTime;
    connection->peer_ = nullptr;
    connection->host_ = nullptr;
    connection->status_ = RudpConnectionStatus::Disconnected;
  }
  connections_.clear();
  closing_.clear();
  serverConnection_.reset();
  queue_.clear();
  counted_ = 0;
  dirty_ = false;
  HostRegistry* owner = registry;
  if (owner) owner->Remove(this);
  if (owner && pending) {
    owner->Linger(enet_);
  } else {
    enet_host_flush(enet_);
    DisconnectNowWhereStillOpen(enet_);
    enet_host_destroy(enet_);
  }
  enet_ = nullptr;
}

void RudpHost::Service() {
  if (!enet_) return;
  servicedFrame_ = FrameNow();
  AdvanceSilenceClock();
  // Each enet_host_service walks every peer slot twice (sends before and after reading the
  // socket), so the events of one pass are taken from ENet's queue rather than by calling it
  // again until it finds nothing. A pass stops reading early at its datagram cap, and at an
  // event it reports on the spot (a handshake done, a peer timed out); only then is there a
  // next pass. Any other event is reported after a whole pass.
  ENetEvent event;
  int handled = HandleQueued(0);  // left by a pass that reached the bound
  for (int pass = 0; pass < kMaxEnetPassesPerService && handled < kMaxEventsPerService; ++pass) {
    const enet_uint32 receivedBefore = enet_->totalReceivedPackets;
    int result = 0;
    {
      ServicingScope servicing(this);
      result = enet_host_service(enet_, &event, 0);
    }
    SweepHalfOpen();
    if (result < 0) {
      Log(RudpMessageType::ErrorMessage, "Socket error while servicing the host");
      break;
    }
    const bool capped = enet_->totalReceivedPackets - receivedBefore >= kDatagramsPerEnetPass;
    const bool whole = result == 0 || event.type == ENET_EVENT_TYPE_RECEIVE;
    if (whole) dirty_ = false;  // both send passes ran: what was queued has left
    if (result == 0) {
      if (capped) continue;
      break;
    }
    const bool cut = capped || !whole;
    Handle(event);
    handled = HandleQueued(handled + 1);
    if (!cut) break;
  }
  DropOverdue();
  DropSilent();
  // What handling the events sent (admissions, refusals) leaves before the service returns,
  // as it did when a last pass of ENet's sent it.
  if (dirty_) Flush();
}

int RudpHost::HandleQueued(int handled) {
  ENetEvent event;
  while (handled < kMaxEventsPerService && enet_ && enet_host_check_events(enet_, &event) > 0) {
    Handle(event);
    ++handled;
  }
  return handled;
}

long long RudpHost::FrameNow() const {
  World* world = registry ? registry->world() : nullptr;
  if (!world || !world->isInFrame() || World::CurrentOrNull() != world) return -1;
  return Time::frameCount();
}

double RudpHost::Now() const {
  if (registry && registry->world()) return registry->world()->realtimeSinceStartup();
  return enet_time_get() / 1000.0;
}

void RudpHost::CloseWithin(RudpConnection& connection) {
  if (!(config_.disconnectGracePeriod > 0.0F)) return;
  const double deadline = Now() + config_.disconnectGracePeriod;
  closing_.emplace_back(deadline, connection.weak_from_this());
  if (registry && registry->world()) registry->world()->RequestWakeAt(deadline);
}

void RudpHost::DropOverdue() {
  if (closing_.empty()) return;
  const double now = Now();
  while (!closing_.empty() && closing_.front().first <= now) {
    const std::shared_ptr<RudpConnection> connection = closing_.front().second.lock();
    closing_.pop_front();
    // Gone already, or let go by its other side meanwhile.
    if (!connection || connection->host_ != this || connection->status_ != RudpConnectionStatus::Disconnecting) continue;
    Drop(*connection, connection->localReason_);
  }
}

constexpr double kStallSeconds = 15.0;

void RudpHost::AdvanceSilenceClock() {
  const double now = Now();
  if (lastServiceAt_ >= 0.0 && now > lastServiceAt_) silenceClock_ += std::min(now - lastServiceAt_, kStallSeconds);
  lastServiceAt_ = now;
}

void RudpHost::DropSilent() {
  if (!(config_.connectionTimeout > 0.0F) || connections_.empty()) return;
  const double now = Now();
  if (now < nextSilenceCheck_) return;
  // A few checks a second keep the loss within a second of its time-out; each walks only the
  // connections, not ENet's peer slots.
  constexpr double kCheckInterval = 0.25;
  nextSilenceCheck_ = now + kCheckInterval;
  std::vector<std::shared_ptr<RudpConnection>> silent;
  double earliest = -1.0;
  for (const auto& connection : connections_) {
    auto* peer = static_cast<ENetPeer*>(connection->peer_);
    // Before ENet's handshake is done its own attempts bound the wait.
    if (!peer || (peer->state != ENET_PEER_STATE_CONNECTED && peer->state != ENET_PEER_STATE_DISCONNECT_LATER)) {
      continue;
    }
    // Stamped with the service (or check) that saw it rather than with the datagram's arrival:
    // a host serviced every frame sees it within a frame and a check, well inside the second
    // the loss is told in, while the arrival is on the socket's clock, not the one the
    // time-out is kept on (a test's manual clock, a stalled host's capped one).
    if (connection->lastHeard_ < 0.0 || peer->lastReceiveTime != connection->lastReceiveMark_) {
      connection->lastReceiveMark_ = peer->lastReceiveTime;
      connection->lastHeard_ = silenceClock_;
    }
    const double deadline = connection->lastHeard_ + config_.connectionTimeout;
    if (silenceClock_ >= deadline) {
      silent.push_back(connection);
    } else if (earliest < 0.0 || deadline < earliest) {
      earliest = deadline;
    }
  }
  if (earliest >= 0.0 && registry && registry->world()) {
    registry->world()->RequestWakeAt(now + std::min(earliest - silenceClock_, kStallSeconds / 3));
  }
  for (const auto& connection : silent) {
    if (connection->host_ != this) continue;
    Log(RudpMessageType::DebugMessage, "Nothing heard from " + connection->address_ + ":" +
                                           std::to_string(connection->port_) + " for " +
                                           std::to_string(static_cast<int>(config_.connectionTimeout)) + " s");
    Drop(*connection, kRudpConnectionLost);
  }
}

int ENET_CALLBACK RudpHost::Intercept(ENetHost* enet, ENetEvent*) {
  RudpHost* host = servicedHost;
  if (!host || host->enet_ != enet) return 0;
  return host->AdmitsDatagram() ? 0 : 1;
}

bool RudpHost::AdmitsDatagram() {
  const int bound = config_.maximumHalfOpenPerAddress;
  if (bound <= 0 || enet_->receivedDataLength < sizeof(enet_uint16)) return true;
  const enet_uint16 header =
      static_cast<enet_uint16>((enet_->receivedData[0] << 8) | enet_->receivedData[1]);  // network order
  const auto peerId =
      static_cast<enet_uint16>(header & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK));
  // A datagram for a peer slot already taken costs no new one; ENet opens a connection only
  // from one addressed to no peer.
  if (peerId != ENET_PROTOCOL_MAXIMUM_PEER_ID) return true;
  int& count = halfOpenByAddress_[enet_->receivedAddress.host];
  if (count >= bound && !(config_.replaceOldestHalfOpen && FreeOldestHalfOpen(enet_->receivedAddress.host))) {
    ++ignoredConnects_;
    return false;
  }
  if (count >= bound) return true;  // in the place of the one just freed
  // Counted as if it opened one (a resend of a connect ENet already answered does not):
  // the sweep after the pass counts again.
  ++count;
  halfOpenChanged_ = true;
  return true;
}

bool RudpHost::FreeOldestHalfOpen(enet_uint32 address) {
  ENetPeer* oldest = nullptr;
  double oldestSince = 0.0;
  for (std::size_t p = 0; p < enet_->peerCount && p < halfOpen_.size(); ++p) {
    ENetPeer& peer = enet_->peers[p];
    if (peer.state != ENET_PEER_STATE_ACKNOWLEDGING_CONNECT || peer.data || peer.address.host != address) continue;
    // Not seen by a sweep yet: it came in this pass, after every one that was.
    const HalfOpen& mark = halfOpen_[p];
    const double since = mark.since >= 0.0 && mark.connectId == peer.connectID ? mark.since : Now() + 1.0;
    if (!oldest || since < oldestSince) {
      oldest = &peer;
      oldestSince = since;
    }
  }
  if (!oldest) return false;
  // Never reported to anyone: its slot is simply freed.
  enet_peer_reset(oldest);
  halfOpen_[static_cast<std::size_t>(oldest - enet_->peers)].since = -1.0;
  ++replacedConnects_;
  halfOpenChanged_ = true;
  return true;
}

void RudpHost::SweepHalfOpen() {
  if (!enet_ || (!halfOpenChanged_ && halfOpenCount_ == 0 && ignoredConnects_ == 0 && replacedConnects_ == 0)) return;
  halfOpenChanged_ = false;
  halfOpenByAddress_.clear();
  halfOpenCount_ = 0;
  const double now = Now();
  const bool timed = config_.halfOpenTimeout > 0.0F;
  double earliest = -1.0;
  std::size_t timedOut = 0;
  for (std::size_t p = 0; p < enet_->peerCount && p < halfOpen_.size(); ++p) {
    ENetPeer& peer = enet_->peers[p];
    HalfOpen& mark = halfOpen_[p];
    // Our own connects, and incoming ones ENet has reported, are not half-open here.
    if (peer.state != ENET_PEER_STATE_ACKNOWLEDGING_CONNECT || peer.data) {
      mark.since = -1.0;
      continue;
    }
    if (mark.since < 0.0 || mark.connectId != peer.connectID) {
      mark.connectId = peer.connectID;
      mark.since = now;
    } else if (timed && now >= mark.since + config_.halfOpenTimeout) {
      // Never reported to anyone: its slot is simply freed.
      enet_peer_reset(&peer);
      mark.since = -1.0;
      ++timedOut;
      continue;
    }
    ++halfOpenByAddress_[peer.address.host];
    ++halfOpenCount_;
    if (earliest < 0.0 || mark.since < earliest) earliest = mark.since;
  }
  if (timed && earliest >= 0.0 && registry && registry->world())
    registry->world()->RequestWakeAt(earliest + config_.halfOpenTimeout);
  if (timedOut > 0)
    Log(RudpMessageType::DebugMessage,
        "Dropped " + std::to_string(timedOut) + " incoming connections that did not finish their handshake");
  if (replacedConnects_ > 0) {
    Log(RudpMessageType::DebugMessage, "Replaced " + std::to_string(replacedConnects_) +
                                           " unfinished handshakes with newer connects from their addresses");
    replacedConnects_ = 0;
  }
  if (ignoredConnects_ > 0) {
    Log(RudpMessageType::DebugMessage, "Ignored " + std::to_string(ignoredConnects_) +
                                           " connects from addresses holding " +
                                           std::to_string(config_.maximumHalfOpenPerAddress) +
                                           " unfinished handshakes");
    ignoredConnects_ = 0;
  }
}

void RudpHost::Handle(ENetEvent& event) {
  switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT: HandleConnect(event.peer, event.data); break;
    case ENET_EVENT_TYPE_RECEIVE: HandleReceive(event.peer, event.channelID, event.packet); break;
    case ENET_EVENT_TYPE_DISCONNECT: HandleDisconnect(event.peer); break;
    case ENET_EVENT_TYPE_NONE: break;
  }
}

std::shared_ptr<RudpConnection> RudpHost::NewConnection(ENetPeer* peer) {
  std::shared_ptr<RudpConnection> connection(new RudpConnection());
  connection->host_ = this;
  connection->peer_ = peer;
  char ip[64] = {};
  if (enet_address_get_host_ip(&peer->address, ip, sizeof ip) == 0) connection->address_ = ip;
  connection->port_ = peer->address.port;
  connection->uniqueId_ = peer->connectID;
  peer->data = connection.get();
  connections_.push_back(connection);
  return connection;
}

void RudpHost::ApplyConnectedTimeouts(ENetPeer* peer) const {
  const enet_uint32 timeout = Millis(config_.connectionTimeout);
  // Minimum = maximum: the connection ends when that long passes without an
  // acknowledgement, however many resends it took.
  enet_peer_timeout(peer, 0, timeout, timeout);
  enet_peer_ping_interval(peer, Millis(config_.pingInterval));
}

void RudpHost::HandleConnect(ENetPeer* peer, enet_uint32 datum) {
  if (auto* own = static_cast<RudpConnection*>(peer->data)) {
    // ENet's handshake is done, but the server may still refuse: connected only once it
    // has sent its admission.
    ApplyConnectedTimeouts(peer);
    own->status_ = RudpConnectionStatus::RespondedConnect;
    return;
  }
  if (!server_ && !config_.acceptIncomingConnections) {
    enet_peer_disconnect_now(peer, 0);
    return;
  }
  std::shared_ptr<RudpConnection> connection = NewConnection(peer);
  ApplyConnectedTimeouts(peer);
  if (datum != Fnv1a32(config_.appIdentifier)) {
    Refuse(*connection, kRudpWrongApplicationIdentifier);
    return;
  }
  if (counted_ >= config_.maximumConnections) {
    Refuse(*connection, kRudpServerFull);
    return;
  }
  connection->counted_ = true;
  ++counted_;
  connection->announced_ = true;
  if (config_.IsMessageTypeEnabled(RudpMessageType::ConnectionApproval)) {
    connection->status_ = RudpConnectionStatus::RespondedAwaitingApproval;
    RudpIncomingMessage message;
    message.messageType = RudpMessageType::ConnectionApproval;
    message.senderConnection = connection;
    queue_.push_back(std::move(message));
    return;
  }
  SendAdmission(peer);
  Status(*connection, RudpConnectionStatus::Connected, {});
}

void RudpHost::HandleReceive(ENetPeer* peer, enet_uint8 channel, ENetPacket* packet) {
  auto* connection = static_cast<RudpConnection*>(peer->data);
  const std::span<const std::uint8_t> bytes(packet->data, packet->dataLength);
  if (!connection) {
    enet_packet_destroy(packet);
    return;
  }
  // A first byte below 0x80 other than 0 is a whole integer that is not zero: data, told
  // apart without reading on.
  const bool maybeReason = !bytes.empty() && (bytes[0] == 0 || bytes[0] >= 0x80);
  if (channel == kReliableChannel && maybeReason) {
    std::size_t position = 0;
    if (auto length = ReadVariableInt32(bytes, position); length && *length == 0) {
      const bool admission = position == bytes.size();
      if (!admission) {
        connection->hasRemoteReason_ = true;
        connection->remoteReason_.assign(bytes.begin() + static_cast<std::ptrdiff_t>(position), bytes.end());
      }
      enet_packet_destroy(packet);
      if (admission && connection->status_ == RudpConnectionStatus::RespondedConnect) Admitted(*connection);
      return;
    }
  }
  connection->lastRoundtripMillis_ = peer->roundTripTime;
  connection->lastHeard_ = silenceClock_;
  const RudpConnectionStatus status = connection->status_;
  if (status != RudpConnectionStatus::Connected && status != RudpConnectionStatus::RespondedAwaitingApproval &&
      status != RudpConnectionStatus::RespondedConnect) {
    enet_packet_destroy(packet);  // refused, or closing on our side
    return;
  }
  if (status == RudpConnectionStatus::Connected && !config_.IsMessageTypeEnabled(RudpMessageType::Data)) {
    enet_packet_destroy(packet);
    return;
  }
  // Queued with its packet, which the read copies from; held apart, as a copy, until the
  // connection is let in.
  auto fill = [&](RudpIncomingMessage& message) {
    message.messageType = RudpMessageType::Data;
    if (message.senderConnection.get() != connection) message.senderConnection = connection->shared_from_this();
    message.deliveryMethod = ReceivedMethod(channel, *packet);
  };
  if (status == RudpConnectionStatus::Connected) {
    MessageRing::Slot& slot = queue_.emplace_back();
    fill(slot.message);
    slot.packet = packet;
    return;
  }
  RudpIncomingMessage held;
  fill(held);
  held.data.assign(bytes.begin(), bytes.end());
  connection->held_.push_back(std::move(held));
  enet_packet_destroy(packet);
}

void RudpHost::HandleDisconnect(ENetPeer* peer) {
  auto* connection = static_cast<RudpConnection*>(peer->data);
  if (!connection) return;
  // ENet has reset the peer by now: the round trip kept is the one last seen.
  peer->data = nullptr;
  connection->peer_ = nullptr;
  Finish(*connection);
}

void RudpHost::Finish(RudpConnection& connection) {
  std::shared_ptr<RudpConnection> keep = connection.shared_from_this();
  const bool wasUp = connection.status_ == RudpConnectionStatus::Connected ||
                     connection.status_ == RudpConnectionStatus::Disconnecting ||
                     connection.status_ == RudpConnectionStatus::RespondedAwaitingApproval;
  std::string reason = connection.hasLocalReason_    ? connection.localReason_
                       : connection.hasRemoteReason_ ? connection.remoteReason_
                       : wasUp                       ? std::string(kRudpConnectionLost)
                                                     : std::string(kRudpNoResponse);
  if (connection.counted_) --counted_;
  connection.counted_ = false;
  connection.held_.clear();
  connection.host_ = nullptr;
  std::erase(connections_, keep);
  if (serverConnection_ == keep) serverConnection_.reset();
  if (!connection.announced_) {
    connection.status_ = RudpConnectionStatus::Disconnected;
    return;
  }
  Log(RudpMessageType::VerboseDebugMessage, "Disconnected from " + connection.address_ + ":" +
                                                std::to_string(connection.port_) + ": " + reason);
  Status(connection, RudpConnectionStatus::Disconnected, std::move(reason));
}

void RudpHost::Status(RudpConnection& connection, RudpConnectionStatus status, std::string reason) {
  connection.status_ = status;
  if (!config_.IsMessageTypeEnabled(RudpMessageType::StatusChanged)) return;
  RudpIncomingMessage message;
  message.messageType = RudpMessageType::StatusChanged;
  message.senderConnection = connection.shared_from_this();
  message.status = status;
  message.text = std::move(reason);
  queue_.push_back(std::move(message));
}

void RudpHost::SendAdmission(ENetPeer* peer) { SendReason(peer, {}); }

void RudpHost::Admitted(RudpConnection& connection) {
  Log(RudpMessageType::VerboseDebugMessage,
      "Connected to " + Endpoint(static_cast<ENetPeer*>(connection.peer_)->address));
  Status(connection, RudpConnectionStatus::Connected, {});
  for (RudpIncomingMessage& message : connection.held_) queue_.push_back(std::move(message));
  connection.held_.clear();
}

void RudpHost::SendReason(ENetPeer* peer, std::string_view reason) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(1 + reason.size());
  WriteVariableInt32(bytes, 0);
  bytes.insert(bytes.end(), reason.begin(), reason.end());
  ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
  if (packet && enet_peer_send(peer, kReliableChannel, packet) < 0) enet_packet_destroy(packet);
  dirty_ = true;
}

void RudpHost::Refuse(RudpConnection& connection, std::string_view reason) {
  Log(RudpMessageType::DebugMessage, "Refused the connection from " + connection.address_ + ":" +
                                         std::to_string(connection.port_) + ": " + std::string(reason));
  connection.status_ = RudpConnectionStatus::Disconnecting;
  auto* peer = static_cast<ENetPeer*>(connection.peer_);
  SendReason(peer, reason);
  // Later: after the reason has been delivered.
  enet_peer_disconnect_later(peer, 0);
  CloseWithin(connection);
}

std::shared_ptr<RudpConnection> RudpHost::Connect(const std::string& host, int port) {
  if (!enet_) {
    Log(RudpMessageType::ErrorMessage, "Cannot connect: the peer is not running");
    return nullptr;
  }
  if (serverConnection_) {
    Log(RudpMessageType::ErrorMessage, "Cannot connect: already connected or connecting");
    return nullptr;
  }
  ENetAddress address{};
  if (port <= 0 || port > 65535 || enet_address_set_host(&address, host.c_str()) != 0) {
    Log(RudpMessageType::ErrorMessage, "Cannot connect: cannot resolve " + host + ":" + std::to_string(port));
    return nullptr;
  }
  address.port = static_cast<enet_uint16>(port);
  ENetPeer* peer = enet_host_connect(enet_, &address, kChannelCount, Fnv1a32(config_.appIdentifier));
  if (!peer) {
    Log(RudpMessageType::ErrorMessage, "Cannot connect: no free connection slot");
    return nullptr;
  }
  // ENet resends the connect on its own schedule; the attempts and their interval bound the
  // whole handshake.
  const enet_uint32 handshake =
      Millis(static_cast<float>(std::max(config_.maximumHandshakeAttempts, 1)) * config_.resendHandshakeInterval);
  enet_peer_timeout(peer, 0, handshake, handshake);
  std::shared_ptr<RudpConnection> connection = NewConnection(peer);
  connection->announced_ = true;
  serverConnection_ = connection;
  Status(*connection, RudpConnectionStatus::InitiatedConnect, {});
  enet_host_flush(enet_);
  return connection;
}

namespace {

struct EnetRoute {
  enet_uint8 channel = kReliableChannel;
  enet_uint32 flags = ENET_PACKET_FLAG_RELIABLE;
};

std::optional<EnetRoute> RouteOf(RudpDeliveryMethod method) {
  switch (method) {
    case RudpDeliveryMethod::Unreliable: return EnetRoute{kUnreliableChannel, ENET_PACKET_FLAG_UNSEQUENCED};
    case RudpDeliveryMethod::UnreliableSequenced: return EnetRoute{kUnreliableChannel, 0};
    case RudpDeliveryMethod::ReliableUnordered:
    case RudpDeliveryMethod::ReliableOrdered: return EnetRoute{};
    case RudpDeliveryMethod::ReliableSequenced: return EnetRoute{kSequencedChannel, ENET_PACKET_FLAG_RELIABLE};
    case RudpDeliveryMethod::Unknown: break;
  }
  return std::nullopt;
}

// Made without data and filled here: one copy from the caller's bytes, none in between.
ENetPacket* MakePacket(std::span<const std::uint8_t> head, std::span<const std::uint8_t> body, enet_uint32 flags) {
  ENetPacket* packet = enet_packet_create(nullptr, head.size() + body.size(), flags);
  if (!packet) return nullptr;
  if (!head.empty()) std::memcpy(packet->data, head.data(), head.size());
  if (!body.empty()) std::memcpy(packet->data + head.size(), body.data(), body.size());
  return packet;
}

}  // namespace

RudpSendResult RudpHost::Send(RudpConnection& connection, std::span<const std::uint8_t> head,
                              std::span<const std::uint8_t> body, RudpDeliveryMethod method) {
  auto* peer = static_cast<ENetPeer*>(connection.peer_);
  if (!peer || connection.status_ != RudpConnectionStatus::Connected) return RudpSendResult::FailedNotConnected;
  const std::optional<EnetRoute> route = RouteOf(method);
  if (!route) return RudpSendResult::Dropped;
  ENetPacket* packet = MakePacket(head, body, route->flags);
  if (!packet) return RudpSendResult::Dropped;
  // Raised only while this send runs (datagrams are read in Service, never during a send),
  // and only for a packet over the receive bound.
  const bool over = packet->dataLength > receiveLimit_;
  if (over) enet_->maximumPacketSize = std::max<std::size_t>(ENET_HOST_DEFAULT_MAXIMUM_PACKET_SIZE, receiveLimit_);
  const int sent = enet_peer_send(peer, route->channel, packet);
  if (over) enet_->maximumPacketSize = receiveLimit_;
  if (sent < 0) {
    enet_packet_destroy(packet);
    return RudpSendResult::Dropped;
  }
  dirty_ = true;
  return RudpSendResult::Sent;
}

void RudpHost::SendToMany(std::span<RudpConnection* const> connections, std::span<const std::uint8_t> head,
                          std::span<const std::uint8_t> body, RudpDeliveryMethod method,
                          std::span<RudpSendResult> results) {
  const std::optional<EnetRoute> route = RouteOf(method);
  ENetPacket* packet = nullptr;
  enet_->maximumPacketSize = std::max<std::size_t>(ENET_HOST_DEFAULT_MAXIMUM_PACKET_SIZE, receiveLimit_);
  for (std::size_t i = 0; i < connections.size(); ++i) {
    RudpConnection* connection = connections[i];
    auto* peer = connection && connection->host_ == this ? static_cast<ENetPeer*>(connection->peer_) : nullptr;
    if (!peer || connection->status_ != RudpConnectionStatus::Connected) {
      results[i] = RudpSendResult::FailedNotConnected;
      continue;
    }
    if (!packet && route) packet = MakePacket(head, body, route->flags);
    if (!packet) {
      results[i] = RudpSendResult::Dropped;
      continue;
    }
    // Each peer's queue holds a reference; ENet frees the packet when the last one lets go.
    results[i] = enet_peer_send(peer, route->channel, packet) < 0 ? RudpSendResult::Dropped : RudpSendResult::Sent;
    if (results[i] == RudpSendResult::Sent) dirty_ = true;
  }
  enet_->maximumPacketSize = receiveLimit_;
  if (packet && packet->referenceCount == 0) enet_packet_destroy(packet);
}

void RudpHost::Disconnect(RudpConnection& connection, std::string_view reason) {
  auto* peer = static_cast<ENetPeer*>(connection.peer_);
  if (!peer || connection.status_ == RudpConnectionStatus::Disconnecting) return;
  connection.hasLocalReason_ = true;
  connection.localReason_ = std::string(reason);
  if (peer->state == ENET_PEER_STATE_CONNECTED) {
    if (!reason.empty()) SendReason(peer, reason);
    enet_peer_disconnect_later(peer, 0);
    dirty_ = true;
    CloseWithin(connection);
    if (connection.announced_) {
      Status(connection, RudpConnectionStatus::Disconnecting, std::string(reason));
    } else {
      connection.status_ = RudpConnectionStatus::Disconnecting;
    }
    return;
  }
  // Still in the handshake: ENet drops such a peer at once, without a disconnect event.
  enet_peer_disconnect(peer, 0);
  peer->data = nullptr;
  connection.lastRoundtripMillis_ = peer->roundTripTime;
  connection.peer_ = nullptr;
  Finish(connection);
}

void RudpHost::Drop(RudpConnection& connection, std::string_view reason) {
  auto* peer = static_cast<ENetPeer*>(connection.peer_);
  if (!peer) return;
  connection.hasLocalReason_ = true;
  connection.localReason_ = std::string(reason);
  connection.lastRoundtripMillis_ = peer->roundTripTime;
  // One unacknowledged goodbye, then ENet forgets the peer and its queues at once, without
  // an event of its own.
  enet_peer_disconnect_now(peer, 0);
  peer->data = nullptr;
  connection.peer_ = nullptr;
  Finish(connection);
}

void RudpHost::Approve(RudpConnection& connection) {
  if (connection.status_ != RudpConnectionStatus::RespondedAwaitingApproval) return;
  SendAdmission(static_cast<ENetPeer*>(connection.peer_));
  Status(connection, RudpConnectionStatus::Connected, {});
  for (RudpIncomingMessage& message : connection.held_) queue_.push_back(std::move(message));
  connection.held_.clear();
}

void RudpHost::Deny(RudpConnection& connection, std::string_view reason) {
  if (connection.status_ != RudpConnectionStatus::RespondedAwaitingApproval) return;
  if (connection.counted_) --counted_;
  connection.counted_ = false;
  connection.announced_ = false;
  connection.held_.clear();
  Refuse(connection, reason);
}

}  // namespace detail

// ---- free functions ------------------------------------------------------------------------

std::string_view ToString(RudpMessageType type) {
  switch (type) {
    case RudpMessageType::StatusChanged: return "StatusChanged";
    case RudpMessageType::ConnectionApproval: return "ConnectionApproval";
    case RudpMessageType::Data: return "Data";
    case RudpMessageType::VerboseDebugMessage: return "VerboseDebugMessage";
    case RudpMessageType::DebugMessage: return "DebugMessage";
    case RudpMessageType::WarningMessage: return "WarningMessage";
    case RudpMessageType::ErrorMessage: return "ErrorMessage";
  }
  return "Unknown";
}

std::string_view ToString(RudpDeliveryMethod method) {
  switch (method) {
    case RudpDeliveryMethod::Unknown: return "Unknown";
    case RudpDeliveryMethod::Unreliable: return "Unreliable";
    case RudpDeliveryMethod::UnreliableSequenced: return "UnreliableSequenced";
    case RudpDeliveryMethod::ReliableUnordered: return "ReliableUnordered";
    case RudpDeliveryMethod::ReliableSequenced: return "ReliableSequenced";
    case RudpDeliveryMethod::ReliableOrdered: return "ReliableOrdered";
  }
  return "Unknown";
}

std::string_view ToString(RudpConnectionStatus status) {
  switch (status) {
    case RudpConnectionStatus::None: return "None";
    case RudpConnectionStatus::InitiatedConnect: return "InitiatedConnect";
    case RudpConnectionStatus::ReceivedInitiation: return "ReceivedInitiation";
    case RudpConnectionStatus::RespondedAwaitingApproval: return "RespondedAwaitingApproval";
    case RudpConnectionStatus::RespondedConnect: return "RespondedConnect";
    case RudpConnectionStatus::Connected: return "Connected";
    case RudpConnectionStatus::Disconnecting: return "Disconnecting";
    case RudpConnectionStatus::Disconnected: return "Disconnected";
  }
  return "Unknown";
}

void WriteVariableInt32(std::vector<std::uint8_t>& out, std::int32_t value) {
  auto zigzag = (static_cast<std::uint32_t>(value) << 1) ^ static_cast<std::uint32_t>(value >> 31);
  while (zigzag >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(zigzag | 0x80));
    zigzag >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(zigzag));
}

std::optional<std::int32_t> ReadVariableInt32(std::span<const std::uint8_t> bytes, std::size_t& position) {
  std::uint32_t zigzag = 0;
  std::size_t at = position;
  for (int shift = 0; shift < 35; shift += 7) {
    if (at >= bytes.size()) return std::nullopt;
    const std::uint8_t byte = bytes[at++];
    zigzag |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) {
      position = at;
      return static_cast<std::int32_t>((zigzag >> 1) ^ (0U - (zigzag & 1U)));
    }
  }
  return std::nullopt;
}

std::uint32_t Fnv1a32(std::string_view bytes) {
  std::uint32_t hash = 2166136261U;
  for (const char c : bytes) {
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 16777619U;
  }
  return hash;
}

void RudpConfig::SetMessageTypeEnabled(RudpMessageType type, bool enabled) {
  const std::uint32_t bit = 1U << static_cast<unsigned>(type);
  disabledTypes_ = enabled ? (disabledTypes_ & ~bit) : (disabledTypes_ | bit);
}

bool RudpConfig::IsMessageTypeEnabled(RudpMessageType type) const {
  return (disabledTypes_ & (1U << static_cast<unsigned>(type))) == 0;
}

std::optional<std::span<const std::uint8_t>> RudpIncomingMessage::ReadBytes(std::size_t count) {
  if (position > data.size() || count > data.size() - position) return std::nullopt;
  std::span<const std::uint8_t> out(data.data() + position, count);
  position += count;
  return out;
}

// ---- connections and peers -----------------------------------------------------------------

double RudpConnection::AverageRoundtripTime() const {
  if (peer_) return static_cast<const ENetPeer*>(peer_)->roundTripTime / 1000.0;
  return lastRoundtripMillis_ / 1000.0;
}

RudpSendResult RudpConnection::SendMessage(const RudpOutgoingMessage& message, RudpDeliveryMethod method) {
  return SendMessage(message.Data(), {}, method);
}

RudpSendResult RudpConnection::SendMessage(std::span<const std::uint8_t> head, std::span<const std::uint8_t> body,
                                           RudpDeliveryMethod method) {
  if (!host_) return RudpSendResult::FailedNotConnected;
  return host_->Send(*this, head, body, method);
}

void RudpConnection::Disconnect(std::string_view reason) {
  if (host_) host_->Disconnect(*this, reason);
}

void RudpConnection::Drop(std::string_view reason) {
  if (host_) host_->Drop(*this, reason);
}

std::size_t RudpConnection::QueuedBytes() const {
  auto* peer = static_cast<ENetPeer*>(peer_);
  if (!peer) return 0;
  std::size_t bytes = 0;
  // Reliable commands stay in one of these lists until acknowledged; unreliable ones leave
  // with the next datagram.
  for (ENetList* list : {&peer->outgoingCommands, &peer->sentReliableCommands}) {
    for (ENetListIterator it = enet_list_begin(list); it != enet_list_end(list); it = enet_list_next(it))
      bytes += reinterpret_cast<const ENetOutgoingCommand*>(it)->fragmentLength;
  }
  return bytes;
}

void RudpConnection::Approve() {
  if (host_) host_->Approve(*this);
}

void RudpConnection::Deny(std::string_view reason) {
  if (host_) host_->Deny(*this, reason);
}

RudpPeer::RudpPeer(RudpConfig config, bool server) : config_(std::move(config)) {
  if (server) config_.acceptIncomingConnections = true;
  host_ = std::make_unique<detail::RudpHost>(config_, server);
}

RudpPeer::~RudpPeer() = default;

RudpPeerStatus RudpPeer::Status() const {
  return host_ && host_->running() ? RudpPeerStatus::Running : RudpPeerStatus::NotRunning;
}

bool RudpPeer::Start() { return host_->Start(); }
void RudpPeer::Shutdown(std::string_view reason) { host_->Stop(reason); }
std::optional<RudpIncomingMessage> RudpPeer::ReadMessage() { return host_->Pop(); }
bool RudpPeer::ReadMessage(RudpIncomingMessage& into) { return host_->PopInto(into); }
bool RudpPeer::ReadMessage(RudpIncomingMessage& into, std::size_t keep, std::span<std::uint8_t> rest,
                           std::size_t& restLength) {
  return host_->PopInto(into, keep, rest, &restLength);
}
void RudpPeer::FlushSendQueue() { host_->Flush(); }
void RudpPeer::SendMessageToMany(std::span<RudpConnection* const> connections, std::span<const std::uint8_t> head,
                                 std::span<const std::uint8_t> body, RudpDeliveryMethod method,
                                 std::span<RudpSendResult> results) {
  if (!host_->running()) {
    std::fill_n(results.begin(), connections.size(), RudpSendResult::FailedNotConnected);
    return;
  }
  host_->SendToMany(connections, head, body, method, results);
}
int RudpPeer::Port() const { return host_->port(); }
int RudpPeer::SocketDescriptor() const { return host_->descriptor(); }
std::vector<std::shared_ptr<RudpConnection>> RudpPeer::Connections() const { return host_->Connected(); }
int RudpPeer::ConnectionsCount() const { return static_cast<int>(host_->Connected().size()); }

RudpClient::RudpClient(RudpConfig config) : RudpPeer(std::move(config), false) {}

std::shared_ptr<RudpConnection> RudpClient::Connect(const std::string& host, int port) {
  return this->host().Connect(host, port);
}

RudpConnectionStatus RudpClient::ConnectionStatus() const {
  const auto& connection = host().serverConnection();
  return connection ? connection->Status() : RudpConnectionStatus::Disconnected;
}

std::shared_ptr<RudpConnection> RudpClient::ServerConnection() const { return host().serverConnection(); }

RudpSendResult RudpClient::SendMessage(const RudpOutgoingMessage& message, RudpDeliveryMethod method) {
  const auto& connection = host().serverConnection();
  return connection ? connection->SendMessage(message, method) : RudpSendResult::FailedNotConnected;
}

void RudpClient::Disconnect(std::string_view reason) {
  if (auto connection = host().serverConnection()) connection->Disconnect(reason);
}

RudpServer::RudpServer(RudpConfig config) : RudpPeer(std::move(config), true) {}

}  // namespace engine
