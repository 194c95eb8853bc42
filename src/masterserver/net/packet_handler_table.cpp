/*
 * Keeps one handler per op code and routes incoming messages to it. An exception from a handler is
 * caught here and logged, and a sender waiting for an answer is sent an Error status.
 */
#include "masterserver/net/packet_handler_table.h"

#include <exception>
#include <string>

#include "masterserver/net/logging.h"

namespace Vessik::Networking {

// A later handler for the same op code replaces the earlier one. The handler must not be null.
std::shared_ptr<IPacketHandler> PacketHandlerTable::SetHandler(std::shared_ptr<IPacketHandler> handler) {
  handlers_[handler->OpCode()] = handler;
  return handler;
}

std::shared_ptr<IPacketHandler> PacketHandlerTable::SetHandler(std::int16_t opCode,
                                                                IncommingMessageHandler handlerMethod) {
  return SetHandler(std::make_shared<PacketHandler>(opCode, std::move(handlerMethod)));
}

void PacketHandlerTable::RemoveHandler(const std::shared_ptr<IPacketHandler>& handler) {
  auto it = handlers_.find(handler->OpCode());
  // Identity is compared so that removing a handler that was already replaced leaves its successor
  // in place.
  if (it != handlers_.end() && it->second == handler) handlers_.erase(it);
}

void PacketHandlerTable::Dispatch(const IncommingMessagePtr& message) {
  auto it = handlers_.find(message->OpCode());
  if (it == handlers_.end()) {
    // A message without a handler is dropped silently unless its sender waits for an answer.
    if (message->IsExpectingResponse()) {
      Logs::Error("Connection is missing a handler. OpCode: " + std::to_string(message->OpCode()));
      message->Respond(ResponseStatus::Error);
    }
    return;
  }
  // Held for the call: a handler may replace itself.
  std::shared_ptr<IPacketHandler> handler = it->second;
  // The text is copied out because the exception, and what() with it, may be gone once the catch
  // block ends.
  std::string error;
  try {
    handler->Handle(message);
    return;
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "unknown error";
  }
  Logs::Error("Failed to handle a message. OpCode: " + std::to_string(message->OpCode()));
  Logs::Error(error);
  if (!message->IsExpectingResponse()) return;
  // Sending the answer can throw too, and that must not undo the containment above.
  try {
    message->Respond(ResponseStatus::Error);
  } catch (const std::exception& answerError) {
    Logs::Error(answerError.what());
  }
}

}  // namespace Vessik::Networking
