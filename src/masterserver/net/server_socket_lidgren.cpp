/*
 * Turns the messages of one RudpServer into peers and their events. Listen configures and starts
 * the server and registers the socket with the update runner; Update then hands each message to
 * Handle, which creates, removes or feeds a PeerLidgrenServer. Two maps, by id and by connection,
 * hold the same peers and change together under the write lock. Stop empties both at once but only
 * queues the disconnect events, so it relies on a later Update to raise them. ShedUnsent runs
 * beside this and drops connections once their unsent bytes exceed the shared budget's limit.
 */
#include "masterserver/net/server_socket_lidgren.h"

#include <algorithm>
#include <exception>

#include "engine/core/debug.h"
#include "foundation/lock_scopes.h"
#include "masterserver/net/peer_lidgren.h"
#include "masterserver/net/v_timer.h"
#include "masterserver/net/wq_update_runner.h"

namespace Vessik::Networking {

namespace {
using Scopes = Threading::ReaderWriterLockSlimExtension;
}

// A ping interval of 5 with a time-out of 10 gives a time-out of 20; with a time-out of 30 it
// stays 30.
ServerSocketLidgren::ServerSocketLidgren(std::string appIdentifier, int maxConnections, float pingInterval,
                                         float connectionTimeout, ConfigCallback onModifyNetPeerConfig)
    : logger_(LogManager::GetLogger("ServerSocketLidgren")),
      appIdentifier_(std::move(appIdentifier)),
      maxConnections_(maxConnections),
      pingInterval_(pingInterval),
      connectionTimeout_(std::max(connectionTimeout, 4 * pingInterval)),
      onModifyNetPeerConfig_(std::move(onModifyNetPeerConfig)) {
  // Forced, so the recount is not skipped on account of a low estimate.
  budget_->shed = [this] { ShedUnsent(true); };
}

ServerSocketLidgren::~ServerSocketLidgren() {
  // Both references are null if Listen never got as far as setting them. The quit subscription
  // captures this socket, so it has to go before the socket does.
  if (WqUpdateRunner* runner = runner_.Get()) runner->Remove(this);
  if (VTimer* clock = clock_.Get()) clock->ApplicationQuit().Unsubscribe(quitToken_);
  Stop();
  // Disconnections still waiting for an Update are not raised: whoever listened may be gone
  // already. Dropped outside the lock, as their peers answer what still waits on them.
  std::vector<std::function<void()>> dropped;
  {
    // Taken after Stop, so the disconnect action Stop has just queued is discarded as well.
    std::lock_guard lock(executeLock_);
    dropped.swap(executeOnUpdate_);
  }
  dropped.clear();
  std::vector<std::shared_ptr<PeerLidgrenServer>> peers = GetPeers();
  {
    auto scope = Scopes::WriteLock(userSyncLock_);
    peerByIdDictionary_.clear();
    peerByConnDictionary_.clear();
  }
  for (const auto& peer : peers) peer->Dispose();
}

void ServerSocketLidgren::Listen(int port) {
  if (started_) return;
  VTimer& clock = VTimer::Instance();
  // A second Listen after Stop would otherwise leave two quit subscriptions, with only the newer
  // one's token kept for the destructor.
  if (VTimer* previous = clock_.Get()) previous->ApplicationQuit().Unsubscribe(quitToken_);
  quitToken_ = clock.ApplicationQuit().Subscribe([this] { Stop(); });
  clock_ = &clock;

  {
    auto scope = Scopes::WriteLock(userSyncLock_);
    peerByIdDictionary_ = {};
    peerByConnDictionary_ = {};
    peerByIdDictionary_.reserve(256);
    peerByConnDictionary_.reserve(256);
    nextPeerID_ = 0;
  }

  engine::RudpConfig config(appIdentifier_);
  config.port = port;
  config.maximumConnections = maxConnections_;
  config.pingInterval = pingInterval_;
  config.connectionTimeout = connectionTimeout_;
  config.maximumHandshakeAttempts = 60;
  config.resendHandshakeInterval = 3.0F;
  // ENet has no ping-pong acceptance to relax: any reply counts towards its round trip.
  config.localAddress = "::";
  config.dualStack = true;
  config.DisableMessageType(engine::RudpMessageType::VerboseDebugMessage);
  config.DisableMessageType(engine::RudpMessageType::WarningMessage);
  if (maxMessageSize_ > 0) config.maximumMessageSize = maxMessageSize_;
  config.disconnectGracePeriod = disconnectGracePeriod_;
  if (maxHalfOpenPerAddress_ > 0) config.maximumHalfOpenPerAddress = maxHalfOpenPerAddress_;
  // Without a filter this code does not ask for approval messages. The callback below may still
  // enable them, which is why Handle tests the filter again.
  if (admissionFilter_) config.EnableMessageType(engine::RudpMessageType::ConnectionApproval);
  // Runs last, so it can override every setting made above, the port included.
  if (onModifyNetPeerConfig_) onModifyNetPeerConfig_(config);

  server_ = std::make_unique<engine::RudpServer>(std::move(config));
  // On failure the server's messages are logged and started_ stays false, so ListeningPort gives 0
  // and Listen may be tried again.
  if (!server_->Start()) {
    while (auto message = server_->ReadMessage()) Error(message->text);
    return;
  }
  started_ = true;
  // Registered once and kept through Stop: the queued disconnects need another Update, and a later
  // Listen must not add the socket twice.
  if (!runner_) {
    WqUpdateRunner& runner = WqUpdateRunner::Instance();
    runner.Add(this);
    runner_ = &runner;
  }
}

void ServerSocketLidgren::Stop() {
  if (!started_) return;
  // Cleared first, so a nested Stop returns at once and the read loop in Update ends if a handler
  // called this.
  started_ = false;
  server_->Shutdown({});
  // The library reports nothing more of the connections it just closed, so the socket
  // disconnects their peers itself: once each, from the next Update like every other event,
  // ahead of anything a later Listen brings. Until then the queue keeps them alive for
  // whoever still holds them. A socket destroyed first tells nobody.
  std::vector<std::shared_ptr<PeerLidgrenServer>> peers;
  {
    auto scope = Scopes::WriteLock(userSyncLock_);
    for (auto& [id, peer] : peerByIdDictionary_) peers.push_back(std::move(peer));
    peerByIdDictionary_.clear();
    peerByConnDictionary_.clear();
  }
  // The map has no order of its own; sorting by id raises the disconnects in the order the clients
  // connected.
  std::sort(peers.begin(), peers.end(), [](const auto& a, const auto& b) { return a->id < b->id; });
  ExecuteOnUpdate([peers = std::move(peers)] {
    for (const auto& peer : peers) {
      peer->NotifyDisconnectEvent();
      peer->Dispose();
    }
  });
}

// server_ is still set after Stop, so started_ has to decide.
int ServerSocketLidgren::ListeningPort() const { return started_ ? server_->Port() : 0; }

void ServerSocketLidgren::ExecuteOnUpdate(std::function<void()> action) {
  std::lock_guard lock(executeLock_);
  executeOnUpdate_.push_back(std::move(action));
}

void ServerSocketLidgren::Update() {
  {
    // Only the swap is locked. An action may therefore call ExecuteOnUpdate itself; what it adds
    // lands in the other vector and runs at the next Update.
    std::lock_guard lock(executeLock_);
    toExecuteQueue_.swap(executeOnUpdate_);
  }
  for (auto& action : toExecuteQueue_) {
    // Caught one by one, so a failing action does not keep the later ones from running.
    try {
      action();
    } catch (const std::exception& e) {
      engine::Debug::LogError(e.what());
    } catch (...) {
      engine::Debug::LogError("An action queued for the update failed");
    }
  }
  toExecuteQueue_.clear();

  // Comes after the queue, so that the disconnects queued by Stop are raised although the socket
  // is no longer started.
  if (!started_) return;
  ShedUnsent(false);
  // started_ is read again for each message, because a listener called from Handle may stop the
  // socket.
  while (started_ && server_->Status() == engine::RudpPeerStatus::Running && server_->ReadMessage(incoming_)) {
    try {
      Handle(incoming_);
    } catch (const std::exception& e) {
      Error(e.what());
    } catch (...) {
      Error("unknown error");
    }
  }
  // The storage stays for the next frame's messages; the last sender does not.
  incoming_.senderConnection.reset();
}

void ServerSocketLidgren::Handle(engine::RudpIncomingMessage& message) {
  using engine::RudpMessageType;
  const std::shared_ptr<engine::RudpConnection>& connection = message.senderConnection;
  switch (message.messageType) {
    case RudpMessageType::StatusChanged:
      if (message.status == engine::RudpConnectionStatus::Connected) {
        AddClient(connection);
      } else if (message.status == engine::RudpConnectionStatus::Disconnected) {
        RemoveClient(connection.get());
      }
      break;
    case RudpMessageType::ConnectionApproval:
      // The layer itself refuses those beyond its connection limit.
      if (!connection) break;
      // Without a filter, or in another status, the connection goes straight to Approve.
      if (admissionFilter_ && connection->Status() == engine::RudpConnectionStatus::RespondedAwaitingApproval) {
        if (const auto reason = admissionFilter_(ClientAddress(*connection))) {
          connection->Deny(*reason);
          break;
        }
      }
      connection->Approve();
      break;
    case RudpMessageType::Data: {
      // Data from a connection that has no peer is dropped. The local pointer keeps the peer alive
      // while its handlers run, even if one of them removes it from the maps.
      std::shared_ptr<PeerLidgrenServer> peer = GetNetPeer(connection.get());
      if (!peer) break;
      const auto frame = ReadDatagramFrame(message);
      if (!frame) {
        Error("Received a datagram without a whole frame (" + std::to_string(message.LengthBytes()) + " bytes)");
        break;
      }
      peer->HandleDataReceived(*frame, 0);
      break;
    }
    case RudpMessageType::VerboseDebugMessage:
    case RudpMessageType::DebugMessage: Debug(message.text); break;
    case RudpMessageType::WarningMessage: Warn(message.text); break;
    case RudpMessageType::ErrorMessage: Error(message.text); break;
    default:
      if (connection) connection->Disconnect({});
      break;
  }
}

void ServerSocketLidgren::AddClient(const std::shared_ptr<engine::RudpConnection>& connection) {
  std::shared_ptr<PeerLidgrenServer> peer;
  {
    auto scope = Scopes::WriteLock(userSyncLock_);
    const std::uint32_t id = nextPeerID_++;
    peer = std::make_shared<PeerLidgrenServer>(connection, id);
    peer->SetMaxUnsentBytes(maxUnsentBytesPerPeer_);
    peer->SetUnsentBudget(budget_);
    peerByIdDictionary_[id] = peer;
    peerByConnDictionary_[connection.get()] = peer;
    // Passes the peer's own event on as the socket's, so Stop and RemoveClient only need to notify
    // the peer.
    peer->Disconnected().Subscribe([this](IPeer& disconnected) { Disconnected().Invoke(disconnected); });
  }
  // Raised after the lock is released and both maps are filled, so a listener can look the new
  // peer up or stop the socket.
  Connected().Invoke(*peer);
}

void ServerSocketLidgren::RemoveClient(const engine::RudpConnection* connection) {
  auto scope = Scopes::WriteLock(userSyncLock_);
  auto it = peerByConnDictionary_.find(connection);
  // Nothing is raised for a connection without a peer, such as one that Stop has already
  // forgotten.
  if (it == peerByConnDictionary_.end()) return;
  // A copy, because the two erases below may release the maps' last references while the peer is
  // still needed for its id and Dispose.
  std::shared_ptr<PeerLidgrenServer> peer = it->second;
  // Listeners run under the write lock: they must not add or remove clients of this socket.
  peer->NotifyDisconnectEvent();
  peerByConnDictionary_.erase(connection);
  peerByIdDictionary_.erase(peer->id);
  peer->Dispose();
}

void ServerSocketLidgren::ShedUnsent(bool force) {
  const std::size_t limit = budget_->limit;
  // shedding_ stops a nested call, should dropping a connection trigger the budget's callback
  // again.
  if (limit == 0 || shedding_) return;
  // With a limit of 1000, an unforced call returns without counting at an estimate of 499 and
  // recounts at 500.
  if (!force && budget_->Estimate() < limit / 2) return;
  shedding_ = true;
  std::vector<std::pair<std::size_t, std::shared_ptr<PeerLidgrenServer>>> holders;
  std::size_t total = 0;
  // GetPeers returns its own list, so no lock is held while connections are dropped and the
  // pointers can be moved out of it.
  for (auto& peer : GetPeers()) {
    const std::size_t unsent = peer->conn()->QueuedBytes();
    total += unsent;
    if (unsent > 0) holders.emplace_back(unsent, std::move(peer));
  }
  if (total > limit) {
    // The largest holders first: those are the clients that stopped reading, and freeing
    // them keeps everybody else served.
    std::sort(holders.begin(), holders.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // Going below the limit leaves room before the next round. With a limit of 1000 the target is
    // 750: holders of 600, 300 and 200 total 1100, and dropping the first leaves 500, which ends
    // the loop.
    const std::size_t target = limit / 4 * 3;
    int dropped = 0;
    for (auto& [unsent, peer] : holders) {
      if (total <= target) break;
      peer->conn()->Drop(PeerLidgrenServer::UnsentDataReason);
      total -= unsent;
      ++dropped;
    }
    Warn("Dropped " + std::to_string(dropped) + " connections holding the most unsent data: the server held more than " +
         std::to_string(limit) + " bytes for its clients");
  }
  // Replaces the estimate with the counted total, less what the dropped connections held.
  budget_->Recounted(total);
  shedding_ = false;
}

std::shared_ptr<PeerLidgrenServer> ServerSocketLidgren::GetPeer(std::uint32_t peerID) const {
  auto scope = Scopes::ReadLock(userSyncLock_);
  auto it = peerByIdDictionary_.find(peerID);
  return it == peerByIdDictionary_.end() ? nullptr : it->second;
}

std::shared_ptr<PeerLidgrenServer> ServerSocketLidgren::GetNetPeer(const engine::RudpConnection* connection) const {
  // Messages may come without a sender, and those have no peer.
  if (!connection) return nullptr;
  auto scope = Scopes::ReadLock(userSyncLock_);
  auto it = peerByConnDictionary_.find(connection);
  return it == peerByConnDictionary_.end() ? nullptr : it->second;
}

// A snapshot in id order: callers can go through it without the lock, though a peer in it may have
// been removed since.
std::vector<std::shared_ptr<PeerLidgrenServer>> ServerSocketLidgren::GetPeers() const {
  auto scope = Scopes::ReadLock(userSyncLock_);
  std::vector<std::shared_ptr<PeerLidgrenServer>> peers;
  peers.reserve(peerByIdDictionary_.size());
  for (const auto& [id, peer] : peerByIdDictionary_) peers.push_back(peer);
  std::sort(peers.begin(), peers.end(), [](const auto& a, const auto& b) { return a->id < b->id; });
  return peers;
}

}  // namespace Vessik::Networking
