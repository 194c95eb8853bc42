#pragma once
// The transport-independent part of every peer: numbers the requests that wait for an
// answer, matches answers to their callbacks, expires them on the clock's 1-second tick and
// passes every other received message to MessageReceived.
//
// A transport supplies IsConnected, SendPlainMessage (frame and transmit) and Disconnect,
// calls HandleDataReceived with each frame on the main thread and NotifyDisconnectEvent when
// the connection ends, and calls Dispose in its own destructor (callbacks answered there
// then still see a whole peer). Peers are held by std::shared_ptr (received messages refer
// back to their peer weakly); while a peer handles a frame or a tick it holds itself, so a
// callback may drop the last other hold on it (a client that reconnects from an answer).
//
// Unlike a peer that simply forgets its requests, disposing a peer or losing its connection
// answers every request still waiting with NotConnected at once, so no caller waits forever.

#include <any>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "masterserver/net/incomming_message.h"
#include "masterserver/net/peer.h"
#include "masterserver/net/tick_source.h"

namespace Vessik::Networking {

class BasePeer : public IPeer, public std::enable_shared_from_this<BasePeer> {
 public:
  // Listens to the tick of the current world's VTimer (creating it on first use).
  BasePeer();
  // Listens to the given tick.
  explicit BasePeer(std::shared_ptr<TickSource> ticks);
  ~BasePeer() override;
  BasePeer(const BasePeer&) = delete;
  BasePeer& operator=(const BasePeer&) = delete;

  std::shared_ptr<IPeer> Peer() const override { return nullptr; }
  bool HasHighestPermission() const override { return false; }
  std::int32_t Id() override;
  engine::Event<IPeer&>& Disconnected() override { return disconnected_; }
  engine::Event<const IncommingMessagePtr&>& MessageReceived() override { return messageReceived_; }
  void MarkAdmitted() override { admitted_.store(true, std::memory_order_release); }
  bool IsAdmitted() const override { return admitted_.load(std::memory_order_acquire); }
  std::size_t PendingRequestCount() const override;

  void SetProperty(std::int32_t id, std::any data) override;
  std::any GetProperty(std::int32_t id) const override;
  std::any GetProperty(std::int32_t id, std::any defaultValue) const override;

  // One received frame at `start` of a buffer the transport keeps.
  void HandleDataReceived(std::span<const std::uint8_t> buffer, std::size_t start);
  // One received frame that the transport hands over (no payload copy).
  void HandleDataReceived(std::vector<std::uint8_t>&& frame);

  // Called by the transport when the connection has ended: answers every waiting request
  // NotConnected, then raises Disconnected.
  void NotifyDisconnectEvent();
  void NotifyMessageEvent(const IncommingMessagePtr& message) { messageReceived_.Invoke(message); }

  // Stops listening to the tick and answers every waiting request NotConnected.
  void Dispose();

 protected:
  std::int32_t SendAcknowledgedMessage(IMessage& message, ResponseCallback responseCallback, int timeoutSecs,
                                       DeliveryMethod method) final;
  virtual void HandleMessage(const IncommingMessagePtr& message) { messageReceived_.Invoke(message); }

  void SetExtension(std::type_index type, std::shared_ptr<void> extension) override;
  std::shared_ptr<void> FindExtension(std::type_index type) const override;

 private:
  struct PendingAck {
    std::int32_t id;
    std::int64_t expiryTick;
    ResponseCallback callback;
  };

  std::int32_t RegisterAck(IMessage& message, ResponseCallback responseCallback, int timeoutSecs);
  void TriggerAck(std::int32_t ackId, ResponseStatus statusCode, const IncommingMessagePtr& message);
  void CancelAck(std::int32_t ackId, ResponseStatus responseCode);
  void HandleAckDisposalTick(std::int64_t currentTick);
  void CancelAllPending();
  void HandleReceived(const IncommingMessagePtr& message);
  const IncommingMessagePtr& TimeoutMessage();

  // Guards pending_ and the id counter. Recursive: callbacks run while it is held and may
  // send new requests on this peer.
  mutable std::recursive_mutex ackLock_;
  std::vector<PendingAck> pending_;  // in id order, which is registration order
  std::int32_t nextAckId_ = 1;
  IncommingMessagePtr timeoutMessage_;

  std::shared_ptr<TickSource> ticks_;
  engine::EventToken tickToken_;
  std::shared_ptr<BasePeer*> self_;

  mutable std::mutex dataLock_;  // properties and extensions
  std::map<std::int32_t, std::any> data_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> extensions_;

  std::atomic<std::int32_t> id_{-1};
  std::atomic<bool> admitted_{false};

  engine::Event<IPeer&> disconnected_;
  engine::Event<const IncommingMessagePtr&> messageReceived_;
};

}  // namespace Vessik::Networking
