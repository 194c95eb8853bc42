#include "masterserver/net/peer_lidgren_server.h"

#include "engine/core/debug.h"
#include "masterserver/net/peer_lidgren.h"

namespace Vessik::Networking {

PeerLidgrenServer::PeerLidgrenServer(std::shared_ptr<engine::RudpConnection> conn, std::uint32_t id)
    : id(id), conn_(std::move(conn)) {}

bool PeerLidgrenServer::IsConnected() const { return conn_->Status() == engine::RudpConnectionStatus::Connected; }

std::string ClientAddress(const engine::RudpConnection& connection) {
  // The socket listens on both families: an IPv4 client shows as an IPv4-mapped address.
  constexpr std::string_view mapped = "::ffff:";
  const std::string& address = connection.RemoteAddress();
  if (address.starts_with(mapped) && address.find('.') != std::string::npos) return address.substr(mapped.size());
  return address;
}

std::string PeerLidgrenServer::RemoteAddress() const { return ClientAddress(*conn_); }

void PeerLidgrenServer::Disconnect(std::string_view reason) { conn_->Disconnect(reason); }

void PeerLidgrenServer::SendPlainMessage(IMessage& message, DeliveryMethod /*method*/) {
  if (!IsConnected()) return;
  engine::RudpOutgoingMessage payload = ToDatagramPayload(message);
  const std::size_t size = payload.LengthBytes();
  conn_->SendMessage(std::move(payload), engine::RudpDeliveryMethod::ReliableOrdered);
  if (budget_) budget_->Sent(size);
  const std::size_t limit = maxUnsentBytes_;
  if (limit == 0) return;
  const std::size_t unsent = conn_->QueuedBytes();
  if (unsent <= limit) return;
  engine::Debug::LogWarning("Dropped the connection from " + RemoteAddress() + ": it does not acknowledge what it is sent (" +
                            std::to_string(unsent) + " bytes)");
  conn_->Drop(UnsentDataReason);
}

}  // namespace Vessik::Networking
