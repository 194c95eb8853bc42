#pragma once
// The handlers of a client connection, one per operation code, and the rule for messages that
// find none: a request without a handler is refused with an empty Error answer, anything
// else without a handler is dropped silently. A handler that throws is logged and, when the
// sender waits, answered with an empty Error.

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "masterserver/net/incomming_message.h"
#include "masterserver/net/peer.h"

namespace Vessik::Networking {

class PacketHandlerTable {
 public:
  // Replaces any handler of the same code; returns the handler.
  std::shared_ptr<IPacketHandler> SetHandler(std::shared_ptr<IPacketHandler> handler);
  std::shared_ptr<IPacketHandler> SetHandler(std::int16_t opCode, IncommingMessageHandler handlerMethod);
  // Removes the entry of the handler's code only when it is this very handler.
  void RemoveHandler(const std::shared_ptr<IPacketHandler>& handler);

  void Dispatch(const IncommingMessagePtr& message);

 private:
  std::unordered_map<std::int16_t, std::shared_ptr<IPacketHandler>> handlers_;
};

}  // namespace Vessik::Networking
