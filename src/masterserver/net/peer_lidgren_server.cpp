#include "masterserver/net/peer_lidgren_server.h"

#include "masterserver/net/peer_lidgren.h"

namespace Vessik::Networking {

PeerLidgrenServer::PeerLidgrenServer(std::shared_ptr<engine::RudpConnection> conn, std::uint32_t id)
    : id(id), conn_(std::move(conn)) {}

bool PeerLidgrenServer::IsConnected() const { return conn_->Status() == engine::RudpConnectionStatus::Connected; }

std::string PeerLidgrenServer::RemoteAddress() const {
  constexpr std::string_view mapped = "::ffff:";
  const std::string& address = conn_->RemoteAddress();
  if (address.starts_with(mapped) && address.find('.') != std::string::npos) return address.substr(mapped.size());
  return address;
}

void PeerLidgrenServer::Disconnect(std::string_view reason) { conn_->Disconnect(reason); }

void PeerLidgrenServer::SendPlainMessage(IMessage& message, DeliveryMethod /*method*/) {
  if (!IsConnected()) return;
  conn_->SendMessage(ToDatagramPayload(message), engine::RudpDeliveryMethod::ReliableOrdered);
}

}  // namespace Vessik::Networking
