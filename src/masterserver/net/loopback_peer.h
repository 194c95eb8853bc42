#pragma once
// Two peers joined by an in-process wire: what one end sends arrives at the other end when
// that end is next updated (as a socket drains its transport once a frame). For tests,
// benchmarks and roles that share one process.

#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "masterserver/net/base_peer.h"
#include "masterserver/net/updatable.h"

namespace Vessik::Networking {

class LoopbackPeer final : public BasePeer, public IUpdatable {
 public:
  using Pair = std::pair<std::shared_ptr<LoopbackPeer>, std::shared_ptr<LoopbackPeer>>;
  // A connected pair listening to the current world's VTimer tick.
  static Pair CreatePair();
  // A connected pair listening to the given tick.
  static Pair CreatePair(std::shared_ptr<TickSource> ticks);

  bool IsConnected() const override;
  // Takes the wire down for both ends; each end notices at its next Update.
  void Disconnect(std::string_view reason) override;

  // Hands every frame that has arrived to HandleDataReceived, in order, and reports a wire
  // that went down (once) through NotifyDisconnectEvent.
  void Update() override;

  explicit LoopbackPeer(std::shared_ptr<TickSource> ticks);
  ~LoopbackPeer() override { Dispose(); }

 protected:
  void SendPlainMessage(IMessage& message, DeliveryMethod method) override;

 private:
  struct Link;
  std::shared_ptr<Link> link_;
  int side_ = 0;
  bool reportedDown_ = false;
  std::vector<std::vector<std::uint8_t>> delivering_;  // kept between updates for its capacity
};

}  // namespace Vessik::Networking
