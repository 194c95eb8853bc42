/*
 * Carries frames between two peers through a shared Link, which holds a connected flag and one
 * inbox per side. Sending puts the serialised message into the other side's inbox, and Update
 * drains this side's inbox into the base class. The Link's mutex guards both the flag and the
 * inboxes.
 */
#include "masterserver/net/loopback_peer.h"

#include "masterserver/net/v_timer.h"

namespace Vessik::Networking {

struct LoopbackPeer::Link {
  std::mutex lock;
  bool connected = true;
  std::vector<std::vector<std::uint8_t>> inbox[2];  // frames waiting for side 0 and side 1
};

// link_ stays empty here. CreatePair sets it, and the other methods dereference it without a
// check.
LoopbackPeer::LoopbackPeer(std::shared_ptr<TickSource> ticks) : BasePeer(std::move(ticks)) {}

LoopbackPeer::Pair LoopbackPeer::CreatePair() { return CreatePair(VTimer::Instance().Ticks()); }

LoopbackPeer::Pair LoopbackPeer::CreatePair(std::shared_ptr<TickSource> ticks) {
  auto link = std::make_shared<Link>();
  auto a = std::make_shared<LoopbackPeer>(ticks);
  auto b = std::make_shared<LoopbackPeer>(ticks);
  a->link_ = link;
  a->side_ = 0;
  b->link_ = link;
  b->side_ = 1;
  return {a, b};
}

bool LoopbackPeer::IsConnected() const {
  std::lock_guard guard(link_->lock);
  return link_->connected;
}

void LoopbackPeer::Disconnect(std::string_view) {
  std::lock_guard guard(link_->lock);
  link_->connected = false;
  // Frames still on the wire are lost with it.
  link_->inbox[0].clear();
  link_->inbox[1].clear();
}

void LoopbackPeer::SendPlainMessage(IMessage& message, DeliveryMethod) {
  std::vector<std::uint8_t> frame = message.ToBytes();
  std::lock_guard guard(link_->lock);
  if (!link_->connected) return;
  link_->inbox[1 - side_].push_back(std::move(frame));
}

void LoopbackPeer::Update() {
  bool down;
  {
    std::lock_guard guard(link_->lock);
    // Frames are taken under the lock but handled after it is released, because a handler that
    // sends or disconnects locks this same non-recursive mutex again.
    delivering_.swap(link_->inbox[side_]);
    down = !link_->connected;
  }
  for (std::vector<std::uint8_t>& frame : delivering_) HandleDataReceived(std::move(frame));
  delivering_.clear();
  if (down && !reportedDown_) {
    reportedDown_ = true;
    NotifyDisconnectEvent();
  }
}

}  // namespace Vessik::Networking
