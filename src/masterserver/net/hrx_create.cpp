#include "masterserver/net/hrx_create.h"

#include "masterserver/net/incomming_message.h"
#include "masterserver/net/message_helper.h"
#include "masterserver/net/refusal_text.h"

namespace Vessik::MasterServer {

using Networking::MessageHelper;

std::shared_ptr<Networking::IServerSocket> HrxCreate::ServerSocket() { return settings_.ServerSocketFactory(); }

Networking::Message HrxCreate::Message(std::int16_t opCode) { return MessageHelper::Create(opCode); }

Networking::Message HrxCreate::Message(std::int16_t opCode, std::vector<std::uint8_t> bytes) {
  return MessageHelper::Create(opCode, std::move(bytes));
}

Networking::Message HrxCreate::Message(std::int16_t opCode, std::string_view text) {
  return MessageHelper::Create(opCode, text);
}

Networking::Message HrxCreate::Message(std::int16_t opCode, std::int32_t value) {
  return MessageHelper::Create(opCode, value);
}

std::optional<Networking::Message> HrxCreate::Message(std::int16_t opCode, const engine::MessageBase& message) {
  return MessageHelper::Create(opCode, message);
}

Networking::Message HrxCreate::Message(std::int16_t opCode, const Networking::ISerializablePacket& packet) {
  return Message(opCode, packet.ToBytes());
}

Networking::WqLogger& HrxCreate::Logger(std::string_view name) { return Networking::LogManager::GetLogger(name); }

Networking::WqLogger& HrxCreate::Logger(std::string_view name, Networking::LogLevel level) {
  Networking::WqLogger& logger = Networking::LogManager::GetLogger(name);
  logger.logLevel = level;
  return logger;
}

Networking::ResponseCallback HrxCreate::SuccessCallback(Networking::SuccessCallback callback,
                                                        std::string defaultErrorText) {
  return Networking::ReportingTo(std::move(callback), std::move(defaultErrorText));
}

}  // namespace Vessik::MasterServer
