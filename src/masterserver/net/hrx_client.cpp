#include "masterserver/net/hrx_client.h"

namespace Vessik::MasterServer {

HrxClient::HrxClient(const std::shared_ptr<Networking::BaseClientSocket>& connection) : HrxBaseClient(connection) {}

HrxServer::HrxServer(const std::shared_ptr<Networking::BaseClientSocket>& connection) : HrxBaseClient(connection) {}

}  // namespace Vessik::MasterServer
