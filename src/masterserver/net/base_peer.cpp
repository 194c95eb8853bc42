#include "masterserver/net/base_peer.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/core/debug.h"
#include "masterserver/net/message_helper.h"
#include "masterserver/net/v_timer.h"

namespace Vessik::Networking {

namespace {

std::mutex& PeerIdLock() {
  static std::mutex lock;
  return lock;
}
std::int32_t nextPeerId = 0;

}  // namespace

BasePeer::BasePeer(std::shared_ptr<TickSource> ticks)
    : ticks_(std::move(ticks)), self_(std::make_shared<BasePeer*>(this)) {
  pending_.reserve(30);
  // A raise already under way calls the handlers it started with: the weak link keeps a peer
  // destroyed during that raise from being called.
  tickToken_ = ticks_->OnTick().Subscribe([weak = std::weak_ptr<BasePeer*>(self_)](std::int64_t tick) {
    std::shared_ptr<BasePeer*> self = weak.lock();
    if (!self) return;
    // A time-out callback may replace this peer (a reconnect): it stays whole for the step.
    const std::shared_ptr<BasePeer> keep = (*self)->weak_from_this().lock();
    (*self)->HandleAckDisposalTick(tick);
  });
}

BasePeer::BasePeer() : BasePeer(VTimer::Instance().Ticks()) {}

BasePeer::~BasePeer() {
  self_.reset();
  Dispose();
}

std::int32_t BasePeer::Id() {
  std::int32_t id = id_.load(std::memory_order_acquire);
  if (id >= 0) return id;
  std::lock_guard guard(PeerIdLock());
  id = id_.load(std::memory_order_relaxed);
  if (id < 0) {
    id = nextPeerId++;
    id_.store(id, std::memory_order_release);
  }
  return id;
}

void BasePeer::SetProperty(std::int32_t id, std::any data) {
  std::lock_guard guard(dataLock_);
  data_[id] = std::move(data);
}

std::any BasePeer::GetProperty(std::int32_t id) const {
  std::lock_guard guard(dataLock_);
  auto it = data_.find(id);
  return it == data_.end() ? std::any() : it->second;
}

std::any BasePeer::GetProperty(std::int32_t id, std::any defaultValue) const {
  std::any value = GetProperty(id);
  return value.has_value() ? value : defaultValue;
}

void BasePeer::SetExtension(std::type_index type, std::shared_ptr<void> extension) {
  std::lock_guard guard(dataLock_);
  extensions_[type] = std::move(extension);
}

std::shared_ptr<void> BasePeer::FindExtension(std::type_index type) const {
  std::lock_guard guard(dataLock_);
  auto it = extensions_.find(type);
  return it == extensions_.end() ? nullptr : it->second;
}

std::int32_t BasePeer::SendAcknowledgedMessage(IMessage& message, ResponseCallback responseCallback,
                                               int timeoutSecs, DeliveryMethod method) {
  if (!IsConnected()) {
    if (responseCallback) responseCallback(ResponseStatus::NotConnected, nullptr);
    return -1;
  }
  std::int32_t id = RegisterAck(message, std::move(responseCallback), timeoutSecs);
  SendPlainMessage(message, method);
  return id;
}

std::int32_t BasePeer::RegisterAck(IMessage& message, ResponseCallback responseCallback, int timeoutSecs) {
  std::lock_guard guard(ackLock_);
  std::int32_t id = nextAckId_++;
  // The +1 covers the part of the current second already gone: a request times out between
  // timeoutSecs and timeoutSecs + 1 seconds after it was sent.
  std::int64_t expiry = ticks_->CurrentTick() + timeoutSecs + 1;
  pending_.push_back({id, expiry, std::move(responseCallback)});
  message.SetAckRequestId(id);
  return id;
}

void BasePeer::TriggerAck(std::int32_t ackId, ResponseStatus statusCode, const IncommingMessagePtr& message) {
  std::lock_guard guard(ackLock_);
  auto it = std::lower_bound(pending_.begin(), pending_.end(), ackId,
                             [](const PendingAck& p, std::int32_t id) { return p.id < id; });
  // Gone already (timed out, cancelled) or never ours: the answer is dropped.
  if (it == pending_.end() || it->id != ackId) return;
  ResponseCallback callback = std::move(it->callback);
  pending_.erase(it);
  if (callback) callback(statusCode, message);
}

void BasePeer::CancelAck(std::int32_t ackId, ResponseStatus responseCode) {
  std::lock_guard guard(ackLock_);
  auto it = std::lower_bound(pending_.begin(), pending_.end(), ackId,
                             [](const PendingAck& p, std::int32_t id) { return p.id < id; });
  if (it == pending_.end() || it->id != ackId) return;
  ResponseCallback callback = std::move(it->callback);
  pending_.erase(it);
  if (callback) callback(responseCode, TimeoutMessage());
}

void BasePeer::HandleAckDisposalTick(std::int64_t currentTick) {
  std::lock_guard guard(ackLock_);
  // Oldest first. Rescans from the front after each callback, since a callback may change the
  // table; expired entries sit at the front in the usual case, so this stays cheap.
  for (;;) {
    auto it = std::find_if(pending_.begin(), pending_.end(),
                           [currentTick](const PendingAck& p) { return p.expiryTick <= currentTick; });
    if (it == pending_.end()) return;
    CancelAck(it->id, ResponseStatus::Timeout);
  }
}

void BasePeer::CancelAllPending() {
  std::lock_guard guard(ackLock_);
  while (!pending_.empty()) {
    ResponseCallback callback = std::move(pending_.front().callback);
    pending_.erase(pending_.begin());
    if (callback) callback(ResponseStatus::NotConnected, nullptr);
  }
}

std::size_t BasePeer::PendingRequestCount() const {
  std::lock_guard guard(ackLock_);
  return pending_.size();
}

const IncommingMessagePtr& BasePeer::TimeoutMessage() {
  // Made on first use rather than at construction: only then can it refer back to this peer.
  if (!timeoutMessage_) {
    auto message = std::make_shared<IncommingMessage>(std::int16_t{-1}, weak_from_this(),
                                                      SerializationExtensions::ToBytes("Time out"));
    message->SetStatus(ResponseStatus::Timeout);
    timeoutMessage_ = std::move(message);
  }
  return timeoutMessage_;
}

void BasePeer::HandleReceived(const IncommingMessagePtr& message) {
  if (!message) throw std::runtime_error("the frame did not parse");
  if (std::optional<std::int32_t> answers = message->AckRequestId()) {
    TriggerAck(*answers, message->Status(), message);
  } else {
    HandleMessage(message);
  }
}

void BasePeer::HandleDataReceived(std::span<const std::uint8_t> buffer, std::size_t start) {
  // An answer's callback or a listener may replace this peer (a reconnect): it stays whole
  // until the step is over.
  const std::shared_ptr<BasePeer> keep = weak_from_this().lock();
  // One guard for the whole step: a bad frame, a throwing callback or listener costs that
  // frame only, and the peer stays usable.
  try {
    HandleReceived(MessageHelper::FromBytes(buffer, start, weak_from_this()));
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("Failed parsing an incomming message: ") + e.what());
  } catch (...) {
    engine::Debug::LogError("Failed parsing an incomming message: unknown error");
  }
}

void BasePeer::HandleDataReceived(std::vector<std::uint8_t>&& frame) {
  const std::shared_ptr<BasePeer> keep = weak_from_this().lock();
  try {
    HandleReceived(MessageHelper::FromBytes(std::move(frame), weak_from_this()));
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("Failed parsing an incomming message: ") + e.what());
  } catch (...) {
    engine::Debug::LogError("Failed parsing an incomming message: unknown error");
  }
}

void BasePeer::NotifyDisconnectEvent() {
  CancelAllPending();
  disconnected_.Invoke(*this);
}

void BasePeer::Dispose() {
  if (ticks_ && tickToken_) {
    ticks_->OnTick().Unsubscribe(tickToken_);
    tickToken_ = {};
  }
  CancelAllPending();
}

}  // namespace Vessik::Networking
