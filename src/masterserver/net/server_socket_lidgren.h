#pragma once
// The server socket the master server listens with; runs on ENet through engine/rudp.
//
// Update, once a frame on the main thread from WqUpdateRunner, first runs the actions other
// threads queued with ExecuteOnUpdate, then drains the library server: a connection that
// comes up gets a PeerLidgrenServer (socket ids from 0, again from 0 after Stop and Listen),
// one that goes down loses it. The peer maps are guarded by a reader-writer lock, so the
// lookups may be used from any thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/rudp/rudp.h"
#include "foundation/reader_writer_lock.h"
#include "masterserver/net/logging.h"
#include "masterserver/net/peer_lidgren_server.h"
#include "masterserver/net/server_socket.h"
#include "masterserver/net/updatable.h"

namespace Vessik::Networking {

class VTimer;
class WqUpdateRunner;

class ServerSocketLidgren : public IServerSocket, public IUpdatable {
 public:
  using ConfigCallback = std::function<void(engine::RudpConfig& config)>;

  // The time-out is raised to at least 4 x the ping interval.
  ServerSocketLidgren(std::string appIdentifier, int maxConnections, float pingInterval, float connectionTimeout,
                      ConfigCallback onModifyNetPeerConfig = {});
  ~ServerSocketLidgren() override;
  ServerSocketLidgren(const ServerSocketLidgren&) = delete;
  ServerSocketLidgren& operator=(const ServerSocketLidgren&) = delete;

  // Ignored while started. Port 0 takes any free port (see ListeningPort).
  void Listen(int port) override;
  // Shuts the library server down, without a reason text, and forgets every peer; each
  // raises Disconnected once, at the next Update.
  void Stop() override;
  int ListeningPort() const override;
  void Update() override;

  std::shared_ptr<PeerLidgrenServer> GetPeer(std::uint32_t peerID) const;
  // Null for a connection without a peer.
  std::shared_ptr<PeerLidgrenServer> GetNetPeer(const engine::RudpConnection* connection) const;
  std::vector<std::shared_ptr<PeerLidgrenServer>> GetPeers() const;

  // Any thread: runs the action at the start of the next Update.
  void ExecuteOnUpdate(std::function<void()> action);

  // For the next Listen: the largest datagram payload (length prefix and frame) a client
  // may send; the library discards a larger one as it arrives. 0, the default: the
  // library's own bound.
  void SetMaxMessageSize(std::size_t bytes) { maxMessageSize_ = bytes; }
  // For peers connected from now on: what one may have sent that its client has not
  // acknowledged (PeerLidgrenServer); 0, the default: no bound.
  void SetMaxUnsentBytesPerPeer(std::size_t bytes) { maxUnsentBytesPerPeer_ = bytes; }
  // What all peers together may hold unsent; past it the peers holding the most are dropped
  // (and their buffers freed) until three quarters of it are left. 0, the default: no bound.
  void SetMaxUnsentBytesTotal(std::size_t bytes) { budget_->limit = bytes; }
  // For the next Listen: seconds a connection the socket closes may take to acknowledge it
  // before it is dropped (engine::RudpConfig::disconnectGracePeriod); 0, the default: the
  // library waits until the connection times out.
  void SetDisconnectGracePeriod(float seconds) { disconnectGracePeriod_ = seconds; }
  // For the next Listen: connections one source address may hold in their handshake at a
  // time (engine::RudpConfig::maximumHalfOpenPerAddress); more connects from it are ignored
  // before they take a slot. 0, the default: the library's own bound.
  void SetMaxHalfOpenPerAddress(int connections) { maxHalfOpenPerAddress_ = connections; }

  // For the next Listen: asked about each new connection, by its client's address, before the
  // connection is admitted; a reason refuses it with that reason and without the admission,
  // so a refused client never counts itself connected. Empty, the default: all are admitted.
  using AdmissionFilter = std::function<std::optional<std::string>(const std::string& address)>;
  void SetAdmissionFilter(AdmissionFilter filter) { admissionFilter_ = std::move(filter); }

  bool started() const { return started_; }
  const std::string& appIdentifier() const { return appIdentifier_; }
  int maxConnections() const { return maxConnections_; }
  float pingInterval() const { return pingInterval_; }
  float connectionTimeout() const { return connectionTimeout_; }
  // The library server of the current Listen; null before the first.
  engine::RudpServer* netServer() const { return server_.get(); }

  virtual void Info(std::string_view message) { logger_.Info(message); }
  virtual void Debug(std::string_view message) { logger_.Debug(message); }
  virtual void Warn(std::string_view message) { logger_.Warn(message); }
  virtual void Error(std::string_view message) { logger_.Error(message); }

 private:
  void Handle(engine::RudpIncomingMessage& message);
  void AddClient(const std::shared_ptr<engine::RudpConnection>& connection);
  void RemoveClient(const engine::RudpConnection* connection);
  // Recounts what the peers hold unsent and drops the largest holders while it is above
  // the bound (only the recount when `force` is false and the estimate is well under it).
  void ShedUnsent(bool force);

  WqLogger& logger_;
  bool started_ = false;
  std::unique_ptr<engine::RudpServer> server_;
  // Each message Update reads goes here; its data's storage goes round with the server's
  // queue, so reading allocates nothing.
  engine::RudpIncomingMessage incoming_;
  std::string appIdentifier_;
  int maxConnections_;
  float pingInterval_;
  float connectionTimeout_;
  ConfigCallback onModifyNetPeerConfig_;
  std::size_t maxMessageSize_ = 0;
  std::size_t maxUnsentBytesPerPeer_ = 0;
  std::shared_ptr<UnsentBudget> budget_ = std::make_shared<UnsentBudget>();
  bool shedding_ = false;
  float disconnectGracePeriod_ = 0.0F;
  int maxHalfOpenPerAddress_ = 0;
  AdmissionFilter admissionFilter_;

  std::mutex executeLock_;
  std::vector<std::function<void()>> executeOnUpdate_;
  std::vector<std::function<void()>> toExecuteQueue_;

  mutable Threading::ReaderWriterLockSlim userSyncLock_;
  std::unordered_map<std::uint32_t, std::shared_ptr<PeerLidgrenServer>> peerByIdDictionary_;
  std::unordered_map<const engine::RudpConnection*, std::shared_ptr<PeerLidgrenServer>> peerByConnDictionary_;
  std::uint32_t nextPeerID_ = 0;

  engine::Ref<WqUpdateRunner> runner_;
  engine::Ref<VTimer> clock_;
  engine::EventToken quitToken_;
};

}  // namespace Vessik::Networking
