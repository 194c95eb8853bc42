#pragma once
// The server end of one reliable-UDP connection; runs on ENet through engine/rudp. Every
// frame it sends goes reliable ordered, whatever delivery method was asked for.
//
// What the library keeps for the client until it acknowledges it (the connection's
// QueuedBytes) is bounded: past MaxUnsentBytes the connection is dropped at once and its
// queues freed, so a client that stops reading cannot make the server keep its answers.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/rudp/rudp.h"
#include "masterserver/net/base_peer.h"

namespace Vessik::Networking {

// What every peer of one server socket holds unsent, as an estimate that only errs high:
// the socket recounts it from the connections now and then (Recounted), and each send adds
// its size. Once the estimate passes the limit the socket is asked to shed (`shed`, on the
// sending thread, which is the main thread).
class UnsentBudget {
 public:
  // 0: no bound.
  std::atomic<std::size_t> limit{0};
  std::function<void()> shed;

  void Sent(std::size_t bytes) {
    const std::size_t bound = limit;
    if (bound == 0) return;
    if (estimate_.fetch_add(bytes) + bytes > bound && shed) shed();
  }
  void Recounted(std::size_t bytes) { estimate_ = bytes; }
  std::size_t Estimate() const { return estimate_; }

 private:
  std::atomic<std::size_t> estimate_{0};
};

// The client's address as the limits count it: an IPv4 client as plain IPv4.
std::string ClientAddress(const engine::RudpConnection& connection);

class PeerLidgrenServer final : public BasePeer {
 public:
  PeerLidgrenServer(std::shared_ptr<engine::RudpConnection> conn, std::uint32_t id);
  ~PeerLidgrenServer() override { Dispose(); }

  bool IsConnected() const override;
  void Disconnect(std::string_view reason) override;
  // IPv4 clients of the dual-stack socket in their plain form ("127.0.0.1").
  std::string RemoteAddress() const override;

  const std::shared_ptr<engine::RudpConnection>& conn() const { return conn_; }

  // What the connection's end reports when the bound drops it.
  static constexpr std::string_view UnsentDataReason = "Too much unsent data";
  // 0: no bound.
  void SetMaxUnsentBytes(std::size_t bytes) { maxUnsentBytes_ = bytes; }
  // The socket's bound on all its peers together; null: none.
  void SetUnsentBudget(std::shared_ptr<UnsentBudget> budget) { budget_ = std::move(budget); }

  // The server socket's number for this peer (its key there); Id() is the process-wide one.
  const std::uint32_t id;

 protected:
  // Dropped when the connection is no longer up.
  void SendPlainMessage(IMessage& message, DeliveryMethod method) override;

 private:
  std::shared_ptr<engine::RudpConnection> conn_;
  std::atomic<std::size_t> maxUnsentBytes_{0};
  std::shared_ptr<UnsentBudget> budget_;
};

}  // namespace Vessik::Networking
