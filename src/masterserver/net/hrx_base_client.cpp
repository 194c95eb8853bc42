#include "masterserver/net/hrx_base_client.h"

namespace Vessik::Networking {

HrxBaseClient::HrxBaseClient(std::shared_ptr<BaseClientSocket> connection) : connection_(std::move(connection)) {}

void HrxBaseClient::SetHandler(std::shared_ptr<IPacketHandler> handler) {
  if (!handler) return;
  handlers_[handler->OpCode()] = handler;
  if (connection_) connection_->SetHandler(std::move(handler));
}

void HrxBaseClient::SetHandler(std::int16_t opCode, IncommingMessageHandler messageHandler) {
  SetHandler(std::make_shared<PacketHandler>(opCode, std::move(messageHandler)));
}

void HrxBaseClient::ChangeConnection(std::shared_ptr<BaseClientSocket> connection) {
  connection_ = std::move(connection);
  if (!connection_) return;
  for (const auto& [opCode, handler] : handlers_) connection_->SetHandler(handler);
}

}  // namespace Vessik::Networking
