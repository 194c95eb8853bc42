/*
 * Sends client operations over the world's master connection and prepares their bodies and
 * answers. Both sends look the connection up anew and test it first; they differ in whether the
 * caller hears of a failure.
 */
#include "client/playerdata/operations/operation_replies.h"

#include "masterserver/net/endian_bit_converter.h"
#include "masterserver/net/hrx.h"
#include "masterserver/net/refusal_text.h"

namespace Korvane {

namespace ms = Vessik::MasterServer;
namespace net = Vessik::Networking;

bool IsMasterConnected() {
  const auto& connection = ms::Hrx::Connection();
  return connection && connection->IsConnected();
}

// The span does not own the bytes, so keep the message while using them.
std::span<const std::uint8_t> AnswerBytes(const net::IncommingMessagePtr& message) {
  if (!message) return {};
  return message->AsBytes();
}

std::string TranslatedFailure(const net::IncommingMessagePtr& message) { return net::RefusalText(message); }

void SendToMaster(std::int16_t opCode, std::vector<std::uint8_t> data, net::ResponseCallback callback) {
  const auto& connection = ms::Hrx::Connection();
  if (!connection || !connection->IsConnected()) {
    // Runs before SendToMaster returns, with a null message, so callers must be ready for their
    // callback during the call.
    if (callback) callback(net::ResponseStatus::NotConnected, nullptr);
    return;
  }
  connection->SendMessage(opCode, std::move(data), std::move(callback));
}

void SendToMaster(std::int16_t opCode, std::vector<std::uint8_t> data) {
  const auto& connection = ms::Hrx::Connection();
  // Nothing reports the loss here: the data is simply dropped.
  if (!connection || !connection->IsConnected()) return;
  connection->SendMessage(opCode, std::move(data));
}

std::vector<std::uint8_t> TextBody(std::string_view text) { return {text.begin(), text.end()}; }

// Most significant byte first: 1 becomes 0, 0, 0, 1.
std::vector<std::uint8_t> Int32Body(std::int32_t value) {
  const auto bytes = net::EndianBitConverter::Big.GetBytes(value);
  return {bytes.begin(), bytes.end()};
}

}  // namespace Korvane
