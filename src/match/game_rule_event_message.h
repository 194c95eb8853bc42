#pragma once
// Message 1001: the one road by which a rule tells clients of its events. The message is the
// one-byte event code, then the code's payload; a client hands it to its rule's
// OnGameRuleEventCall. All rules of a process share one writer, one message at a time.

#include <cstdint>

#include "engine/net/network_writer.h"

namespace engine {
class NetworkConnection;
}

namespace Korvane {

class GameManager;

namespace GameRuleEventMessage {
inline constexpr std::int16_t kMsgType = 1001;

// Starts the message with its code; the caller writes the payload into the writer returned.
engine::NetworkWriter& BeginWriting(std::uint8_t eventCode);
// Sends it on channel 0 to that one connection when it is connected; dropped otherwise.
void Send(engine::NetworkConnection* target);
// Installs the client's handler on the connection to the server: reads the code and calls
// the current match's rule. A message that does not read is dropped.
void InstallClientHandler(engine::NetworkConnection* toServer);
}  // namespace GameRuleEventMessage

}  // namespace Korvane
