#pragma once
// A peer whose transport records the frames it is asked to send.

#include <memory>
#include <string_view>
#include <vector>

#include "masterserver/net/base_peer.h"

namespace Vessik::Networking::testing {

class RecordingPeer final : public BasePeer {
 public:
  explicit RecordingPeer(std::shared_ptr<TickSource> ticks = std::make_shared<TickSource>())
      : BasePeer(std::move(ticks)) {}
  bool IsConnected() const override { return connected; }
  void Disconnect(std::string_view) override { connected = false; }

  bool connected = true;
  std::vector<std::vector<std::uint8_t>> sent;
  std::vector<DeliveryMethod> methods;

 protected:
  void SendPlainMessage(IMessage& message, DeliveryMethod method) override {
    sent.push_back(message.ToBytes());
    methods.push_back(method);
  }
};

}  // namespace Vessik::Networking::testing
