#include "masterserver/net/hrx_client.h"

namespace Vessik::MasterServer {

HrxClient::HrxClient(const std::shared_ptr<Networking::BaseClientSocket>& connection) : HrxBaseClient(connection) {
  Rooms.Make(connection);
  Spawners.Make(connection);
  Matchmaker.Make(connection);
  Auth.Make(connection);
  Chat.Make(connection);
  Lobbies.Make(connection);
  Profiles.Make(connection);
}

// After the base and the accessor registry (a member), in the order the modules depend on.
HrxServer::HrxServer(const std::shared_ptr<Networking::BaseClientSocket>& connection) : HrxBaseClient(connection) {
  Rooms.Make(connection);
  Spawners.Make(connection);
  Auth.Make(connection);
  Lobbies.Make(connection);
  Profiles.Make(connection);
}

}  // namespace Vessik::MasterServer
