#pragma once
// The facade's factories: server sockets, outgoing messages, loggers and response
// callbacks for simple operations.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/network_message.h"
#include "masterserver/net/hrx_advanced_settings.h"
#include "masterserver/net/logging.h"
#include "masterserver/net/message.h"
#include "masterserver/net/peer.h"
#include "masterserver/net/serializable_packet.h"
#include "masterserver/net/server_socket.h"
#include "masterserver/net/success_callback.h"

namespace Vessik::MasterServer {

class HrxCreate {
 public:
  explicit HrxCreate(HrxAdvancedSettings& settings) : settings_(settings) {}

  // A new socket from the settings' server-socket factory.
  std::shared_ptr<Networking::IServerSocket> ServerSocket();

  Networking::Message Message(std::int16_t opCode);
  Networking::Message Message(std::int16_t opCode, std::vector<std::uint8_t> bytes);
  Networking::Message Message(std::int16_t opCode, std::string_view text);
  Networking::Message Message(std::int16_t opCode, const char* text) { return Message(opCode, std::string_view(text)); }
  Networking::Message Message(std::int16_t opCode, std::int32_t value);
  // The bytes the engine message writes of itself; none when the writer refused them.
  std::optional<Networking::Message> Message(std::int16_t opCode, const engine::MessageBase& message);
  // The packet's bytes, as the bytes form.
  Networking::Message Message(std::int16_t opCode, const Networking::ISerializablePacket& packet);

  Networking::WqLogger& Logger(std::string_view name);
  Networking::WqLogger& Logger(std::string_view name, Networking::LogLevel level);

  // A response callback that reports Success as (true, none) and anything else as
  // (false, text): the answer's text, or `defaultErrorText` when it carries none, translated
  // through SystemTerms.
  Networking::ResponseCallback SuccessCallback(Networking::SuccessCallback callback,
                                               std::string defaultErrorText);

 private:
  HrxAdvancedSettings& settings_;
};

}  // namespace Vessik::MasterServer
